// Where each note of a note track sounds: from its tick for its length, a
// TIE length to the end of its bar, and a note at the TIE position that
// goes on with one held so far joined to it.
#pragma once

#include "clock/clock.h"
#include "conversion/conversion.h"
#include "model/event.h"
#include "smf/smf.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsq {

// The notes of one note track, ties joined, and their MIDI events.
struct NotePlacer {
    std::vector<PlacedNote>& notes; // the track's, empty at first
    std::vector<std::size_t>& offs; // per note, its note-off among the events
    std::vector<SmfEvent>& events;  // the track chunk's
    // Per pitch, the last note that a TIE length held to the end of its bar.
    std::array<std::int64_t, 128> held{};

    // Empties `notes` and `offs`; `events` keeps what it holds.
    NotePlacer(std::vector<PlacedNote>& track_notes, std::vector<std::size_t>& note_offs,
               std::vector<SmfEvent>& chunk_events);

    // Places the note event `d` at `start`, in the bar of `at`: a note of its
    // own, with its note-on and note-off, or the held note made longer.
    void place(const DecodedEvent& d, const TrackClock& at, std::uint32_t start, PlacedNote note);
};

} // namespace bsq
