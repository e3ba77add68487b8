// An output of text: put() (output/format.h) writes every line into the
// output's buffer, which is handed to its sink in large blocks. The listing's
// sink is stdout; a converter's may be a file, the page's a memory stream,
// and none at all discards the text.
//
// A capture is an output over a small buffer of its own, with no sink: the
// converters take the listing's text of one event through one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

namespace bsq {

// Where put() writes: the free part of the buffer, [at, end).
struct OutputCursor {
    char* at;
    char* end;
};

struct Output {
    // The free part of the buffer. put() reads the two apart, never as one
    // 16-byte pair: a 16-byte read of a pair whose first half an 8-byte
    // store has just written waits for that store to reach the cache.
    char* at = nullptr;
    char* end = nullptr;
    char* start = nullptr;     // the buffer
    std::FILE* sink = nullptr; // nullptr: discarded
    int error = 0;             // of the first failed write
    bool wraps = false;        // a capture: when full, it starts again at its start
};

constexpr std::size_t output_buffer_size = std::size_t{64} * 1024;

// Makes `out` write through `buffer` (of output_buffer_size bytes, or more)
// to `sink`; nullptr discards everything.
void output_open(Output& out, std::span<char> buffer, std::FILE* sink);

// Writes everything buffered to the sink and flushes it. Returns 0, or the
// error number of the first failed write since output_open().
int output_close(Output& out);

inline OutputCursor output_cursor(const Output& out) {
    return {out.at, out.end};
}

// Keeps what was written before `cursor.at`. The end of the free part is
// always the end of the buffer, so only the start moves.
inline void output_advance(Output& out, const OutputCursor& cursor) {
    out.at = cursor.at;
}

// Hands what was written before `cursor.at` to the sink; the cursor is then
// the whole, empty buffer.
void output_drain(Output& out, OutputCursor& cursor);

// ---- capture ---------------------------------------------------------------

// Room for the longest line of one event, with the room that put() makes
// ahead of each piece.
constexpr std::size_t capture_size = 512;

struct Capture {
    Output out;
    char text[capture_size];
};

// Starts a capture: put() into `capture.out` writes into `capture.text`.
void capture_open(Capture& capture);

// The captured text's length; the text is NUL-terminated. Should more have
// been written than fits, only the last part is kept. The capture may be
// opened again.
std::size_t capture_close(Capture& capture);

// Errors of the host that leave errno at 0 are still errors: errno, or EIO.
int last_error_number();

} // namespace bsq
