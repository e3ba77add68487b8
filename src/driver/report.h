// The report driver: one sequential pass over a BSQ file that writes the
// whole listing.
#pragma once

#include "model/layout.h"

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

} // namespace bsq
