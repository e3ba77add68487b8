// The input: the BSQ file being read, any readable std::FILE*, read through a
// fixed buffer of its own, with the file offset of the next byte counted here
// rather than asked of the stream for every event. Whoever reads a file holds
// its Input and hands it to the code that reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bsq {

constexpr std::size_t input_buffer_size = std::size_t{64} * 1024;

struct Input {
    std::FILE* file = nullptr;
    const char* name = ""; // the file name as typed
    // buffer[begin, end) holds the file's bytes from offset `window` + begin on.
    std::uint64_t window = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool at_end = false;
    int error = 0; // of the first failure to read or position; the end is none
    unsigned char buffer[input_buffer_size];
};

// Makes `in` read `file`; `name` is the file name as typed. The stream is not
// closed here: its opener owns it.
void input_open(Input& in, std::FILE* file, const char* name);

// Sets the position to `offset` bytes from the start of the file. A position
// past the end of a regular file is allowed; reads there find the end of the
// file. Returns false when the stream cannot be positioned (`in.error` then
// tells why).
bool input_seek(Input& in, std::uint64_t offset);

// Reads up to `count` bytes into `dest`; returns how many were read, fewer
// than `count` only at the end of the file or after a read error.
std::size_t input_read(Input& in, void* dest, std::size_t count);

// The bytes already buffered from the current position on, without reading
// more: sets `bytes` to them and yields how many there are (0 when the next
// read must go to the file). input_skip() passes over some of them.
inline std::size_t input_buffered(const Input& in, const unsigned char*& bytes) {
    bytes = in.buffer + in.begin;
    return in.end - in.begin;
}
inline void input_skip(Input& in, std::size_t count) {
    in.begin += count < in.end - in.begin ? count : in.end - in.begin;
}

// Forgets the input's read or positioning error, so that the bytes before
// the failure can be read again, in a second pass over the same tracks; a
// read that fails again records its error again.
void input_forget_error(Input& in);

// The file offset of the next byte that input_read() returns.
inline std::uint64_t input_offset(const Input& in) {
    return in.window + in.begin;
}

// The size of the file in bytes, asked of the stream; the position is then
// undefined until the next input_seek(). Returns false when the stream
// cannot be positioned (`in.error` then tells why).
bool input_size(Input& in, std::uint64_t& size);

} // namespace bsq
