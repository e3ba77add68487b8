/*
 * Captures the listing's line for one event, trims it at both ends and stores what remains as a
 * text for a meta event.
 */
#include "conversion/listing_text.h"

#include "events/events.h"

#include <algorithm>
#include <cstddef>

namespace bsq {

SmfText listing_text(Capture& line, SmfTexts& texts, const EventWord& e, std::int16_t track) {
    capture_open(line);
    write_event_text(line.out, e, track);
    std::size_t end = capture_close(line);
    constexpr std::size_t position_part = 8; // "  %5s "
    // A line shorter than the position part gives an empty text.
    const std::size_t start = std::min(end, position_part);
    while (end > start && (line.text[end - 1] == ' ' || line.text[end - 1] == '\n')) {
        --end;
    }
    return texts.add(line.text + start, end - start);
}

} // namespace bsq
