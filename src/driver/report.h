// The report driver: one sequential pass over a BSQ file that writes the
// whole listing.
#pragma once

#include "model/reading.h"

namespace bsq {

// Lists the run-wide input stream to the run-wide output; messages go to
// standard error.
DumpResult dump_bsq_file();

} // namespace bsq
