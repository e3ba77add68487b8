// The alignment of a track's events in two files: which events one file has
// and the other lacks, and which stand at the same place and differ.
//
// The events are compared by their four bytes. After the events that both
// tracks begin and end with, the shortest edit (the fewest events removed
// and inserted) is searched with Myers' O(ND) algorithm; within each run of
// removed and inserted events, events of the same kind are paired as
// changed ones. The search has a bound on its work: on tracks too different
// for it, the events are compared by place instead, the first with the
// first, and so on.
#pragma once

#include "diff/difference.h"
#include "io/bsq_file.h"

#include <cstdint>
#include <vector>

namespace bsq {

struct AlignmentLimits {
    // The most events removed and inserted that the search looks for; its
    // memory grows with the square of it (2 MiB at 1024).
    std::uint32_t most_distance = 1024;
    // The steps of the search allowed for each event of the two tracks,
    // and on top of them.
    std::uint32_t steps_per_event = 128;
    std::uint32_t steps_base = std::uint32_t{1} << 18U;
};

// Appends to `edits`, in the order of the tracks, the edits that make the
// events of `old_events` those of `new_events`, on track `track` (0..16),
// whose index decides each event's kind. Yields false when the events were
// compared by place.
bool align_track_events(const TrackEvents& old_events, const TrackEvents& new_events,
                        std::int16_t track, std::vector<Edit>& edits,
                        const AlignmentLimits& limits = {});

} // namespace bsq
