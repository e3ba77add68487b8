// The run-wide input: the BSQ file being read, any readable std::FILE*, read
// through a fixed buffer of our own, with the file offset of the next byte
// counted here rather than asked of the stream for every event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bsq {

// Makes `file` the input of the run; `name` is the file name as typed. The
// stream is not closed here: its opener owns it.
void input_open(std::FILE* file, const char* name);

const char* input_name();

// Sets the position to `offset` bytes from the start of the file. A position
// past the end of a regular file is allowed; reads there find the end of the
// file. Returns false when the stream cannot be positioned (input_error()
// then tells why).
bool input_seek(std::uint32_t offset);

// Reads up to `count` bytes into `dest`; returns how many were read, fewer
// than `count` only at the end of the file or after a read error.
std::size_t input_read(void* dest, std::size_t count);

// The bytes already buffered from the current position on, without reading
// more: sets `bytes` to them and yields how many there are (0 when the next
// read must go to the file). input_skip() passes over some of them.
std::size_t input_buffered(const unsigned char*& bytes);
void input_skip(std::size_t count);

// The file offset of the next byte that input_read() returns.
std::uint32_t input_offset();

// The size of the file in bytes, asked of the stream; the position is then
// undefined until the next input_seek(). Returns false when the stream
// cannot be positioned (input_error() then tells why).
bool input_size(std::uint64_t& size);

// 0 while reading and positioning have not failed; otherwise the error
// number of the first failure. Reaching the end of the file is no failure.
int input_error();

// Errors of the host that leave errno at 0 are still errors: errno, or EIO.
int last_error_number();

} // namespace bsq
