// Formatted output: put<"FORMAT">(args...) writes a printf format string with
// its arguments to the run-wide output, exactly as printf would.
//
// The format is a template argument. It is read at compile time into a short
// plan of literal pieces and conversions, and put() expands into straight-line
// code for that plan; a conversion whose argument has the wrong type does not
// compile. Each conversion takes one kind of number, so that the widening of
// every printed value is chosen where the value is computed:
//
//   "%d"              a std::int16_t
//   "%u", "%X", "%lX" a std::uint8_t (a byte) or a std::uint32_t (a file offset)
//   "%s"              a text (const char* or char*)
//
// with the flags '-' and '0', a field width, a precision for "%s", and "%%".
#pragma once

#include "output/output.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace bsq {

// The kinds of argument that the conversions take.
enum class ArgKind : std::uint8_t {
    signed16,   // "%d": std::int16_t
    unsigned32, // "%u", "%X", "%lX": std::uint8_t or std::uint32_t
    text,       // "%s": const char* or char* (a record's name field decays to it)
    other,      // any other type, which no conversion takes
};

template <typename T> consteval ArgKind arg_kind() {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return ArgKind::signed16;
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
        return ArgKind::unsigned32;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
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
        while (format[i] == 'l') {
            ++i;
        }
        switch (format[i]) {
        case 's': step.kind = FormatStep::Kind::text; break;
        case 'd': step.kind = FormatStep::Kind::decimal; break;
        case 'u': step.kind = FormatStep::Kind::unsigned_decimal; break;
        case 'X': step.kind = FormatStep::Kind::hex; break;
        default: format_string_not_understood();
        }
        ++i;
        step.argument = static_cast<std::uint8_t>(plan.conversion_count);
        plan.wanted[plan.conversion_count++] = step.kind == FormatStep::Kind::text ? ArgKind::text
                                               : step.kind == FormatStep::Kind::decimal
                                                   ? ArgKind::signed16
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
        if (given[i] != plan.wanted[i]) {
            return false;
        }
    }
    return true;
}

// ---- writing the pieces ----------------------------------------------------
//
// Each writer takes the cursor's position into a local first: a store
// through a char pointer may alias anything, so a position kept in the
// cursor would be read again from memory after every character.

// Makes room for `count` characters, at most the whole buffer.
inline void make_room(OutputCursor& c, std::size_t count) {
    if (static_cast<std::size_t>(c.end - c.at) < count) {
        output_drain(c);
    }
}

inline void write_fill(OutputCursor& c, char fill, std::size_t count) {
    make_room(c, count);
    char* at = c.at;
    for (std::size_t i = 0; i < count; ++i) {
        at[i] = fill;
    }
    c.at = at + count;
}

// A literal piece of a padded format, copied in whole blocks; the room made
// covers what the last block writes past the piece.
inline void write_literal(OutputCursor& c, const char* piece, std::size_t length) {
    if (length + format_block > output_buffer_size) {
        for (std::size_t i = 0; i < length; ++i) {
            write_fill(c, piece[i], 1);
        }
        return;
    }
    make_room(c, length + format_block);
    char* at = c.at;
    for (std::size_t done = 0; done < length; done += format_block) {
        std::memcpy(at + done, piece + done, format_block);
    }
    c.at = at + length;
}

// "%s": blank padding up to the width, the text cut at the precision. The
// texts are short names, so they are copied while they are scanned, in runs
// of at most `text_run` characters with room made for each run.
inline void write_text(OutputCursor& c, const char* text, const FormatStep& f) {
    constexpr std::size_t text_run = 64;
    const std::size_t limit = f.has_precision ? f.precision : SIZE_MAX;
    if (!f.left && f.width > 0) {
        std::size_t length = 0;
        while (length < f.width && length < limit && text[length] != '\0') {
            ++length;
        }
        write_fill(c, ' ', f.width - length);
    }
    std::size_t copied = 0;
    for (;;) {
        make_room(c, text_run);
        char* at = c.at;
        std::size_t run = 0;
        for (; run < text_run && copied < limit && text[copied] != '\0'; ++run, ++copied) {
            at[run] = text[copied];
        }
        c.at = at + run;
        if (run < text_run) {
            break;
        }
    }
    if (f.left && copied < f.width) {
        write_fill(c, ' ', f.width - copied);
    }
}

