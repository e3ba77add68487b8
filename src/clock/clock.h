// The clock of a BSEQ, as bsq2mid reads it and bsq2json gives it to every
// event: where each bar starts and what meter it has, made from the BAR
// events of all its tracks, and the walk through one track's events that
// gives each its bar and tick.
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

// The bars that a BSEQ's BAR events name, gathered from its tracks in slot
// order, each in file order, before its clock is made.
struct NamedBars {
    Meter meter[bar_numbers] = {};
    bool named[bar_numbers] = {};
    std::uint16_t last_bar = 0;
};

// Takes the BAR event `bar` (is_bar() holds) into `bars`: a bar's meter is
// the first that a BAR event names for it; a code that names no meter
// names none.
void name_bar(NamedBars& bars, const EventWord& bar);

// The clock of the bars: a bar that no BAR event names keeps the meter of
// the bar before it, and bar 0 that of the BSEQ's Beat (`beat`, 4/4 when it
// names none); each bar starts where the bars before it end.
Clock make_clock(const NamedBars& bars, std::uint8_t beat);

// The one maker of a BSEQ's clock: from its BAR events as a pass over its
// tracks meets them, in slot and file order.
struct ClockMaker {
    NamedBars bars;

    // Takes any event of the BSEQ's tracks: its BAR events name bars.
    void add(const EventWord& e) {
        if (is_bar(e)) {
            name_bar(bars, e);
        }
    }
    // The BAR event `bar` (is_bar() holds).
    void add_bar(const EventWord& bar) {
        name_bar(bars, bar);
    }
    // The clock, once every BAR event is in.
    Clock finish(const BseqParams& params) const {
        return make_clock(bars, params.beat);
    }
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
    // The same of an event not decoded: the time field is every event's.
    std::uint32_t tick_of(const EventWord& e) {
        const std::uint16_t time = event_time(e);
        const bool starts_bar = is_bar(e);
        if (starts_bar) {
            bar = time;
        }
        return bar_start() + (time == tie_time || starts_bar ? 0U : time);
    }
};

} // namespace bsq
