// bsqdiff's run after its command line: both files mapped whole (or read,
// where they cannot be mapped), compared, and their differences written.
#pragma once

#include "io/input.h"
#include "names_file/names_file.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

struct DiffOptions {
    std::uint32_t context = 3;        // events of context around changed ones
    bool json = false;                // the JSON document rather than the text
    bool summary_only = false;        // the summary without the differences
    const NamesFile* names = nullptr; // the names file's pieces, if any
};

// Reads the files of both inputs, compares them and writes their
// differences to `out`. Yields diff(1)'s exit status: 0 when the files do
// not differ, 1 when they do, 2 when either cannot be read or is not a BSQ
// file, which is reported on standard error as the listing reports it,
// for each file, or when memory runs out ("FILE: Cannot allocate memory",
// of the file being read, or of OLD while they are compared and written).
// A mapped file that cannot be read while it is compared, as when it is
// cut short meanwhile, ends the process: "FILE: Input/output error", exit
// status 2.
int diff_inputs(Input& old_in, Input& new_in, Output& out, const DiffOptions& options);

} // namespace bsq
