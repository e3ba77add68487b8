// bsq2mid's run after its command line: the program map read, the file of
// each BSEQ of each FILE named, the checks before any is written, and the
// BSEQs converted and written, side by side into their files or alone to
// standard output, with what became of each told in FILE and BSEQ order.
#pragma once

#include "conversion/conversion.h"
#include "midi_run/program_skeleton.h"
#include "model/layout.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bsq {

// What bsq2mid's command line asks for.
struct MidiRequest {
    std::string dir{};      // -d: the folder of the files; empty for the current one
    std::string out_path{}; // -o: the file of -b's BSEQ ("-" standard output); empty for STEM-N.mid
    std::string map_path{}; // -m: the program map; empty for the default rule
    int only = -1;          // -b: the one BSEQ to convert; -1 for every used one
    bool replace = false;   // -f: files that exist are replaced
    bool verbose = false;   // -v: what each file holds is told on standard error
    TrackChoice tracks{};   // -a, -t: the tracks written; by default those that sound
};

// -t's LIST: track numbers 0 to 15 and `chords`, comma-separated, into
// `tracks`; false for a list that is empty, holds an empty item, or names
// anything else.
bool read_track_list(const char* list, TrackSet& tracks);

// One file to write: a BSEQ, and the path of its file ("-": standard output).
struct MidiTarget {
    std::int16_t bseq;
    std::string path;
};

// FILE's base name without its last extension: songs/SET1.BSQ gives SET1.
std::string stem_of(const std::string& path);

// The files that `request` asks for, from the BSQ file `name` with
// `directory`, in BSEQ order: each used BSEQ, or -b's when it is used, as
// STEM-N.mid in -d's folder, or as -o's path.
std::vector<MidiTarget> midi_targets(const TrackDirectory& directory, const std::string& name,
                                     const MidiRequest& request);

// Reads the BSQ files `names` and writes the files that `request` asks for
// of each, with at most one more of them open at once than there are
// conversions running; yields the exit status: 0 when every file was
// written; 1 when an input cannot be read, holds nothing to convert or is no
// longer, when its BSEQs are converted, the file it was when read (the
// others are written all the same), two inputs give one target, a target is
// an input or, to be kept, exists (then none is written), or a BSEQ cannot
// be converted or its file cannot be written (one that appeared meanwhile
// among them, which is kept); 2 when the program map cannot be read (then
// nothing is read or written). Every failure is told on standard error;
// with more than 10 inputs and standard error a terminal, a count of the
// inputs done is kept there until the end.
int write_midi_files(std::span<const char* const> names, const MidiRequest& request);

// What the conversion of each BSEQ takes and gives back is kept in the heap
// for the next, not returned to the system: called once, at the start.
void keep_conversion_memory();

} // namespace bsq
