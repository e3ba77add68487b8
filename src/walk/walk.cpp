/*
 * Makes a BSEQ's clock in a pass over its non-empty tracks, handing their BAR events to one
 * ClockMaker that finishes with the BSEQ's parameter block.
 */
#include "walk/walk.h"

#include <cstring>

namespace bsq {

Clock read_bseq_clock(Input& in, const FixedRegions& r, std::int16_t bseq) {
    ClockMaker maker;
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (track_is_empty(r.directory, bseq, track)) {
            continue;
        }
        if (!input_seek(in, track_start_offset(r.directory, bseq, track))) {
            // The clock is still made, from the BAR events gathered so far.
            break;
        }
        // Only BAR events count here: each is looked at for them and for END
        // TRACK, and no more.
        TrackReader reader = TrackReader::here(in);
        TrackEvents block;
        while (reader.next_unchecked(block)) {
            std::uint32_t count = 0;
            while (count < block.count) {
                EventWord e;
                std::memcpy(&e, block.first + std::size_t{count} * sizeof e, sizeof e);
                ++count;
                if (is_bar(e)) {
                    maker.add_bar(e);
                } else if (is_end_track(e)) {
                    break;
                }
            }
            // The count includes END TRACK: when that is the third of ten events, three are taken.
            reader.take(block, count);
        }
        if (in.error != 0) {
            break;
        }
    }
    // walk_tracks() returns false while in.error is set, so an error left here could end the walk
    // early.
    input_forget_error(in);
    return maker.finish(r.params[bseq]);
}

} // namespace bsq
