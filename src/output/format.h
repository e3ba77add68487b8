// Formatted output: put<"FORMAT">(out, args...) writes a printf format string
// with its arguments to the output `out`, exactly as printf would.
//
// The format is a template argument. It is read at compile time into a short
// plan of literal pieces and conversions, and put() expands into straight-line
// code for that plan; a conversion whose argument has the wrong type does not
// compile. Each conversion takes one kind of number, so that the widening of
// every printed value is chosen where the value is computed:
//
//   "%d"              a std::int16_t
//   "%u", "%X"        a std::uint8_t (a byte) or a std::uint32_t
//   "%lu", "%lX"      a std::uint64_t (a file offset)
//   "%s"              a text (const char* or char*), or a Text (output/text.h)
//   "%X", "%lX"       also a HexDigits: a number whose digits are made already
//
// with the flags '-' and '0', a field width, a precision for "%s", and "%%".
#pragma once

#include "output/output.h"
#include "output/text.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace bsq {

// A number's hexadecimal digits, made once and kept up to date as the number
// grows, for a column of numbers that rise by small steps (the file offsets
// of a track's events). The sixteen digits stand zero-padded at the start of
// `chars`; the rest stays zero, so that 16 bytes can be read from any digit
// on.
struct HexDigits {
    std::uint64_t value = 0;
    std::uint8_t count = 1; // digits without leading zeros, at least 1
    char chars[32] = {};
};
constexpr std::size_t hex_digits_most = 16;

// The kinds of argument that the conversions take.
enum class ArgKind : std::uint8_t {
    signed16,   // "%d": std::int16_t
    unsigned32, // "%u", "%X": std::uint8_t or std::uint32_t
    unsigned64, // "%lu", "%lX": std::uint64_t
    hex_digits, // "%X", "%lX": HexDigits
    text,       // "%s": const char* or char* (a record's name field decays to it)
    other,      // any other type, which no conversion takes
};

template <typename T> consteval ArgKind arg_kind() {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return ArgKind::signed16;
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
        return ArgKind::unsigned32;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return ArgKind::unsigned64;
    } else if constexpr (std::is_same_v<T, HexDigits>) {
        return ArgKind::hex_digits;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
                         is_text_v<T> || is_padded_text_v<T>) {
        return ArgKind::text;
    } else {
        return ArgKind::other;
    }
}

// One piece of a format: literal text or a conversion.
struct FormatStep {
    enum class Kind : std::uint8_t { literal, text, decimal, unsigned_decimal, hex };
    Kind kind = Kind::literal;
    bool left = false;     // '-'
    bool zero_pad = false; // '0'
    bool has_precision = false;
    bool wide = false; // 'l': a 64-bit number
    std::uint8_t width = 0;
    std::uint8_t precision = 0;
    std::uint8_t argument = 0; // conversion: which argument it prints
    std::uint16_t start = 0;   // literal: where it begins in the format
    std::uint16_t length = 0;  // literal: how long it is
};

constexpr std::size_t max_format_steps = 24;

struct FormatPlan {
    FormatStep steps[max_format_steps] = {};
    std::size_t step_count = 0;
    ArgKind wanted[max_format_steps] = {}; // per conversion, in order
    bool hex[max_format_steps] = {};       // per conversion: "%X" or "%lX"
    std::size_t conversion_count = 0;
};

// Padding after a format's text, so that literal pieces can be copied in
// whole blocks.
constexpr std::size_t format_block = 16;

// A string literal as a template argument.
template <std::size_t N> struct Format {
    char text[N + format_block] = {};
    consteval Format(const char (&literal)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            text[i] = literal[i];
        }
    }
};

// Reached only by a format that cannot be read; at compile time that is an
// error that names it.
void format_string_not_understood();

