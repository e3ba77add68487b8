/*
 * Turns note events into placed notes with their note-on and note-off, lengthening through `held`
 * a note that an earlier call of place() left sounding to its bar's end.
 */
#include "conversion/ties.h"

#include <algorithm>

namespace bsq {

NotePlacer::NotePlacer(std::vector<PlacedNote>& track_notes, std::vector<std::size_t>& note_offs,
                       std::vector<SmfEvent>& chunk_events)
    : notes(track_notes), offs(note_offs), events(chunk_events) {
    notes.clear();
    offs.clear();
    held.fill(-1);
}

void NotePlacer::place(const DecodedEvent& d, const TrackClock& at, std::uint32_t start,
                       PlacedNote note) {
    const bool tied = is_tie_length(d.length);
    // A length of 0 still sounds for one tick: start 100 ends at 101.
    std::uint32_t end = tied ? at.bar_end() : start + std::max<std::uint32_t>(d.length, 1);
    if (end <= start) {
        end = start + 1; // a TIE length placed past the end of its bar
    }
    const std::int64_t open = held[d.note];
    std::int64_t index = open;
    // Entries of `held` are not cleared between bars, so a stale one is turned down here by its
    // end.
    if (d.time == tie_time && open >= 0 && notes[static_cast<std::size_t>(open)].end == start) {
        // The tie goes on: the held note ends later.
        notes[static_cast<std::size_t>(open)].end = end;
        events[offs[static_cast<std::size_t>(open)]].tick = end;
    } else {
        note.start = start;
        note.end = end;
        notes.push_back(note);
        index = static_cast<std::int64_t>(notes.size() - 1);
        events.push_back(note_on(start, note.channel, note.pitch, note.velocity));
        // Taken between the two pushes, this is the note-off's index; separate_notes() finds the
        // note-on at one less.
        offs.push_back(events.size());
        events.push_back(note_off(end, note.channel, note.pitch));
    }
    // The one-tick fallback ends past the bar, so it is not held.
    if (tied && end == at.bar_end()) {
        held[d.note] = index;
    }
}

} // namespace bsq
