// The event listing: a track's stream of 4-byte events, one line each.
#pragma once

#include "model/event.h"
#include "model/input.h"
#include "output/format.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

// What a describer makes of an event.
enum class Verdict : std::int8_t {
    end_of_track = -1,  // printed, and the track ends with it
    not_recognised = 0, // the reader prints the raw bytes
    recognised = 1,
};

// Lists events from the input's current position up to an END TRACK event
// (yields true) or the end of the input (yields false).
bool list_track_events(Input& in, Output& out, std::int16_t track);

// The same of the events of a listed track as they come, 4 bytes apart:
// `at` holds the digits of the offset of the event before it, or of the
// track's start, and is counted on.
Verdict write_event_text(Output& out, const EventWord& e, std::int16_t track);
inline Verdict list_next_event(Output& out, HexDigits& at, std::uint64_t offset, const EventWord& e,
                               std::int16_t track) {
    if (at.value != offset) {
        at = hex_digits(offset);
    }
    put<"%04lX: ">(out, at);
    hex_digits_add(at, sizeof e);
    return write_event_text(out, e, track);
}

// Writes the whole line of one event standing at `offset` of the file: the
// offset, the describer's text, and the raw bytes of an event that no
// describer recognises. Yields the describer's verdict.
Verdict list_event(Output& out, std::uint64_t offset, const EventWord& e, std::int16_t track);

// The same line without its offset prefix.
Verdict write_event_text(Output& out, const EventWord& e, std::int16_t track);

// Chooses the describer by event class and track (see model/event.h), and
// yields its verdict. The describers write the rest of the event's line
// after its offset prefix.
Verdict describe_event(Output& out, const EventWord& e, std::int16_t track);

Verdict describe_general_event(Output& out, const EventWord& e);
Verdict describe_note_event(Output& out, const EventWord& e);
Verdict describe_control_event(Output& out, const EventWord& e);
Verdict describe_chord_event(Output& out, const EventWord& e);

} // namespace bsq
