// The comparison of two BSQ files by their structure, on the decoded model:
//
//   - the header's bytes;
//   - each BSEQ's parameter block: its name, every field of the tables of
//     fields/fields.h that the listing shows (by its stored value), and the
//     bytes that no such field shows, as bytes;
//   - the directory's E(0, 0), and its last word against the entry before
//     it; its other words say where the tracks start and which are empty,
//     which the tracks' events show;
//   - each track's events, aligned (diff/alignment.h);
//   - the bytes that lie in no region (diff/regions.h), each run against the
//     run after the same region in the other file, less the zero bytes that
//     pad a track to its 16-byte paragraph.
//
// A part that one file holds and the other lacks (a track empty in one, a
// parameter block past the end of a file cut short) shows whole.
#pragma once

#include "diff/difference.h"
#include "io/bsq_file.h"

namespace bsq {

// The file offset of the record that a field difference lies in, within the
// parameter block of `bseq`, and of the field itself.
std::uint32_t record_offset(std::int16_t bseq, FieldRecord record, std::int16_t index);

// Fills `result` with the differences between the two files, in file order;
// the pieces of `names` (or nullptr) by their names, and their bits no more
// as bytes not interpreted.
void compare_files(const BsqFile& old_file, const BsqFile& new_file, const NamesFile* names,
                   Comparison& result);

} // namespace bsq
