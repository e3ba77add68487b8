// The event reader and classifier.
#include "events/events.h"

#include "input/input.h"
#include "output/format.h"

#include <cstring>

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
    EventWord e;
    for (;;) {
        // The events already buffered are listed straight from the buffer.
        const unsigned char* bytes = nullptr;
        const std::size_t buffered = input_buffered(bytes);
        const std::uint32_t offset = input_offset();
        std::size_t used = 0;
        for (; used + sizeof e <= buffered; used += sizeof e) {
            std::memcpy(&e, bytes + used, sizeof e);
            if (list_event(offset + static_cast<std::uint32_t>(used), e, track) == end_of_track) {
                input_skip(used + sizeof e);
                return -1;
            }
        }
        input_skip(used);
        // Then one event through a read, which refills the buffer; a last
        // event cut short by the end of the file is dropped unlisted.
        const std::uint32_t next = input_offset();
        if (input_read(&e, sizeof e) < sizeof e) {
            return 0;
        }
        if (list_event(next, e, track) == end_of_track) {
            return -1;
        }
    }
}

} // namespace bsq
