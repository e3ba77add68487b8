// Events of the chord track: one chord each.
#include "events/events.h"

#include "driver/format.h"
#include "names/names.h"

namespace bsq {

Verdict describe_chord_event(const EventWord& e) {
    const auto type = static_cast<std::uint8_t>((e.b1 >> 1U) & 0x1FU);
    const std::uint8_t tension_flags = e.b3;
    const auto bass = static_cast<std::uint8_t>(e.b2 >> 4U);
    const auto root = static_cast<std::uint8_t>(e.b2 & 0x0FU);
    const char* name = chord_name(type, tension_flags, bass, root);
    put<"  %5s %s\n">(position_text(event_time(e)), name);
    return recognised;
}

} // namespace bsq
