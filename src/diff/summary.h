// bsqdiff's summary, before the differences: each file's size, where the
// shorter one ends and what it ends in, the BSEQs and tracks moved or
// copied, and for each part that differs (the header, each BSEQ, the
// directory) how many of its fields and events changed, were inserted and
// were removed, and how many runs of its bytes differ.
#pragma once

#include "diff/difference.h"
#include "diff/regions.h"

#include <cstdint>
#include <vector>

namespace bsq {

struct Counts {
    std::uint32_t changed = 0;
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
};

// The counts of one part: the header (bseq -1, before the blocks), a BSEQ
// (its parameter block, its tracks and the bytes after them) or the
// directory (bseq -1, `directory`).
struct PartCounts {
    std::int16_t bseq = -1;
    bool directory = false;
    Counts fields; // a BSEQ's name and fields; the directory's words
    Counts events;
    std::uint32_t byte_runs = 0; // runs of bytes not interpreted or in no region
};

struct Summary {
    std::uint64_t old_size = 0;
    std::uint64_t new_size = 0;
    // Where the shorter file ends, when their sizes differ: its size, and
    // the place in the longer file that it falls in.
    Place end;
    std::vector<PartCounts> parts; // in file order, those that differ
};

Summary summarize(const DiffFiles& files, const Comparison& comparison);

} // namespace bsq
