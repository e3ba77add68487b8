/*
 * Builds a BSEQ's table of bar starts and meters. name_bar() gathers the bars one event at a time;
 * make_clock() then sums bar lengths once, so a bar named later is not in its result.
 */
#include "clock/clock.h"

#include <algorithm>

namespace bsq {

void name_bar(NamedBars& bars, const EventWord& bar) {
    const DecodedEvent d = decode_general(bar);
    // Counts even when the code names no meter; a later event may still name one for that bar.
    bars.last_bar = std::max(bars.last_bar, d.time);
    const Meter meter = meter_of_code(d.meter);
    if (!bars.named[d.time] && meter.denominator != 0) {
        bars.meter[d.time] = meter;
        bars.named[d.time] = true;
    }
}

namespace {

// The ticks of a bar of `meter`.
std::uint32_t bar_length(Meter meter) {
    // Multiplied before dividing, as 6/8 alone would be 0 in integers: 6/8 gives three quarters'
    // ticks.
    return 4U * ticks_per_quarter * meter.numerator / meter.denominator;
}

} // namespace

Clock make_clock(const NamedBars& bars, std::uint8_t beat) {
    Clock clock{};
    clock.last_bar = bars.last_bar;
    const Meter beat_meter = meter_of_code(beat);
    Meter current = beat_meter.denominator != 0 ? beat_meter : Meter{4, 4};
    std::uint32_t length = bar_length(current);
    for (std::uint16_t bar = 0; bar < bar_numbers; ++bar) {
        if (bars.named[bar]) { // the length worked out only where a meter is named
            current = bars.meter[bar];
            length = bar_length(current);
        }
        clock.meter[bar] = current;
        clock.bar_start[bar + 1] = clock.bar_start[bar] + length;
    }
    return clock;
}

} // namespace bsq
