#include "conversion/clock.h"

#include <algorithm>

namespace bsq {

Clock make_clock(const BsqFile& file, std::int16_t bseq) {
    Clock clock{};
    bool named[bar_numbers] = {};
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        for (const TrackEvent& e : file.tracks[bseq][track]) {
            if (!is_bar(e.word)) {
                continue;
            }
            const DecodedEvent d = decode_event(e.word, track);
            clock.last_bar = std::max(clock.last_bar, d.time);
            const Meter meter = meter_of_code(d.meter);
            if (!named[d.time] && meter.denominator != 0) {
                clock.meter[d.time] = meter;
                named[d.time] = true;
            }
        }
    }
    const Meter beat = meter_of_code(file.params[bseq].beat);
    Meter current = beat.denominator != 0 ? beat : Meter{4, 4};
    for (std::uint16_t bar = 0; bar < bar_numbers; ++bar) {
        current = named[bar] ? clock.meter[bar] : current;
        clock.meter[bar] = current;
        const std::uint32_t length =
            4U * ticks_per_quarter * current.numerator / current.denominator;
        clock.bar_start[bar + 1] = clock.bar_start[bar] + length;
    }
    return clock;
}

} // namespace bsq
