/*
 * Tells from the directory alone whether a track or a whole BSEQ holds events, by comparing each
 * entry with the one stored after it.
 */
#include "model/layout.h"

namespace bsq {

bool track_is_empty(const TrackDirectory& directory, std::int16_t bseq, std::int16_t track) {
    std::uint16_t following = 0;
    if (track < tempo_track) {
        following = directory_entry(directory, bseq, static_cast<std::int16_t>(track + 1));
    } else if (bseq < bseq_count - 1) {
        // The next slot is track 0 of the following BSEQ: word 16 is compared with word 17.
        following = directory_entry(directory, static_cast<std::int16_t>(bseq + 1), 0);
    } else {
        return true; // BSEQ 9's tempo track: no slot follows it
    }
    return directory_entry(directory, bseq, track) >= following;
}

bool bseq_is_unused(const TrackDirectory& directory, std::int16_t bseq) {
    // Tested first, since directory_entry() does not check its index.
    if (bseq < 0 || bseq >= bseq_count) {
        return true;
    }
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (!track_is_empty(directory, bseq, track)) {
            return false;
        }
    }
    return true;
}

} // namespace bsq
