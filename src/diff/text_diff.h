// bsqdiff's text: a summary of a few lines, then the differences as
// `diff -u` shows those of two texts, in the listing's words.
//
//   OLD a.bsq: 2356 bytes
//   NEW b.bsq: 2356 bytes
//   BSEQ 0: events 1 changed, 1 inserted
//   --- OLD
//   +++ NEW
//   @@ -0904 +0904 @@ BSEQ 0  Track KBD TRACK
//    0904 0904:    1.00 C4   V072  0.48
//   -0908 0908:    1.48 D4   V100  0.48
//   +0908 0908:    1.48 D4   V096  0.48  (velocity 100 → 96)
//   +     090C:    2.00 E4   V072  0.48
//    090C 0910: END TRACK 0
//
// Each hunk starts with a heading that says where its first line stands in
// each file and which part of the files it shows: the header, a BSEQ's
// parameter block (the listing's heading "BSEQ0   Ballad 1"), the
// directory, a track ("BSEQ 0  Track KBD TRACK"), or the bytes after one of
// them. Each line has a mark (' ' the same in both, '-' as in OLD, '+' as
// in NEW), its offset in OLD and in NEW (blank in a file that lacks it),
// and what the listing shows: an event's line, a field's label and text,
// bytes in hexadecimal. A changed event's or field's '+' line ends with the
// fields that changed, by the names and values of bsq2json's document.
#pragma once

#include "diff/difference.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

// Writes the summary (diff/summary.h), then, unless `summary_only`, the
// differences, with `context` events of context around the changed events
// of a track. Writes nothing when the files do not differ.
void write_text_diff(Output& out, const DiffFiles& files, const Comparison& comparison,
                     std::uint32_t context, bool summary_only);

} // namespace bsq
