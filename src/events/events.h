// The event listing: a track's stream of 4-byte events, one line each.
#pragma once

#include <cstdint>

namespace bsq {

// One event, bytes b0..b3 in file order. Common to all kinds: the 9-bit
// time field (b0, and bit 0 of b1) and the event class (bits 6-7 of b1).
struct EventWord {
    std::uint8_t b0;
    std::uint8_t b1;
    std::uint8_t b2;
    std::uint8_t b3;
};
static_assert(sizeof(EventWord) == 4);

// What a describer makes of an event.
enum Verdict : std::int8_t {
    end_of_track = -1,  // printed, and the track ends with it
    not_recognised = 0, // the reader prints the raw bytes
    recognised = 1,
};

constexpr std::int16_t ctrl_track = 1;
constexpr std::int16_t chord_track = 2;

constexpr std::uint16_t event_time(const EventWord& e) {
    return static_cast<std::uint16_t>(e.b0 | (e.b1 & 1U) << 8U);
}

constexpr std::uint8_t event_class(const EventWord& e) {
    return static_cast<std::uint8_t>(e.b1 >> 6U);
}

// Lists events from the input's current position up to an END TRACK event
// (yields -1) or the end of the input (yields 0).
int list_track_events(std::int16_t track);

// Writes the whole line of one event standing at `offset` of the file: the
// offset, the describer's text, and the raw bytes of an event that no
// describer recognises. Yields the describer's verdict.
Verdict list_event(std::uint32_t offset, const EventWord& e, std::int16_t track);

// Chooses the describer by event class and track, and yields its verdict.
// The describers write the rest of the event's line after its offset prefix.
Verdict describe_event(const EventWord& e, std::int16_t track);

// Which describer an event goes to:
//
//   class   control track    chord track    other tracks
//   0, 1    general          general        general
//   2       control          note           note
//   3       note             chord          note
Verdict describe_general_event(const EventWord& e);
Verdict describe_note_event(const EventWord& e);
Verdict describe_control_event(const EventWord& e);
Verdict describe_chord_event(const EventWord& e);

} // namespace bsq
