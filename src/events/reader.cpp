// The event reader and classifier.
#include "events/events.h"

#include "io/track_reader.h"
#include "output/format.h"

namespace bsq {

// Turns a track's 4-byte events into listing lines: blocks from the track reader go through
// list_events(), which calls write_event_text() for each event, and that picks a describer by
// event family, with chord as the fallback.
Verdict describe_event(Output& out, const EventWord& e, std::int16_t track) {
    switch (event_family(e, track)) {
    case EventFamily::general: return describe_general_event(out, e);
    case EventFamily::note: return describe_note_event(out, e);
    case EventFamily::control: return describe_control_event(out, e);
    default: return describe_chord_event(out, e);
    }
}

Verdict write_event_text(Output& out, const EventWord& e, std::int16_t track) {
    const Verdict verdict = describe_event(out, e, track);
    // The verdict is still returned unchanged after the raw bytes, so list_events() carries on
    // past an unknown event.
    if (verdict == Verdict::not_recognised) {
        put<"unknown event: %02X %02X %02X %02X\n">(out, e.b0, e.b1, e.b2, e.b3);
    }
    return verdict;
}

Verdict list_event(Output& out, std::uint64_t offset, const EventWord& e, std::int16_t track) {
    put<"%04lX: ">(out, offset);
    return write_event_text(out, e, track);
}

bool list_track_events(Input& in, Output& out, std::int16_t track) {
    HexDigits at = hex_digits(input_offset(in));
    TrackReader reader = TrackReader::here(in);
    TrackEvents block;
    while (reader.next_unchecked(block)) {
        // The count passed to take() includes END TRACK and can be below block.count: with END
        // TRACK third of ten events it is 3.
        reader.take(block, list_events(out, at, block, track));
    }
    return reader.ended();
}

} // namespace bsq
