// The report driver: one sequential pass over a BSQ file that writes the
// whole listing.
#pragma once

#include "driver/layout.h"

#include <cstdio>

namespace bsq {

enum class DumpResult {
    listed,      // a listing, also one that stopped early at a short file
    not_bsq,     // reported: "%s is not a KORG bsq file"
    read_failed, // reported: "%s: %s" with the host's error text
};

// Lists the run-wide input stream to the run-wide output; messages go to
// standard error.
DumpResult dump_bsq_file();

// 1 when the stream holds at least 16 bytes that begin with "KORG"; the
// stream is then positioned right after the header. 0 otherwise.
int check_header(BsqHeader& header);

// 1 when the track holds no events: its entry is not below the entry of the
// slot that follows it. BSEQ 9's tempo track has no following slot and is
// always empty.
int track_is_empty(const TrackDirectory& directory, std::int16_t bseq, std::int16_t track);

// 1 when all 17 tracks of the BSEQ are empty or the number is not 0..9.
int bseq_is_unused(const TrackDirectory& directory, std::int16_t bseq);

const char* track_name(std::int16_t track);

} // namespace bsq