consteval FormatPlan plan_format(const char* format) {
    FormatPlan plan;
    std::size_t i = 0;
    while (format[i] != '\0') {
        FormatStep step;
        if (format[i] != '%' || format[i + 1] == '%') {
            // "%%" is a literal piece that starts at its second '%'.
            step.start = static_cast<std::uint16_t>(format[i] == '%' ? i + 1 : i);
            i += format[i] == '%' ? 2 : 1;
            while (format[i] != '\0' && format[i] != '%') {
                ++i;
            }
            step.length = static_cast<std::uint16_t>(i - step.start);
            plan.steps[plan.step_count++] = step;
            continue;
        }
        ++i; // the '%'
        for (; format[i] == '-' || format[i] == '0'; ++i) {
            step.left = step.left || format[i] == '-';
            step.zero_pad = step.zero_pad || format[i] == '0';
        }
        for (; format[i] >= '0' && format[i] <= '9'; ++i) {
            step.width = static_cast<std::uint8_t>(step.width * 10 + (format[i] - '0'));
        }
        if (format[i] == '.') {
            step.has_precision = true;
            for (++i; format[i] >= '0' && format[i] <= '9'; ++i) {
                step.precision = static_cast<std::uint8_t>(step.precision * 10 + (format[i] - '0'));
            }
        }
        if (format[i] == 'l') {
            step.wide = true;
            ++i;
        }
        switch (format[i]) {
        case 's': step.kind = FormatStep::Kind::text; break;
        case 'd': step.kind = FormatStep::Kind::decimal; break;
        case 'u': step.kind = FormatStep::Kind::unsigned_decimal; break;
        case 'X': step.kind = FormatStep::Kind::hex; break;
        default: format_string_not_understood();
        }
        if (step.wide && step.kind != FormatStep::Kind::unsigned_decimal &&
            step.kind != FormatStep::Kind::hex) {
            format_string_not_understood(); // "%lu" and "%lX" only
        }
        ++i;
        step.argument = static_cast<std::uint8_t>(plan.conversion_count);
        plan.hex[plan.conversion_count] = step.kind == FormatStep::Kind::hex;
        plan.wanted[plan.conversion_count++] = step.kind == FormatStep::Kind::text ? ArgKind::text
                                               : step.kind == FormatStep::Kind::decimal
                                                   ? ArgKind::signed16
                                               : step.wide ? ArgKind::unsigned64
                                                           : ArgKind::unsigned32;
        plan.steps[plan.step_count++] = step;
    }
    return plan;
}

template <Format F> inline constexpr FormatPlan plan_of = plan_format(F.text);

// True when the arguments' kinds are those the conversions want.
template <typename... Args> consteval bool arguments_fit(const FormatPlan& plan) {
    const ArgKind given[] = {arg_kind<Args>()..., ArgKind::other};
    if (plan.conversion_count != sizeof...(Args)) {
        return false;
    }
    for (std::size_t i = 0; i < sizeof...(Args); ++i) {
        const bool hex_digits = given[i] == ArgKind::hex_digits && plan.hex[i];
        if (given[i] != plan.wanted[i] && !hex_digits) {
            return false;
        }
    }
    return true;
}

// ---- writing the pieces ----------------------------------------------------
//
// The writers are always inlined, so that each piece's plan, a constant of
// its format, folds into straight-line code.
//
// put() first works out how many characters its line can take at most and
// makes room for them once; the pieces are then written one after the other
// with no further check. Each writer takes the position and yields the
// position after what it wrote: a position kept in the cursor would be read
// again from memory after every character, since a store through a char
// pointer may alias anything. A line that could be longer than the whole
// buffer (a very long text) is written piece by piece, with room made for
// each.

// Makes room for `count` characters, at most the whole buffer.
inline void make_room(Output& out, OutputCursor& c, std::size_t count) {
    if (static_cast<std::size_t>(c.end - c.at) < count) {
        output_drain(out, c);
    }
}

// Copies `Size` bytes, a multiple of 8, as 8-byte words. An optimizing
// build makes the same moves of it as of one copy of `Size` bytes; a build
// with AddressSanitizer checks each word where it is stored, rather than in
// a call for every copy, which in the fuzz targets took a seventh to a
// third of their time.
template <std::size_t Size>
[[gnu::always_inline]] inline void copy_words(char* to, const void* from) {
    static_assert(Size % 8 == 0, "whole words");
    const auto* bytes = static_cast<const char*>(from);
    for (std::size_t done = 0; done < Size; done += 8) {
        std::memcpy(to + done, bytes + done, 8);
    }
}

