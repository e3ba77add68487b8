// An event's line captured as a text of its own, for the converters and
// bsqdiff, which quote the listing's words elsewhere.
#include "events/events.h"

#include <algorithm>

namespace bsq {

std::size_t capture_event_text(Capture& line, const EventWord& e, std::int16_t track) {
    capture_open(line);
    write_event_text(line.out, e, track);
    std::size_t length = capture_close(line);
    if (length > 0 && line.text[length - 1] == '\n') {
        line.text[--length] = '\0';
    }
    return length;
}

std::string_view event_words(Capture& line, const EventWord& e, std::int16_t track) {
    std::size_t end = capture_event_text(line, e, track);
    constexpr std::size_t position_part = 8; // "  %5s " before the words
    const std::size_t start = std::min(end, position_part);
    while (end > start && (line.text[end - 1] == ' ' || line.text[end - 1] == '\n')) {
        --end;
    }
    return {line.text + start, end - start};
}

} // namespace bsq
