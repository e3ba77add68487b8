// The run-wide input and output streams of one listing.
//
// The input is the BSQ file being listed: any readable std::FILE*, read
// through a fixed buffer of our own, with the file offset of the next byte
// counted here rather than asked of the stream for every event.
//
// The output is the listing: every line of it goes through put(), which
// writes printf-style format strings into one fixed buffer that is handed to
// the sink in large blocks. The program's sink is stdout; tests and the fuzzer
// open their own sink, or none at all to discard the listing.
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

void output_text(const char* text, std::size_t length);
void output_char(char c);

// One argument of put(). Each conversion takes one kind of number, so that
// the widening of every printed value is chosen where the value is computed:
// "%d" prints a std::int16_t, "%X" and "%lX" an unsigned byte or a 32-bit file
// offset, "%s" a text.
struct FormatArg {
    enum class Kind : std::uint8_t { signed16, unsigned32, text };
    Kind kind;
    std::int32_t number;
    const char* text;

    constexpr FormatArg(std::int16_t value) : kind(Kind::signed16), number(value), text(nullptr) {}
    constexpr FormatArg(std::uint8_t value)
        : kind(Kind::unsigned32), number(value), text(nullptr) {}
    constexpr FormatArg(std::uint32_t value)
        : kind(Kind::unsigned32), number(static_cast<std::int32_t>(value)), text(nullptr) {}
    constexpr FormatArg(const char* value) : kind(Kind::text), number(0), text(value) {}
    constexpr FormatArg(char* value) : kind(Kind::text), number(0), text(value) {}
    // Any other type (int, long, ...) must be converted explicitly first.
    template <typename T> FormatArg(T) = delete;
};

// Writes `format` with its arguments, as printf would. Understood are the
// conversions d, X and s with the flags '-' and '0', a field width, a
// precision for s, the length modifier l (ignored) and "%%".
void put_args(const char* format, const FormatArg* args, std::size_t count);

template <typename... Args> void put(const char* format, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        put_args(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        put_args(format, list, sizeof...(Args));
    }
}

} // namespace bsq
