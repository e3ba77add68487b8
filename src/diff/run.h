// bsqdiff's run after its command line: both files read whole, compared,
// and their differences written.
#pragma once

#include "model/input.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

struct DiffOptions {
    std::uint32_t context = 3; // events of context around changed ones
    bool json = false;         // the JSON document rather than the text
};

// Reads the files of both inputs, compares them and writes their
// differences to `out`. Yields diff(1)'s exit status: 0 when the files do
// not differ, 1 when they do, 2 when either cannot be read or is not a BSQ
// file, which is reported on standard error as the listing reports it,
// for each file.
int diff_inputs(Input& old_in, Input& new_in, Output& out, const DiffOptions& options);

} // namespace bsq
