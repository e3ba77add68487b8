// Reading a BSQ file from the run-wide input (input/input.h), and the
// messages that a failed reading gives, the same for every program.
#pragma once

#include "model/layout.h"

namespace bsq {

enum class DumpResult {
    listed,      // read to its end, also a file that stops early
    not_bsq,     // reported: "%s is not a KORG bsq file"
    read_failed, // reported: "%s: %s" with the host's error text
};

// 1 when the input holds at least 16 bytes that begin with "KORG"; the input
// is then positioned right after the header. 0 otherwise.
int check_header(BsqHeader& header);

// "NAME: REASON" on standard error for the input's read or positioning
// error; yields read_failed.
DumpResult report_read_error();

// After check_header() yielded 0: the read error, or "NAME is not a KORG
// bsq file" on standard error; yields read_failed or not_bsq.
DumpResult report_not_bsq();

// How a pass that has stopped reading ends: a read error is reported, the
// end of the file is not.
DumpResult end_of_input();

} // namespace bsq
