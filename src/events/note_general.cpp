// Notes, and the events that may stand on any track: bend, aftertouch,
// program change, controller, tempo, bar line and end of track.
#include "events/events.h"

#include "driver/format.h"
#include "driver/layout.h"
#include "names/names.h"

namespace bsq {

namespace {

// Selectors (b1 >> 1) of the general events.
constexpr std::uint8_t bend = 8;
constexpr std::uint8_t aftertouch = 16;
constexpr std::uint8_t program_change = 24;
constexpr std::uint8_t controller = 32;
constexpr std::uint8_t bar = 48;
constexpr std::uint8_t end_track = 56;

// A controller event on this controller number is a tempo change.
constexpr std::uint8_t tempo_controller = 107;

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

} // namespace

Verdict describe_note_event(const EventWord& e) {
    const auto note = static_cast<std::int16_t>(e.b3 >> 1U);
    const auto velocity = static_cast<std::int16_t>(e.b1 & 0x7EU);
    const auto length = static_cast<std::uint16_t>(e.b2 | (e.b3 & 1U) << 8U);
    // The position is printed before duration_text overwrites its buffer.
    put<"  %5s %-3s  V%03d">(position_text(event_time(e)), note_name(note, -1), velocity);
    put<"  %s\n">(duration_text(length));
    return recognised;
}

Verdict describe_general_event(const EventWord& e) {
    const auto position = [&e] { return position_text(event_time(e)); };
    switch (e.b1 >> 1U) {
    case bend: put<"  %5s BEND %d\n">(position(), bend_value(e)); return recognised;
    case aftertouch:
        put<"  %5s AFTT %03d\n">(position(), static_cast<std::int16_t>(data_word(e)));
        return recognised;
    case program_change:
        put<"  %5s PROGRAM %s\n">(position(), program_name(data_word(e)));
        return recognised;
    case controller:
        if (e.b2 == tempo_controller) {
            put<"TEMPO %03d\n">(static_cast<std::int16_t>(e.b3 + 30));
        } else {
            put<"  %5s CTRL %03d %03d\n">(position(), static_cast<std::int16_t>(e.b2),
                                          static_cast<std::int16_t>(e.b3));
        }
        return recognised;
    case bar: // the time field is the bar number, counted from 0
        put<"BAR %d %s\n">(static_cast<std::int16_t>(event_time(e) + 1), beat_name(e.b3 & 0x3FU));
        return recognised;
    case end_track:
        put<"END TRACK %d\n">(static_cast<std::int16_t>(data_word(e)));
        return end_of_track;
    default: return not_recognised;
    }
}

} // namespace bsq
