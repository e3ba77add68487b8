/*
 * Keeps the first meter named for each bar directly in the clock, then fills the unnamed bars and
 * adds up the starts in the same clock, so finish must follow the last add_bar.
 */
#include "conversion/clock.h"

#include <algorithm>

namespace bsq {

void ClockMaker::add_bar(const DecodedEvent& bar) {
    clock.last_bar = std::max(clock.last_bar, bar.time);
    const Meter meter = meter_of_code(bar.meter);
    if (!named[bar.time] && meter.denominator != 0) {
        clock.meter[bar.time] = meter;
        named[bar.time] = true;
    }
}

void ClockMaker::finish(const BseqParams& params) {
    const Meter beat = meter_of_code(params.beat);
    Meter current = beat.denominator != 0 ? beat : Meter{4, 4};
    for (std::uint16_t bar = 0; bar < bar_numbers; ++bar) {
        // The meter carries forward: 3/4 named only at bar 2 holds from there to the last bar.
        current = named[bar] ? clock.meter[bar] : current;
        clock.meter[bar] = current;
        const std::uint32_t length =
            4U * ticks_per_quarter * current.numerator / current.denominator;
        clock.bar_start[bar + 1] = clock.bar_start[bar] + length;
    }
}

} // namespace bsq
