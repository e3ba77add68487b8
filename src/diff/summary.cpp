/*
 * Condenses a comparison into counts for each part of the file that has differences, and notes
 * where the shorter file ends within the longer one. Each difference finds or creates its part and
 * then adds to that part's field, event or byte run counts. The parts are put in file order at the
 * end.
 */
#include "diff/summary.h"

#include "model/layout.h"

#include <algorithm>

namespace bsq {

namespace {

// The part that a difference lies in: the header and the bytes after it,
// the directory and the bytes after it, or a BSEQ.
PartCounts& part_of(std::vector<PartCounts>& parts, const Difference& d) {
    // The header and the directory both take bseq -1, so the flag is what tells them apart.
    const bool directory = d.region.region == Region::directory;
    const std::int16_t bseq =
        d.region.region == Region::header || directory ? std::int16_t{-1} : d.region.bseq;
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const PartCounts& p) {
        return p.bseq == bseq && p.directory == directory;
    });
    if (found != parts.end()) {
        return *found;
    }
    // Growing the vector can move its elements, so a reference from an earlier call must not be
    // used after this one.
    parts.push_back({bseq, directory, {}, {}, 0});
    return parts.back();
}

void count_side(Counts& counts, const Difference& d, std::uint32_t count) {
    if (d.old_side.present && d.new_side.present) {
        counts.changed += count;
    } else if (d.new_side.present) {
        counts.inserted += count;
    } else {
        counts.removed += count;
    }
}

// Counts events rather than edits: one edit that inserts 5 events adds 5.
void count_edits(Counts& counts, const Comparison& c, const Difference& d) {
    for (std::size_t i = d.first_edit; i < d.first_edit + d.edit_count; ++i) {
        const Edit& e = c.edits[i];
        switch (e.kind) {
        case EditKind::changed: counts.changed += e.count; break;
        case EditKind::inserted: counts.inserted += e.count; break;
        case EditKind::removed: counts.removed += e.count; break;
        }
    }
}

// The parts in file order: the header, the BSEQs' blocks, the directory;
// the tracks, whose differences follow the directory's, count with their
// BSEQs.
int part_rank(const PartCounts& p) {
    if (p.directory) {
        return 1 + bseq_count;
    }
    return p.bseq + 1;
}

} // namespace

Summary summarize(const DiffFiles& files, const Comparison& comparison) {
    Summary s;
    s.old_size = files.old_file.image_size;
    s.new_size = files.new_file.image_size;
    if (s.old_size != s.new_size) {
        const bool new_shorter = s.new_size < s.old_size;
        const BsqFile& longer = new_shorter ? files.old_file : files.new_file;
        // The shorter size is the offset of the first byte that only the longer file has: for 1000
        // and 1200 bytes, offset 1000 of the second.
        s.end = place_of(longer, static_cast<std::uint32_t>(std::min(s.old_size, s.new_size)));
    }
    for (const Difference& d : comparison.differences) {
        PartCounts& part = part_of(s.parts, d);
        switch (d.kind) {
        case DifferenceKind::name:
        case DifferenceKind::field:
        case DifferenceKind::word:
        case DifferenceKind::named: count_side(part.fields, d, 1); break;
        case DifferenceKind::events: count_edits(part.events, comparison, d); break;
        case DifferenceKind::bytes: ++part.byte_runs; break;
        }
    }
    // Parts were added as first met, so a BSEQ that differs only in its tracks was added after the
    // directory and must move before it.
    std::stable_sort(s.parts.begin(), s.parts.end(), [](const PartCounts& a, const PartCounts& b) {
        return part_rank(a) < part_rank(b);
    });
    return s;
}

} // namespace bsq