// "00" to "99", for writing decimals two digits at a time.
inline constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324"
                                      "25262728293031323334353637383940414243444546474849"
                                      "50515253545556575859606162636465666768697071727374"
                                      "75767778798081828384858687888990919293949596979899";

// How many digits `magnitude` has in base 10 or 16.
inline std::size_t digit_count(std::uint32_t magnitude, bool hex) {
    std::size_t count = 1;
    if (hex) {
        for (std::uint32_t rest = magnitude; rest >= 16U; rest >>= 4U) {
            ++count;
        }
        return count;
    }
    for (std::uint32_t rest = magnitude; rest >= 10U; rest /= 10U) {
        ++count;
    }
    return count;
}

// Writes the digits of `magnitude` so that the last one ends before `end`.
inline void write_digits(char* end, std::uint32_t magnitude, bool hex) {
    if (hex) {
        do {
            *--end = "0123456789ABCDEF"[magnitude & 15U];
            magnitude >>= 4U;
        } while (magnitude != 0);
        return;
    }
    while (magnitude >= 100U) {
        const std::uint32_t pair = magnitude % 100U;
        magnitude /= 100U;
        end -= 2;
        std::memcpy(end, digit_pairs + std::size_t{2} * pair, 2);
    }
    if (magnitude >= 10U) {
        std::memcpy(end - 2, digit_pairs + std::size_t{2} * magnitude, 2);
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
}

// "%d", "%u" or "%X": a sign, zero padding or blank padding up to the width.
// The digits are written straight into the buffer, the last one first.
inline void write_number(OutputCursor& c, std::int32_t number, const FormatStep& f) {
    const bool hex = f.kind == FormatStep::Kind::hex;
    const bool negative = f.kind == FormatStep::Kind::decimal && number < 0;
    auto magnitude = static_cast<std::uint32_t>(number);
    if (negative) {
        magnitude = 0U - magnitude;
    }
    const std::size_t count = digit_count(magnitude, hex);
    const std::size_t used = count + (negative ? 1U : 0U);
    const std::size_t pad = f.width > used ? f.width - used : 0;
    make_room(c, used + pad);
    char* at = c.at;
    if (!f.left && !f.zero_pad) {
        for (std::size_t i = 0; i < pad; ++i) {
            *at++ = ' ';
        }
    }
    if (negative) {
        *at++ = '-';
    }
    if (!f.left && f.zero_pad) {
        for (std::size_t i = 0; i < pad; ++i) {
            *at++ = '0';
        }
    }
    at += count;
    write_digits(at, magnitude, hex);
    if (f.left) {
        for (std::size_t i = 0; i < pad; ++i) {
            *at++ = ' ';
        }
    }
    c.at = at;
}

// The argument at `index` of a pack.
template <std::size_t index, typename First, typename... Rest>
constexpr auto nth_argument(First first, Rest... rest) {
    if constexpr (index == 0) {
        return first;
    } else {
        return nth_argument<index - 1>(rest...);
    }
}

template <FormatStep S, typename... Args>
inline void write_step(OutputCursor& c, const char* format, Args... args) {
    if constexpr (S.kind == FormatStep::Kind::literal) {
        write_literal(c, format + S.start, S.length);
    } else if constexpr (S.kind == FormatStep::Kind::text) {
        write_text(c, nth_argument<S.argument>(args...), S);
    } else {
        write_number(c, static_cast<std::int32_t>(nth_argument<S.argument>(args...)), S);
    }
}

template <Format F, std::size_t... I, typename... Args>
inline void write_steps(OutputCursor& c, std::index_sequence<I...>, Args... args) {
    (write_step<plan_of<F>.steps[I]>(c, F.text, args...), ...);
}

template <Format F, typename... Args> void put(Args... args) {
    static_assert(arguments_fit<Args...>(plan_of<F>), "the arguments do not fit the conversions");
    OutputCursor c = output_cursor();
    write_steps<F>(c, std::make_index_sequence<plan_of<F>.step_count>{}, args...);
    output_advance(c);
}

} // namespace bsq
