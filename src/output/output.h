// The run-wide output: every line is written by put() (see output/format.h)
// into one fixed buffer that is handed to the sink in large blocks. The
// listing's sink is stdout; tests and the fuzzer open their own sink, or none
// at all to discard the output.
//
// For the converters, which want the listing's text of one event as a
// string, put() can be pointed for a while at a small buffer of the
// caller's (output_capture).
#pragma once

#include <cstddef>
#include <cstdio>

namespace bsq {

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

// The free part of the run-wide output buffer, [output_at, output_end).
// put() copies it, writes a line and stores the start back. The two are
// kept apart, not as one OutputCursor, so that the start is read back as it
// was stored: a 16-byte read of a pair whose first half an 8-byte store has
// just written waits for that store to reach the cache.
extern char* output_at;
extern char* output_end;

inline OutputCursor output_cursor() {
    return {output_at, output_end};
}

// Keeps what was written before `cursor.at`. The end of the free part is
// always the end of the buffer, so only the start moves.
inline void output_advance(const OutputCursor& cursor) {
    output_at = cursor.at;
}

// Hands what was written before `cursor.at` to the sink; the cursor is then
// the whole, empty buffer.
void output_drain(OutputCursor& cursor);

// ---- capture ---------------------------------------------------------------

// Room for the longest line of one event, with the room that put() makes
// ahead of each piece.
constexpr std::size_t capture_size = 512;

struct Capture {
    char text[capture_size];
    OutputCursor saved; // the run-wide output, while put() writes here
};

// From now on put() writes into `capture.text`, until output_release().
void output_capture(Capture& capture);

// Ends the capture: put() writes to the run-wide output again. Returns the
// captured text's length; the text is NUL-terminated. Should more have been
// written than fits, only the last part is kept.
std::size_t output_release(Capture& capture);

} // namespace bsq
