// The order in which a track chunk's events are written: by tick, note-offs
// first at their tick, and in the order made at equal keys.
#pragma once

#include "clock/clock.h"
#include "smf/smf.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsq {

// Where an event stands in its track: by its tick, with note-offs first at
// their tick.
constexpr std::uint32_t order_key(const SmfEvent& e) {
    return e.tick * 2U + (is_message(e, SmfMessage::note_off) ? 0U : 1U);
}
// Every tick is below 2^19: a bar starts before 512 bars of the longest
// meter, 9/4 (864 ticks), and a note ends at most a time and a length of 9
// bits after its bar's start.
static_assert(bar_numbers * 864U + 2 * 511U < (1U << 19U), "every key below 2^20");

// Puts the events of `events` from `first` on, made in file order, in order
// of their keys, and in the order made at equal keys; `scratch` is room for
// the sort. Keys already in order, as a file's events mostly are, are left as
// they come.
void sort_events(std::vector<SmfEvent>& events, std::size_t first, std::vector<SmfEvent>& scratch);

} // namespace bsq
