/*
 * Renders one event as words through the caller's Capture, then adds them to `texts`.
 */
#include "conversion/listing_text.h"

#include "events/events.h"

#include <string_view>

namespace bsq {

SmfText listing_text(Capture& line, SmfTexts& texts, const EventWord& e, std::int16_t track) {
    const std::string_view words = event_words(line, e, track);
    // The length goes along, as a string_view need not end in a zero.
    return texts.add(words.data(), words.size());
}

} // namespace bsq
