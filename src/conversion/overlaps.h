// No swallowed notes: within a track chunk, of two notes of one pitch on one
// channel that overlap, the earlier ends where the later starts, and notes
// that start at one tick are one note. Most synthesizers end every note of a
// pitch at its first note-off; so each note-on of the chunk finds its pitch
// silent on its channel.
#pragma once

#include "conversion/conversion.h"
#include "smf/smf.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsq {

// What separate_notes() uses, kept from one track to the next.
struct OverlapScratch {
    std::vector<std::uint32_t> order; // the notes by their start
    std::vector<std::uint32_t> sorted;
    std::array<std::int32_t, std::size_t{16} * 128> last{}; // per channel and pitch
};

// How many notes were shortened (their end moved earlier) and merged (n - 1
// of n notes of one pitch, channel and start).
struct NoteOverlaps {
    std::size_t shortened = 0;
    std::size_t merged = 0;
};

// Separates the notes of a track chunk, ties joined: `notes` in file order,
// each with its note-off at events[offs[i]] and its note-on just before it.
// In order of their starts (file order at equal starts), a note that starts
// while the one before it of its pitch and channel still sounds ends that
// one at its start; one that starts with it is taken into it, which then
// ends at the later of their ends and keeps its own velocity and offset.
// The notes' ends and note-offs are moved; the notes taken into others, and
// their events, are taken out of `notes` and `events`.
NoteOverlaps separate_notes(std::vector<PlacedNote>& notes, const std::vector<std::size_t>& offs,
                            std::vector<SmfEvent>& events, OverlapScratch& scratch);

} // namespace bsq
