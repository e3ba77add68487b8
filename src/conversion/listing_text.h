// The listing's text of a setting or chord event, which bsq2mid writes as
// the text of a meta event: "STYLE: P11", "C Maj  /G".
#pragma once

#include "model/event.h"
#include "output/output.h"
#include "smf/smf.h"

#include <cstdint>

namespace bsq {

// The listing's text of the event `e` of track `track`, less the position
// before it and the blanks and line end after it, added to `texts`. The line
// is written through `line`, which may be used again.
SmfText listing_text(Capture& line, SmfTexts& texts, const EventWord& e, std::int16_t track);

} // namespace bsq
