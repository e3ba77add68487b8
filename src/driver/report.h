// The report driver: one sequential pass over a BSQ file that writes the
// whole listing.
#pragma once

#include "model/input.h"
#include "model/reading.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

// Lists the file of `in` to `out`; messages go to standard error.
ReadStatus dump_bsq_file(Input& in, Output& out);

// What a listing tells of each track as it writes it, for a reader of the
// listing that links its lines to the file: called with the output before
// the track's first event line and after its last. The event lines are one
// a line, 4 bytes of the file apart from `offset` on. A listing stopped by a
// read error tells no end for its last track.
struct TrackWatch {
    void* context = nullptr;
    void (*events_begin)(void* context, const Output& out, std::int16_t bseq, std::int16_t track,
                         std::uint32_t offset) = nullptr;
    void (*events_end)(void* context, const Output& out) = nullptr;
};

// Lists as dump_bsq_file() does, telling `watch` of each track.
ReadStatus dump_bsq_file(Input& in, Output& out, const TrackWatch& watch);

} // namespace bsq
