// The clock of a BSEQ: where each bar starts and what meter it has, and the
// walk through one track's events that gives each its tick.
#pragma once

#include "model/event.h"
#include "model/records.h"

#include <cstdint>

namespace bsq {

constexpr std::uint16_t ticks_per_quarter = ticks_per_beat; // the division of the files
constexpr std::uint16_t bar_numbers = 512;                  // a BAR's time field has 9 bits

struct Clock {
    Meter meter[bar_numbers];
    std::uint32_t bar_start[bar_numbers + 1]; // bar_start[n + 1] is the end of bar n
    std::uint16_t last_bar = 0;               // the highest bar that a BAR event starts
};

// The clock made from a BSEQ's BAR events. A bar's meter is the first that
// a BAR event of any track names for it, in slot and file order; a bar that
// none names keeps the meter of the bar before it, and bar 0 that of the
// BSEQ's Beat (4/4 when it names none).
struct ClockMaker {
    Clock clock{};
    bool named[bar_numbers] = {};

    // A BAR event, in slot and file order.
    void add_bar(const DecodedEvent& bar);
    // The clock, once every BAR event is in.
    void finish(const BseqParams& params);
};

// Walks a track's events with its bar: yields each event's tick.
struct TrackClock {
    const Clock& clock;
    std::uint16_t bar = 0;

    std::uint32_t bar_start() const {
        return clock.bar_start[bar];
    }
    std::uint32_t bar_end() const {
        return clock.bar_start[bar + 1];
    }
    // The tick of an event; a BAR event starts its bar first, and a TIE
    // position is the start of the bar.
    std::uint32_t tick_of(const DecodedEvent& d) {
        if (d.kind == EventKind::bar) {
            bar = d.time;
        }
        return bar_start() + (d.time == tie_time || d.kind == EventKind::bar ? 0U : d.time);
    }
};

} // namespace bsq
