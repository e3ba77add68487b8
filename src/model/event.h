// The events of a track: what each 4-byte event is, and its fields.
//
// An event's bytes are b0..b3 in file order. Common to all: the 9-bit time
// field (b0, and bit 0 of b1) and the event class (bits 6-7 of b1). The class
// and the track decide how the rest is read:
//
//   class   control track    chord track    other tracks
//   0, 1    general          general        general
//   2       control          note           note
//   3       note             chord          note
//
// This is the one place that knows where each field lies; the listing, the
// JSON writer and the MIDI conversion all read fields through it.
#pragma once

#include "model/layout.h"
#include "model/records.h"

#include <cstddef>
#include <cstdint>

namespace bsq {

struct EventWord {
    std::uint8_t b0;
    std::uint8_t b1;
    std::uint8_t b2;
    std::uint8_t b3;
};
static_assert(sizeof(EventWord) == 4);

constexpr std::int16_t kbd_track = 0;
constexpr std::int16_t ctrl_track = 1;
constexpr std::int16_t chord_track = 2;

// Times and note lengths count 96 ticks to the beat. A time field of 510
// continues a note that a TIE length held to the end of the bar before; a
// length of 254 or 510 holds a note to the end of its bar. The listing shows
// both as "TIE".
constexpr std::uint16_t ticks_per_beat = 96;
constexpr std::uint16_t tie_time = 510;
constexpr std::uint16_t tie_length = 254; // a tie as a note length only; 510 is one too

constexpr bool is_tie_length(std::uint16_t length) {
    return length == tie_length || length == tie_time;
}

constexpr std::uint16_t event_time(const EventWord& e) {
    return static_cast<std::uint16_t>(e.b0 | (e.b1 & 1U) << 8U);
}

constexpr std::uint8_t event_class(const EventWord& e) {
    return static_cast<std::uint8_t>(e.b1 >> 6U);
}

// How an event of a track is read.
enum class EventFamily : std::uint8_t { general, note, control, chord };

// The table above, by the track's column and the class. The family is read
// from it rather than chosen by a test of the class: classes 2 and 3 are
// both notes on most tracks and stand in any order, so that a test of them
// would be guessed wrong half the time.
inline constexpr EventFamily event_families[3][4] = {
    {EventFamily::general, EventFamily::general, EventFamily::note, EventFamily::note},
    {EventFamily::general, EventFamily::general, EventFamily::control, EventFamily::note},
    {EventFamily::general, EventFamily::general, EventFamily::note, EventFamily::chord},
};

constexpr EventFamily event_family(const EventWord& e, std::int16_t track) {
    const std::size_t column = track == ctrl_track ? 1 : track == chord_track ? 2 : 0;
    return event_families[column][event_class(e)];
}

enum class EventKind : std::uint8_t {
    note,
    bend,
    aftertouch,
    program,
    controller,
    tempo,
    bar,
    end_track,
    setting, // a control event of a known kind
    chord,
    unknown,
};

// An event's fields. `kind` says which of them hold something; the others
// are 0.
struct DecodedEvent {
    EventKind kind = EventKind::unknown;
    std::uint16_t time = 0; // the time field, 0..511; a BAR's bar number from 0
    // note
    std::uint8_t note = 0;     // note number 0..127
    std::uint8_t velocity = 0; // even, 0..126
    std::uint16_t length = 0;  // ticks, 0..511
    // general events
    std::int16_t bend = 0;       // -8192..8191
    std::int16_t aftertouch = 0; // a signed word
    std::uint16_t program = 0;   // a program word; also of settings 15 and 16
    std::uint8_t controller = 0; // 0..255
    std::uint8_t value = 0;      // the controller's value; a setting's value
    std::int16_t bpm = 0;        // tempo, 30..285
    std::uint8_t meter = 0;      // BAR: time signature code 0..63
    std::int16_t end_value = 0;  // END TRACK: a signed word
    // setting
    std::uint8_t setting = 0; // kind 0..18
    // chord
    std::uint8_t chord_type = 0; // 0..31
    std::uint8_t root = 0;       // pitch class 0..15
    std::uint8_t bass = 0;       // pitch class 0..15
    std::uint8_t tensions = 0;   // one bit each, bits 0..6 (b3 bit 7 has no role)
};

// A time signature code (of a BAR event, or of a parameter block's beat):
// the high nibble is the note value (1 quarter, 2 eighth, 3 sixteenth), the
// low nibble the numerator minus 1; quarters go up to 9/4 only. Other codes
// name no meter: {0, 0}.
struct Meter {
    std::uint8_t numerator;
    std::uint8_t denominator;
};

constexpr Meter meter_of_code(std::uint16_t code) {
    const auto numerator = static_cast<std::uint8_t>((code & 0x0FU) + 1);
    if (code >= 0x10 && code <= 0x18) {
        return {numerator, 4};
    }
    if (code >= 0x20 && code <= 0x2F) {
        return {numerator, 8};
    }
    if (code >= 0x30 && code <= 0x3F) {
        return {numerator, 16};
    }
    return {0, 0};
}

// Selectors (b1 >> 1) of the general events; a controller event on
// controller 107 is a tempo change.
constexpr std::uint8_t bend_selector = 8;
constexpr std::uint8_t aftertouch_selector = 16;
constexpr std::uint8_t program_selector = 24;
constexpr std::uint8_t controller_selector = 32;
constexpr std::uint8_t bar_selector = 48;
constexpr std::uint8_t end_track_selector = 56;
constexpr std::uint8_t tempo_controller = 107;

// Control events of kinds 0..18 are known; 19..31 are not.
constexpr std::uint8_t setting_kinds = 19;
constexpr std::uint8_t setting_kbd1_program = 15;
constexpr std::uint8_t setting_kbd2_program = 16;

// b2 (low) and b3 (high) as one little-endian word.
constexpr std::uint16_t data_word(const EventWord& e) {
    return word_le({e.b2, e.b3});
}

// raw = b3 * 128 + b2 as a signed 16-bit number. From 8192 on the bend is
// raw's low 13 bits, below it those bits - 8192; for bytes below 128 that is
// raw - 8192, so 00 00 is -8192, 00 40 is 0 and 7F 7F is 8191.
constexpr std::int16_t bend_value(const EventWord& e) {
    const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(e.b3 * 128U + e.b2));
    const auto low = static_cast<std::int16_t>(raw & 0x1FFF);
    return raw >= 8192 ? low : static_cast<std::int16_t>(low - 8192);
}

