#include "model/layout.h"

namespace bsq {

int track_is_empty(const TrackDirectory& directory, std::int16_t bseq, std::int16_t track) {
    std::uint16_t following = 0;
    if (track < tempo_track) {
        following = directory_entry(directory, bseq, static_cast<std::int16_t>(track + 1));
    } else if (bseq < bseq_count - 1) {
        following = directory_entry(directory, static_cast<std::int16_t>(bseq + 1), 0);
    } else {
        return 1; // BSEQ 9's tempo track: no slot follows it
    }
    return directory_entry(directory, bseq, track) < following ? 0 : 1;
}

int bseq_is_unused(const TrackDirectory& directory, std::int16_t bseq) {
    if (bseq < 0 || bseq >= bseq_count) {
        return 1;
    }
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (track_is_empty(directory, bseq, track) == 0) {
            return 0;
        }
    }
    return 1;
}

} // namespace bsq
