// bsq2mid --programs: the skeleton of a program map for a musician's files,
// every program name their used BSEQs play, each on a line of its own,
// commented out, with where it is used; as it stands a map that maps
// nothing, and one to fill in.
#pragma once

#include <span>

namespace bsq {

// The program names that bsq2mid plays of the BSQ files `names`: KBD1's of
// each KBD TRACK, the program of TRACK k CONTROL DATA of each EXTRA TRACK k,
// and those of the PROGRAM events of the note tracks, of the used BSEQs.
// Writes the map to standard output, one line a name in the order of the
// names (A11 to D88, Dr1 to Dr8, ??1 to ??8); yields 0, or 1 when a file
// cannot be read, is no BSQ file or ends before its track directory (told
// on standard error, the others' names still written) or standard output
// cannot be written.
int write_program_skeleton(std::span<const char* const> names);

} // namespace bsq
