// The event reader and classifier.
#include "events/events.h"

#include "model/reading.h"
#include "output/format.h"

namespace bsq {

Verdict describe_event(const EventWord& e, std::int16_t track) {
    switch (event_family(e, track)) {
    case EventFamily::general: return describe_general_event(e);
    case EventFamily::note: return describe_note_event(e);
    case EventFamily::control: return describe_control_event(e);
    default: return describe_chord_event(e);
    }
}

Verdict write_event_text(const EventWord& e, std::int16_t track) {
    const Verdict verdict = describe_event(e, track);
    if (verdict == not_recognised) {
        put<"unknown event: %02X %02X %02X %02X\n">(e.b0, e.b1, e.b2, e.b3);
    }
    return verdict;
}

Verdict list_event(std::uint32_t offset, const EventWord& e, std::int16_t track) {
    put<"%04lX: ">(offset);
    return write_event_text(e, track);
}

int list_track_events(std::int16_t track) {
    const bool ended = read_events([track](std::uint32_t offset, const EventWord& e) {
        return list_event(offset, e, track) == end_of_track;
    });
    return ended ? -1 : 0;
}

} // namespace bsq