// Whether an event is the general event of `selector` (below 64), on any
// track: class 0 or 1, and b1 the selector shifted up by one, bit 0 (of the
// time field) either way. As one test, without a branch, since readers test
// it on every event.
constexpr bool is_general_of(const EventWord& e, std::uint8_t selector) {
    return (e.b1 & 0xFEU) == (selector & 0x3FU) << 1U;
}

// END TRACK, the one event that ends a track, is a general event on every
// track.
constexpr bool is_end_track(const EventWord& e) {
    return is_general_of(e, end_track_selector);
}

// So is BAR, which starts a bar.
constexpr bool is_bar(const EventWord& e) {
    return is_general_of(e, bar_selector);
}

// A note: b1 bits 1-6 the velocity, b2 and bit 0 of b3 the length, b3 bits
// 1-7 the note number.
constexpr DecodedEvent decode_note(const EventWord& e) {
    DecodedEvent d;
    d.kind = EventKind::note;
    d.time = event_time(e);
    d.note = static_cast<std::uint8_t>(e.b3 >> 1U);
    d.velocity = static_cast<std::uint8_t>(e.b1 & 0x7EU);
    d.length = static_cast<std::uint16_t>(e.b2 | (e.b3 & 1U) << 8U);
    return d;
}

// A class 0 or 1 event: the kind is the selector b1 >> 1.
constexpr DecodedEvent decode_general(const EventWord& e) {
    DecodedEvent d;
    d.time = event_time(e);
    switch (e.b1 >> 1U) {
    case bend_selector:
        d.kind = EventKind::bend;
        d.bend = bend_value(e);
        break;
    case aftertouch_selector:
        d.kind = EventKind::aftertouch;
        d.aftertouch = static_cast<std::int16_t>(data_word(e));
        break;
    case program_selector:
        d.kind = EventKind::program;
        d.program = data_word(e);
        break;
    case controller_selector:
        if (e.b2 == tempo_controller) {
            d.kind = EventKind::tempo;
            d.bpm = tempo_bpm(e.b3);
        } else {
            d.kind = EventKind::controller;
            d.controller = e.b2;
            d.value = e.b3;
        }
        break;
    case bar_selector:
        d.kind = EventKind::bar;
        d.meter = static_cast<std::uint8_t>(e.b3 & 0x3FU);
        break;
    case end_track_selector:
        d.kind = EventKind::end_track;
        d.end_value = static_cast<std::int16_t>(data_word(e));
        break;
    default: d.kind = EventKind::unknown; break;
    }
    return d;
}

// A class 2 event of the control track: the kind is (b1 >> 1) AND 0x1F, b2
// the value, b3 the program word's high byte of kinds 15 and 16.
constexpr DecodedEvent decode_control(const EventWord& e) {
    DecodedEvent d;
    d.time = event_time(e);
    const auto kind = static_cast<std::uint8_t>((e.b1 >> 1U) & 0x1FU);
    if (kind >= setting_kinds) {
        d.kind = EventKind::unknown;
        return d;
    }
    d.kind = EventKind::setting;
    d.setting = kind;
    d.value = e.b2;
    if (kind == setting_kbd1_program || kind == setting_kbd2_program) {
        d.program = data_word(e);
    }
    return d;
}

// Chord types 0..20 have a name (and, for bsq2mid, notes); 21..31 have
// neither. Each of b3's bits 0..6 adds a tension.
constexpr std::uint8_t chord_type_count = 21;
constexpr unsigned chord_tension_count = 7;

// A class 3 event of the chord track: b1 bits 1-5 the type, b2 the root (low
// nibble) and bass (high nibble), b3 the tensions.
constexpr DecodedEvent decode_chord(const EventWord& e) {
    DecodedEvent d;
    d.kind = EventKind::chord;
    d.time = event_time(e);
    d.chord_type = static_cast<std::uint8_t>((e.b1 >> 1U) & 0x1FU);
    d.root = static_cast<std::uint8_t>(e.b2 & 0x0FU);
    d.bass = static_cast<std::uint8_t>(e.b2 >> 4U);
    d.tensions = static_cast<std::uint8_t>(e.b3 & 0x7FU);
    return d;
}

constexpr DecodedEvent decode_event(const EventWord& e, std::int16_t track) {
    switch (event_family(e, track)) {
    case EventFamily::general: return decode_general(e);
    case EventFamily::note: return decode_note(e);
    case EventFamily::control: return decode_control(e);
    default: return decode_chord(e);
    }
}

} // namespace bsq
