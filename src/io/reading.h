// Reading a BSQ file from an Input (io/input.h), and the messages that a
// failed reading gives, the same for every program.
#pragma once

#include "io/input.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"

#include <cstdint>

namespace bsq {

// How a pass over a file ended.
enum class ReadStatus {
    ok,          // read to its end, also a file that stops early
    not_bsq,     // reported: "%s is not a KORG bsq file"
    read_failed, // reported: "%s: %s" with the host's error text
};

// True when the input holds at least 16 bytes that begin with "KORG"; the
// input is then positioned right after the header.
bool check_header(Input& in, BsqHeader& header);

// "NAME: REASON" on standard error for the input's read or positioning
// error; yields read_failed.
ReadStatus report_read_error(const Input& in);

// After check_header() yielded false: the read error, or "NAME is not a
// KORG bsq file" on standard error; yields read_failed or not_bsq.
ReadStatus report_not_bsq(const Input& in);

// How a pass that has stopped reading ends: a read error is reported, the
// end of the file is not.
ReadStatus end_of_input(const Input& in);

// What a reading has taken of the fixed regions after the header: the
// parameter blocks read whole, and the directory if it is whole.
struct FixedRegions {
    BseqParams params[bseq_count]{};
    std::int16_t blocks = 0;
    TrackDirectory directory{};
    bool has_directory = false;
};

// Reads the parameter blocks and the directory from the input's position,
// just after the header, as far as the file holds them whole. False after a
// read error (not reported here).
bool read_fixed_regions(Input& in, FixedRegions& regions);

} // namespace bsq
