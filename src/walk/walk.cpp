#include "walk/walk.h"

namespace bsq {

Clock read_bseq_clock(Input& in, const FixedRegions& r, std::int16_t bseq) {
    ClockMaker maker;
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (track_is_empty(r.directory, bseq, track)) {
            continue;
        }
        if (!input_seek(in, track_start_offset(r.directory, bseq, track))) {
            break;
        }
        TrackReader reader = TrackReader::here(in);
        TrackEvents block;
        while (reader.next(block)) {
            for (const TrackEvent& e : block) {
                maker.add(e.word);
            }
        }
        if (in.error != 0) {
            break;
        }
    }
    input_forget_error(in);
    return maker.finish(r.params[bseq]);
}

} // namespace bsq
