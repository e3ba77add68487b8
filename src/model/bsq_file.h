// A whole BSQ file in memory, for the converters: the fixed regions, and the
// events of every track that the listing lists, as it lists them.
#pragma once

#include "model/event.h"
#include "model/reading.h"
#include "model/records.h"

#include <cstdint>
#include <vector>

namespace bsq {

struct TrackEvent {
    std::uint32_t offset; // in the file
    EventWord word;
};

struct BsqFile : FixedRegions {
    BsqHeader header{};
    // The events of each non-empty track of a used BSEQ, from its start up to
    // and with END TRACK, or to the end of the file; empty for the others.
    std::vector<TrackEvent> tracks[bseq_count][tracks_per_bseq];
};

// Reads the run-wide input whole. A failure is reported as the listing
// reports it; a file that ends early is no failure (see `blocks` and
// `has_directory`).
DumpResult read_bsq_file(BsqFile& file);

} // namespace bsq
