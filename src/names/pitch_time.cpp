// Names of pitches and times: pitch classes, note names, and beat.tick texts.
//
// The values that the listing passes most (time fields and note lengths
// 0..511, note numbers 0..255 with octave offset -1, as in every note event)
// are looked up in tables made at compile time by the same rules; other
// values are built on each call.
#include "names/names.h"

#include "names/compose.h"

namespace bsq {

namespace {

// German note naming, sharps only: 11 is H.
constexpr const char* pitch_class_texts[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "H"};

constexpr const char* tie_text = "TIE";
constexpr std::uint16_t ticks_per_beat = 96;
constexpr std::uint16_t tie_value = 510;
constexpr std::uint16_t tie_length = 254; // a tie as a note length only

char pitch_class_buffer[3];
// Longest note text: a two-character pitch class and an octave of "-32768".
char note_buffer[2 + 6 + 1];
// Longest beat.tick text over the 16-bit range: "683.63".
char beat_tick_buffer[6 + 1];

// The pitch class of `value`; the remainder of the truncating division has
// the sign of value, and a negative one has no name.
constexpr const char* pitch_class_text(int value) {
    const int remainder = value % 12;
    return remainder < 0 ? "?" : pitch_class_texts[remainder];
}

// Pitch class and octave ("%s%d"), NUL-terminated.
constexpr void make_note(char* at, int value, int octave_offset) {
    at = put_text(at, pitch_class_text(value));
    at = put_decimal(at, static_cast<std::int16_t>(value / 12 + octave_offset));
    *at = '\0';
}

// "TIE", or beat and tick as "%d.%02d", NUL-terminated.
constexpr void make_beat_tick(char* at, std::uint16_t value, bool from_one) {
    if (value == tie_value || (value == tie_length && !from_one)) {
        *put_text(at, tie_text) = '\0';
        return;
    }
    at = put_decimal(at, value / ticks_per_beat + (from_one ? 1 : 0));
    *at++ = '.';
    *put_two_digits(at, value % ticks_per_beat) = '\0';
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

constexpr auto position_table = make_beat_tick_table(true);
constexpr auto duration_table = make_beat_tick_table(false);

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

constexpr auto note_table = make_note_table();

} // namespace

const char* pitch_class_name(std::int16_t value) {
    *put_text(pitch_class_buffer, pitch_class_text(value)) = '\0';
    return pitch_class_buffer;
}

const char* note_name(std::int16_t value, std::int16_t octave_offset) {
    if (octave_offset == note_offset && value >= 0 && value < note_values) {
        return note_table[static_cast<std::size_t>(value)].data();
    }
    make_note(note_buffer, value, octave_offset);
    return note_buffer;
}

const char* beat_tick_text(std::uint16_t value, bool from_one) {
    if (value < time_values) {
        return (from_one ? position_table : duration_table)[value].data();
    }
    make_beat_tick(beat_tick_buffer, value, from_one);
    return beat_tick_buffer;
}

const char* position_text(std::uint16_t time) {
    return beat_tick_text(time, true);
}

const char* duration_text(std::uint16_t length) {
    return beat_tick_text(length, false);
}

} // namespace bsq
