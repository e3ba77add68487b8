// Names of pitches and times: pitch classes, note names, and beat.tick texts.
//
// The values that the listing passes most (time fields and note lengths
// 0..511, note numbers 0..255 with octave offset -1, as in every note event)
// are looked up in tables made at compile time by the same rules; other
// values are built on each call.
#include "names/names.h"

#include "model/event.h"
#include "names/compose.h"

#include <cstring>

namespace bsq {

namespace {

constexpr const char* tie_text = "TIE";

// The pitch class of `value`; the remainder of the truncating division has
// the sign of value, and a negative one has no name.
constexpr const char* pitch_class_text(int value) {
    const int remainder = value % 12;
    return remainder < 0 ? "?" : pitch_class_texts[remainder];
}

// Pitch class and octave ("%s%d"), NUL-terminated.
constexpr void make_note(char* at, int value, int octave_offset) {
    at = append_text(at, pitch_class_text(value));
    at = append_decimal(at, static_cast<std::int16_t>(value / 12 + octave_offset));
    *at = '\0';
}

// "TIE", or beat and tick as "%d.%02d", NUL-terminated.
constexpr void make_beat_tick(char* at, std::uint16_t value, bool from_one) {
    if (value == tie_time || (value == tie_length && !from_one)) {
        *append_text(at, tie_text) = '\0';
        return;
    }
    at = append_decimal(at, value / ticks_per_beat + (from_one ? 1 : 0));
    *at++ = '.';
    *append_two_digits(at, value % ticks_per_beat) = '\0';
}

// Every time field and note length has 9 bits.
constexpr std::uint16_t time_values = 512;

constexpr std::array<Text8, time_values> make_beat_tick_table(bool from_one) {
    std::array<Text8, time_values> table{};
    for (std::uint16_t v = 0; v < time_values; ++v) {
        make_beat_tick(table[v].data(), v, from_one);
    }
    return table;
}

constexpr NameTable<time_values> position_table(make_beat_tick_table(true));
constexpr NameTable<time_values> duration_table(make_beat_tick_table(false));

// Note numbers 0..255 with octave offset -1: notes and key ranges.
constexpr std::int16_t note_offset = -1;
constexpr std::int16_t note_values = 256;

constexpr std::array<Text8, note_values> make_note_table() {
    std::array<Text8, note_values> table{};
    for (int v = 0; v < note_values; ++v) {
        make_note(table[static_cast<std::size_t>(v)].data(), v, note_offset);
    }
    return table;
}

constexpr NameTable<note_values> note_table(make_note_table());

// The names of a table padded with blanks to `width`, right-aligned or not.
template <std::size_t N>
constexpr std::array<PaddedText<16>, N> make_columns(const NameTable<N>& names, std::size_t width,
                                                     bool right) {
    std::array<PaddedText<16>, N> columns{};
    for (std::size_t i = 0; i < N; ++i) {
        const ShortText& name = names[i];
        const std::size_t pad = width > name.length ? width - name.length : 0;
        ShortText& column = columns[i].text;
        std::size_t at = 0;
        for (; right && at < pad; ++at) {
            column.chars[at] = ' ';
        }
        for (std::size_t k = 0; k < name.length; ++k) {
            column.chars[at++] = name.chars[k];
        }
        for (std::size_t k = 0; !right && k < pad; ++k) {
            column.chars[at++] = ' ';
        }
        column.length = static_cast<std::uint8_t>(at);
    }
    return columns;
}

constexpr auto position_columns = make_columns(position_table, 5, true);
constexpr auto note_columns = make_columns(note_table, 3, false);

// The values that no table holds, made on each call; kept out of line so
// that the table lookups stay small enough to be inlined. The longest: a
// two-character pitch class and an octave of "-32768", and "683.63".
[[gnu::noinline]] ShortText made_note_name(std::int16_t value, std::int16_t octave_offset) {
    ShortText name;
    make_note(name.chars, value, octave_offset);
    name.length = length_to_nul(name);
    return name;
}

[[gnu::noinline]] ShortText made_beat_tick_text(std::uint16_t value, bool from_one) {
    ShortText text;
    make_beat_tick(text.chars, value, from_one);
    text.length = length_to_nul(text);
    return text;
}

} // namespace

const char* pitch_class_name(std::int16_t value) {
    return pitch_class_text(value);
}

ShortText note_name(std::int16_t value, std::int16_t octave_offset) {
    if (octave_offset == note_offset && value >= 0 && value < note_values) {
        return note_table[static_cast<std::size_t>(value)];
    }
    return made_note_name(value, octave_offset);
}

ShortText beat_tick_text(std::uint16_t value, bool from_one) {
    if (value < time_values) {
        return (from_one ? position_table : duration_table)[value];
    }
    return made_beat_tick_text(value, from_one);
}

// Beyond the 9 bits of every time field and length (no event has such a
// value), the text is made into a buffer of the calling thread's.
[[gnu::noinline]] const ShortText& made_beat_tick_in_buffer(std::uint16_t value, bool from_one) {
    thread_local ShortText buffer;
    buffer = made_beat_tick_text(value, from_one);
    return buffer;
}

const PaddedText<16>& position_column(std::uint16_t time) {
    return position_columns[time & (time_values - 1)];
}

const PaddedText<16>& note_column(std::uint8_t note) {
    return note_columns[note];
}

const ShortText& position_text(std::uint16_t time) {
    return time < time_values ? position_table[time] : made_beat_tick_in_buffer(time, true);
}

const ShortText& duration_text(std::uint16_t length) {
    return length < time_values ? duration_table[length] : made_beat_tick_in_buffer(length, false);
}

} // namespace bsq
