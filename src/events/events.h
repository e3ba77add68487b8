// The event listing: a track's stream of 4-byte events, one line each.
#pragma once

#include "io/input.h"
#include "io/track_reader.h"
#include "model/event.h"
#include "output/format.h"
#include "output/output.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// An event's line after its offset prefix (below).
Verdict write_event_text(Output& out, const EventWord& e, std::int16_t track);

// The lines of events as a track's reader holds them (io/track_reader.h),
// 4 bytes apart, up to and with END TRACK; yields how many were listed. `at`
// holds the digits of the offset of the event listed before, or of the
// track's start, and is counted on from the block's first offset. The
// output and the digits are the loop's own while it lasts.
inline std::uint32_t list_events(Output& out, HexDigits& at, const TrackEvents& block,
                                 std::int16_t track) {
    Output& to = out;
    HexDigits digits = at;
    if (digits.value != block.offset) {
        digits = hex_digits(block.offset);
    }
    const std::uint8_t* bytes = block.first;
    const std::uint8_t* const end = bytes + std::size_t{block.count} * sizeof(EventWord);
    while (bytes != end) {
        EventWord e;
        std::memcpy(&e, bytes, sizeof e);
        bytes += sizeof e;
        put<"%04lX: ">(to, digits);
        hex_digits_add(digits, sizeof e);
        if (write_event_text(to, e, track) == Verdict::end_of_track) {
            break;
        }
    }
    at = digits;
    return static_cast<std::uint32_t>(static_cast<std::size_t>(bytes - block.first) /
                                      sizeof(EventWord));
}

// Writes the whole line of one event standing at `offset` of the file: the
// offset, the describer's text, and the raw bytes of an event that no
// describer recognises. Yields the describer's verdict. write_event_text()
// writes the same line without its offset prefix.
Verdict list_event(Output& out, std::uint64_t offset, const EventWord& e, std::int16_t track);

// That line captured in `line.text` less its line end, NUL-terminated: its
// length. `line` may be used again.
std::size_t capture_event_text(Capture& line, const EventWord& e, std::int16_t track);

// The listing's words of the event: that line less the position before them
// and the blanks after them ("STYLE: P11", "C Maj  /G"), in `line.text`.
std::string_view event_words(Capture& line, const EventWord& e, std::int16_t track);

// Chooses the describer by event class and track (see model/event.h), and
// yields its verdict. The describers write the rest of the event's line
// after its offset prefix.
Verdict describe_event(Output& out, const EventWord& e, std::int16_t track);

Verdict describe_general_event(Output& out, const EventWord& e);
Verdict describe_note_event(Output& out, const EventWord& e);
Verdict describe_control_event(Output& out, const EventWord& e);
Verdict describe_chord_event(Output& out, const EventWord& e);

} // namespace bsq
