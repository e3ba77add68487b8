// The report driver: one sequential pass over a BSQ file that writes the
// whole listing.
#pragma once

#include "model/input.h"
#include "model/reading.h"
#include "output/output.h"

namespace bsq {

// Lists the file of `in` to `out`; messages go to standard error.
ReadStatus dump_bsq_file(Input& in, Output& out);

} // namespace bsq