// Blanks or zeros, 8 at a time (the first 8 always); up to 8 past `count`
// may be written.
[[gnu::always_inline]] inline char* write_fill(char* at, char fill, std::size_t count) {
    const char eight[8] = {fill, fill, fill, fill, fill, fill, fill, fill};
    std::memcpy(at, eight, 8);
    for (std::size_t done = 8; done < count; done += 8) {
        std::memcpy(at + done, eight, 8);
    }
    return at + count;
}
constexpr std::size_t fill_overshoot = 8;

// A literal piece of a padded format, copied in whole blocks of
// `format_block` characters; up to a block past the piece may be written.
[[gnu::always_inline]] inline char* write_literal(char* at, const char* piece, std::size_t length) {
    for (std::size_t done = 0; done < length; done += format_block) {
        copy_words<format_block>(at + done, piece + done);
    }
    return at + length;
}

// "%s" of a text of `length` characters (already cut at the precision).
[[gnu::always_inline]] inline char* write_text(char* at, const char* text, std::size_t length,
                                               const FormatStep& f) {
    const std::size_t pad = f.width > length ? f.width - length : 0;
    if (!f.left) {
        at = write_fill(at, ' ', pad);
    }
    std::memcpy(at, text, length);
    at += length;
    return f.left ? write_fill(at, ' ', pad) : at;
}

// "%s" of a Text (not cut at a precision): the whole of its storage in one
// move, of which the characters past its length are written over by what
// follows.
template <std::size_t Size>
[[gnu::always_inline]] inline char* write_short_text(char* at, const Text<Size>& text,
                                                     const FormatStep& f) {
    const std::size_t length = text.length;
    const std::size_t pad = f.width > length ? f.width - length : 0;
    if (!f.left) {
        at = write_fill(at, ' ', pad);
    }
    copy_words<Size>(at, &text);
    at += length;
    return f.left ? write_fill(at, ' ', pad) : at;
}

// The length that "%s" takes of a text: up to its NUL or its precision.
[[gnu::always_inline]] inline std::size_t text_length(const char* text, const FormatStep& f) {
    return f.has_precision ? strnlen(text, f.precision) : std::strlen(text);
}

// "00" to "99", and the two hexadecimal digits of each byte.
inline constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324"
                                      "25262728293031323334353637383940414243444546474849"
                                      "50515253545556575859606162636465666768697071727374"
                                      "75767778798081828384858687888990919293949596979899";

consteval std::array<char, 512> make_hex_pairs() {
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = "0123456789ABCDEF"[byte >> 4U];
        pairs[2 * byte + 1] = "0123456789ABCDEF"[byte & 15U];
    }
    return pairs;
}
inline constexpr std::array<char, 512> hex_pairs = make_hex_pairs();

