// How bsq2mid reads a BSEQ: the MIDI tracks that hold it, made in one pass
// over its tracks with its clock (clock.h), its notes placed with their ties
// joined (ties.h), the listing's text of its settings and chords
// (listing_text.h), CHORDS (chords.h), and each chunk's events put in the
// order written (event_order.h). docs/format.md, "How bsq2mid reads a BSEQ",
// gives every rule; they are this project's readings of a format that is
// only partly known.
#pragma once

#include "clock/clock.h"
#include "midi/smf.h"
#include "model/bsq_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bsq {

// One sounding note, as the MIDI file holds it.
struct PlacedNote {
    std::int16_t slot;    // track index 0..15, or chords_slot
    std::uint8_t channel; // 0..15
    std::uint8_t pitch;
    std::uint8_t velocity;
    std::uint32_t start; // ticks
    std::uint32_t end;
    std::uint32_t offset; // the file offset of its event (its first, for tied notes)
};

// The track of the chords' notes: its slot, past the file's, and its name.
constexpr std::int16_t chords_slot = 17;
constexpr std::string_view chords_track_name = "CHORDS";

// What the conductor track holds, for a picture of the BSEQ: its meters and
// tempos, from tick 0 on, and each setting and chord with the listing's text.
struct ConductorMark {
    enum class Kind : std::uint8_t { meter, tempo, setting, chord };
    Kind kind;
    std::uint32_t tick;
    std::uint32_t value;  // meter: numerator * 256 + denominator; tempo: BPM
    SmfText text;         // setting, chord: in the conversion's texts
    std::uint32_t offset; // the file offset of its event; 0 for those of the parameters
};

struct Conversion {
    Clock clock{};                // the BSEQ's bars
    std::vector<SmfTrack> tracks; // the conductor, the note tracks, CHORDS
    SmfTexts texts;               // the texts of their meta events
    std::size_t note_count = 0;
    unsigned left_out = 0; // events with no MIDI meaning
    // With Keep::picture only:
    std::vector<PlacedNote> notes;    // track by track, in the order made
    std::vector<ConductorMark> marks; // meters first, then slot and file order
};

// What a conversion keeps besides the MIDI tracks: nothing, or the notes and
// the conductor's marks for a picture of the BSEQ.
enum class Keep : std::uint8_t { midi, picture };

// The MIDI tracks of a BSEQ.
Conversion convert_bseq(const BsqFile& file, std::int16_t bseq, Keep keep = Keep::midi);

// The sequence name: the BSEQ's name before its first NUL, less trailing
// blanks; "BSEQ N" when nothing is left.
std::string sequence_name(const BseqParams& params, std::int16_t bseq);

// The name of a track chunk: the listing's, with the slot number added to
// the unnamed slots 3 to 7 ("??? TRACK 3").
std::string slot_name(std::int16_t slot);

// The MIDI channel of a note track (0..15), by track index.
std::uint8_t channel_of_slot(std::int16_t slot);

} // namespace bsq
