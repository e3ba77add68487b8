// Names of pitches and times: pitch classes, note names, and beat.tick texts.
#include "names/names.h"

#include <cstdio>

namespace bsq {

namespace {

// German note naming, sharps only: 11 is H.
constexpr const char* pitch_class_texts[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "H"};

constexpr const char* tie_text = "TIE";
constexpr std::uint16_t ticks_per_beat = 96;

char pitch_class_buffer[3];
// Longest note text: a two-character pitch class and an octave of "-32768".
char note_buffer[2 + 6 + 1];
// Longest beat.tick text over the 16-bit range: "683.63".
char beat_tick_buffer[6 + 1];

} // namespace

const char* pitch_class_name(std::int16_t value) {
    const int remainder = value % 12; // truncating: the sign of value
    if (remainder < 0) {
        pitch_class_buffer[0] = '?';
        pitch_class_buffer[1] = '\0';
    } else {
        const char* text = pitch_class_texts[remainder];
        pitch_class_buffer[0] = text[0];
        pitch_class_buffer[1] = text[1];
        pitch_class_buffer[2] = '\0';
    }
    return pitch_class_buffer;
}

const char* note_name(std::int16_t value, std::int16_t octave_offset) {
    const auto octave = static_cast<std::int16_t>(value / 12 + octave_offset);
    std::snprintf(note_buffer, sizeof note_buffer, "%s%d", pitch_class_name(value), octave);
    return note_buffer;
}

const char* beat_tick_text(std::uint16_t value, bool from_one) {
    if (value == 510 || (value == 254 && !from_one)) {
        return tie_text;
    }
    const int beat = value / ticks_per_beat + (from_one ? 1 : 0);
    const int tick = value % ticks_per_beat;
    std::snprintf(beat_tick_buffer, sizeof beat_tick_buffer, "%d.%02d", beat, tick);
    return beat_tick_buffer;
}

const char* position_text(std::uint16_t time) {
    return beat_tick_text(time, true);
}

const char* duration_text(std::uint16_t length) {
    return beat_tick_text(length, false);
}

} // namespace bsq