// "000" to "999", four bytes each: "%03d" of the small numbers that most
// fields hold (velocities, controllers, tempos) in one move. The fourth byte
// is the number's count of digits without leading zeros, so that "%u" takes
// it from the table rather than from comparisons that the numbers of a file
// send either way at random; it is moved past the digits, where the next
// piece overwrites it.
consteval std::array<char, 4004> make_digit_triples() {
    std::array<char, 4004> triples{}; // and room to read 4 bytes from any digit
    for (std::size_t n = 0; n < 1000; ++n) {
        triples[4 * n] = static_cast<char>('0' + n / 100);
        triples[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
        triples[4 * n + 2] = static_cast<char>('0' + n % 10);
        triples[4 * n + 3] = static_cast<char>(n < 10 ? 1 : n < 100 ? 2 : 3);
    }
    return triples;
}
inline constexpr std::array<char, 4004> digit_triples = make_digit_triples();

// How many digits `magnitude` has in base 10 or 16.
[[gnu::always_inline]] inline std::size_t digit_count(std::uint32_t magnitude, bool hex) {
    if (hex) {
        return (static_cast<std::size_t>(std::bit_width(magnitude | 1U)) + 3) / 4;
    }
    // From the number of bits: log10(2) is about 1233 / 4096, which gives
    // the count or one less, and one comparison tells which.
    constexpr std::uint32_t powers_of_ten[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
    const std::uint32_t number = magnitude | 1U;
    const auto low = static_cast<std::size_t>((std::bit_width(number) * 1233U) >> 12U);
    return low + (number >= powers_of_ten[low] ? 1U : 0U);
}

// Writes the digits of `magnitude` (32 or 64 bits), two at a time, so that
// the last one ends before `end`.
template <typename Unsigned>
[[gnu::always_inline]] inline void write_digits(char* end, Unsigned magnitude, bool hex) {
    const char* pairs = hex ? hex_pairs.data() : digit_pairs;
    const Unsigned base = hex ? 256U : 100U;
    while (magnitude >= base) {
        const Unsigned pair = magnitude % base;
        magnitude /= base;
        end -= 2;
        std::memcpy(end, pairs + std::size_t{2} * pair, 2);
    }
    if (magnitude >= (hex ? 16U : 10U)) {
        std::memcpy(end - 2, pairs + std::size_t{2} * magnitude, 2);
    } else {
        *--end = "0123456789ABCDEF"[magnitude];
    }
}

// How many digits a 64-bit `magnitude` has in base 10 or 16.
inline std::size_t digit_count_64(std::uint64_t magnitude, bool hex) {
    if (hex) {
        return (static_cast<std::size_t>(std::bit_width(magnitude | 1U)) + 3) / 4;
    }
    std::size_t count = 1;
    for (; magnitude >= 10U; magnitude /= 10U) {
        ++count;
    }
    return count;
}

// The hexadecimal digits of `value`.
inline HexDigits hex_digits(std::uint64_t value) {
    HexDigits h;
    h.value = value;
    for (std::size_t pair = 0; pair < hex_digits_most / 2; ++pair) {
        const std::uint64_t byte = value >> (56U - 8U * pair) & 0xFFU;
        std::memcpy(h.chars + 2 * pair, hex_pairs.data() + std::size_t{2} * byte, 2);
    }
    h.count = static_cast<std::uint8_t>(digit_count_64(value, true));
    return h;
}

// Adds `step` (below 256) to the number: when its lowest byte does not
// overflow, only its last two digits change.
inline void hex_digits_add(HexDigits& h, std::uint8_t step) {
    const std::uint64_t value = h.value + step;
    const std::uint64_t low = value & 0xFFU;
    if (low >= step && value >= 0x100U) {
        h.value = value;
        std::memcpy(h.chars + hex_digits_most - 2, hex_pairs.data() + std::size_t{2} * low, 2);
    } else {
        h = hex_digits(value);
    }
}

// "%0NX" or "%0NlX" of digits made already: as many as the number has, or
// the width asks.
[[gnu::always_inline]] inline char* write_hex_digits(char* at, const HexDigits& h,
                                                     const FormatStep& f) {
    const std::size_t count = h.count > f.width ? h.count : f.width;
    std::memcpy(at, h.chars + hex_digits_most - count, hex_digits_most);
    return at + count;
}

// The most characters a number conversion writes: a sign and ten digits
// (twenty digits of a 64-bit number), or its width, and what the fills write
// past it.
constexpr std::size_t number_bound(const FormatStep& f) {
    const std::size_t digits = f.wide ? 20 : 11;
    return (f.width > digits ? f.width : digits) + fill_overshoot;
}
// Of digits made already, all sixteen are moved.
static_assert(number_bound(FormatStep{}) >= hex_digits_most);

// "%d", "%u" or "%X": a sign, zero padding or blank padding up to the width.
[[gnu::always_inline]] inline char* write_number(char* at, std::int32_t number,
                                                 const FormatStep& f) {
    if (f.zero_pad && !f.left && f.width == 3 && f.kind != FormatStep::Kind::hex && number >= 0 &&
        number < 1000) {
        std::memcpy(at, digit_triples.data() + std::size_t{4} * static_cast<std::size_t>(number),
                    4);
        return at + 3;
    }
    if (f.kind == FormatStep::Kind::unsigned_decimal && f.width == 0 &&
        static_cast<std::uint32_t>(number) < 1000U) {
        // The small numbers of most fields (bytes, times): their last digits
        // of a triple, moved whole.
        const auto value = static_cast<std::uint32_t>(number);
        const auto count = static_cast<std::size_t>(
            static_cast<unsigned char>(digit_triples[std::size_t{4} * value + 3]));
        std::memcpy(at, digit_triples.data() + std::size_t{4} * value + (3 - count), 4);
        return at + count;
    }
    if (f.kind == FormatStep::Kind::unsigned_decimal && f.width == 0 &&
        static_cast<std::uint32_t>(number) < 1000000U) {
        // File offsets and ticks: the thousands as above, then a whole triple.
        const auto value = static_cast<std::uint32_t>(number);
        const std::uint32_t high = value / 1000U;
        const auto count = static_cast<std::size_t>(
            static_cast<unsigned char>(digit_triples[std::size_t{4} * high + 3]));
        std::memcpy(at, digit_triples.data() + std::size_t{4} * high + (3 - count), 4);
        std::memcpy(at + count, digit_triples.data() + std::size_t{4} * (value % 1000U), 4);
        return at + count + 3;
    }
    const bool hex = f.kind == FormatStep::Kind::hex;
    if (hex && f.zero_pad && !f.left && f.width <= 6 &&
        static_cast<std::uint32_t>(number) < 1U << 24U) {
        // File offsets: six digits made at once, in a register, of which the
        // last ones are kept, as many as the number needs or the width asks.
        const auto value = static_cast<std::uint32_t>(number);
        const auto pair = [](std::uint32_t byte) {
            std::uint16_t two = 0;
            std::memcpy(&two, hex_pairs.data() + std::size_t{2} * byte, 2);
            return std::uint64_t{two};
        };
        const std::size_t digits = digit_count(value, true);
        const std::size_t count = digits > f.width ? digits : f.width;
        if constexpr (std::endian::native == std::endian::little) {
            // Byte i of `six` is digit i: the first digit in the lowest byte.
            const std::uint64_t six = pair(value >> 16U) | pair((value >> 8U) & 0xFFU) << 16U |
                                      pair(value & 0xFFU) << 32U;
            const std::uint64_t kept = six >> (8 * (6 - count));
            std::memcpy(at, &kept, 8);
            return at + count;
        }
    }
    const bool negative = f.kind == FormatStep::Kind::decimal && number < 0;
    auto magnitude = static_cast<std::uint32_t>(number);
    if (negative) {
        magnitude = 0U - magnitude;
    }
    const std::size_t count = digit_count(magnitude, hex);
    const std::size_t used = count + (negative ? 1U : 0U);
    const std::size_t pad = f.width > used ? f.width - used : 0;
    if (!f.left && !f.zero_pad) {
        at = write_fill(at, ' ', pad);
    }
    if (negative) {
        *at++ = '-';
    }
    if (!f.left && f.zero_pad) {
        at = write_fill(at, '0', pad);
    }
    at += count;
    write_digits(at, magnitude, hex);
    return f.left ? write_fill(at, ' ', pad) : at;
}

// "%lu" or "%lX": as "%u" or "%X" below 2^32, with as many digits as it needs
// above.
[[gnu::always_inline]] inline char* write_number_64(char* at, std::uint64_t number,
                                                    const FormatStep& f) {
    if (number <= 0xFFFFFFFFU) {
        return write_number(at, static_cast<std::int32_t>(static_cast<std::uint32_t>(number)), f);
    }
    const bool hex = f.kind == FormatStep::Kind::hex;
    const std::size_t count = digit_count_64(number, hex);
    const std::size_t pad = f.width > count ? f.width - count : 0;
    if (!f.left) {
        at = write_fill(at, f.zero_pad ? '0' : ' ', pad);
    }
    at += count;
    write_digits(at, number, hex);
    return f.left ? write_fill(at, ' ', pad) : at;
}

// The argument at `index` of a pack.
template <std::size_t index, typename First, typename... Rest>
constexpr const auto& nth_argument(const First& first, const Rest&... rest) {
    if constexpr (index == 0) {
        return first;
    } else {
        return nth_argument<index - 1>(rest...);
    }
}

// The most characters that one piece writes, over-writes included.
template <FormatStep S, typename... Args>
[[gnu::always_inline]] inline std::size_t step_bound(const Args&... args) {
    if constexpr (S.kind == FormatStep::Kind::literal) {
        return std::size_t{S.length} + format_block;
    } else if constexpr (S.kind == FormatStep::Kind::text) {
        const auto& text = nth_argument<S.argument>(args...);
        using T = std::decay_t<decltype(text)>;
        if constexpr (is_padded_text_v<T>) {
            static_assert(!S.has_precision, "a Text is printed whole");
            return sizeof(T) + fill_overshoot;
        } else if constexpr (is_text_v<T>) {
            static_assert(!S.has_precision, "a Text is printed whole");
            return std::size_t{S.width} + sizeof(T) + fill_overshoot;
        } else {
            return std::size_t{S.width} + text_length(text, S) + fill_overshoot;
        }
    } else {
        return number_bound(S);
    }
}

template <FormatStep S, typename... Args>
[[gnu::always_inline]] inline char* write_step(char* at, const char* format, const Args&... args) {
    if constexpr (S.kind == FormatStep::Kind::literal) {
        return write_literal(at, format + S.start, S.length);
    } else if constexpr (S.kind == FormatStep::Kind::text) {
        const auto& text = nth_argument<S.argument>(args...);
        if constexpr (is_padded_text_v<std::decay_t<decltype(text)>>) {
            copy_words<sizeof text.text>(at, &text.text);
            return at + text.text.length;
        } else if constexpr (is_text_v<std::decay_t<decltype(text)>>) {
            return write_short_text(at, text, S);
        } else {
            return write_text(at, text, text_length(text, S), S);
        }
    } else if constexpr (std::is_same_v<std::decay_t<decltype(nth_argument<S.argument>(args...))>,
                                        HexDigits>) {
        static_assert(S.zero_pad && !S.left && S.width <= 8, "digits made are zero-padded");
        return write_hex_digits(at, nth_argument<S.argument>(args...), S);
    } else if constexpr (S.wide) {
        return write_number_64(at, nth_argument<S.argument>(args...), S);
    } else {
        return write_number(at, static_cast<std::int32_t>(nth_argument<S.argument>(args...)), S);
    }
}

// A text too long for the buffer, in parts of a buffer's half each.
inline void write_long_text(Output& out, OutputCursor& c, const char* text, const FormatStep& f) {
    const std::size_t length = text_length(text, f);
    const std::size_t pad = f.width > length ? f.width - length : 0;
    if (!f.left) {
        make_room(out, c, pad + fill_overshoot);
        c.at = write_fill(c.at, ' ', pad);
    }
    constexpr std::size_t part = output_buffer_size / 2;
    for (std::size_t done = 0; done < length; done += part) {
        const std::size_t now = length - done < part ? length - done : part;
        make_room(out, c, now);
        std::memcpy(c.at, text + done, now);
        c.at += now;
    }
    if (f.left) {
        make_room(out, c, pad + fill_overshoot);
        c.at = write_fill(c.at, ' ', pad);
    }
}

// Each piece with room made for it alone.
template <FormatStep S, typename... Args>
inline void write_step_with_room(Output& out, OutputCursor& c, const char* format,
                                 const Args&... args) {
    const std::size_t bound = step_bound<S>(args...);
    if constexpr (S.kind == FormatStep::Kind::text) {
        using T = std::decay_t<decltype(nth_argument<S.argument>(args...))>;
        if constexpr (!is_text_v<T> && !is_padded_text_v<T>) {
            if (bound > output_buffer_size) { // only a plain text can be so long
                write_long_text(out, c, nth_argument<S.argument>(args...), S);
                return;
            }
        }
    }
    make_room(out, c, bound);
    c.at = write_step<S>(c.at, format, args...);
}

template <Format F, std::size_t... I, typename... Args>
[[gnu::always_inline]] inline void write_steps(Output& out, OutputCursor& c,
                                               std::index_sequence<I...>, const Args&... args) {
    const std::size_t bound = (std::size_t{0} + ... + step_bound<plan_of<F>.steps[I]>(args...));
    if (bound <= output_buffer_size) {
        make_room(out, c, bound);
        char* at = c.at;
        ((at = write_step<plan_of<F>.steps[I]>(at, F.text, args...)), ...);
        c.at = at;
    } else {
        (write_step_with_room<plan_of<F>.steps[I]>(out, c, F.text, args...), ...);
    }
}

template <Format F, typename... Args>
[[gnu::always_inline]] inline void put(Output& out, const Args&... args) {
    static_assert(arguments_fit<std::decay_t<Args>...>(plan_of<F>),
                  "the arguments do not fit the conversions");
    OutputCursor c{out.at, out.end};
    write_steps<F>(out, c, std::make_index_sequence<plan_of<F>.step_count>{}, args...);
    out.at = c.at;
}

} // namespace bsq
