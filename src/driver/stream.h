// The run-wide input and output streams of one listing.
//
// The input is the BSQ file being listed: any readable std::FILE*, read
// through a fixed buffer of our own, with the file offset of the next byte
// counted here rather than asked of the stream for every event.
//
// The output is the listing: every line of it is written by put() (see
// driver/format.h) into one fixed buffer that is handed to the sink in large
// blocks. The program's sink is stdout; tests and the fuzzer open their own
// sink, or none at all to discard the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bsq {

// ---- input -----------------------------------------------------------------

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

// The file offset of the next byte that input_read() returns.
std::uint32_t input_offset();

// 0 while reading and positioning have not failed; otherwise the error
// number of the first failure. Reaching the end of the file is no failure.
int input_error();

// ---- output ----------------------------------------------------------------

// Makes `sink` the output of the run; nullptr discards everything.
void output_open(std::FILE* sink);

// Writes everything buffered to the sink and flushes it. Returns 0, or the
// error number of the first failed write since output_open().
int output_close();

// Where put() writes: the free part of the output buffer, [at, end).
struct OutputCursor {
    char* at;
    char* end;
};

constexpr std::size_t output_buffer_size = std::size_t{64} * 1024;

// The free part of the run-wide output buffer. put() copies it, writes a line
// and stores it back.
extern OutputCursor output_free;

inline OutputCursor output_cursor() {
    return output_free;
}

// Keeps what was written before `cursor.at`. The end of the free part is
// always the end of the buffer, so only the start moves.
inline void output_advance(const OutputCursor& cursor) {
    output_free.at = cursor.at;
}

// Hands what was written before `cursor.at` to the sink; the cursor is then
// the whole, empty buffer.
void output_drain(OutputCursor& cursor);

} // namespace bsq
