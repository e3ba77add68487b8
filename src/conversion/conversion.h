// How bsq2mid reads a BSEQ: the MIDI tracks that hold it, made in one pass
// over its tracks with its clock (clock.h), each note track started and its
// programs followed as the keyboard sets them up (mixer.h, program_map.h),
// its notes placed with their ties joined (ties.h) and kept from swallowing
// each other (overlaps.h), the listing's text of its settings and chords
// (listing_text.h), CHORDS (chords.h), and each chunk's events put in the
// order written (event_order.h). docs/format.md, "How bsq2mid reads a BSEQ",
// gives every rule; they are this project's readings of a format that is
// only partly known.
#pragma once

#include "clock/clock.h"
#include "conversion/program_map.h"
#include "io/bsq_file.h"
#include "io/input.h"
#include "io/reading.h"
#include "model/layout.h"
#include "smf/smf.h"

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
    std::uint64_t offset; // the file offset of its event (its first, for tied notes)
};

// The track of the chords' notes: its slot, past the file's, and its name.
constexpr std::int16_t chords_slot = 17;
constexpr std::string_view chords_track_name = "CHORDS";
// The conductor's chunk, by a slot of its own, and none.
constexpr std::int16_t conductor_slot = 18;
constexpr std::int16_t no_slot = -1;

// What the conductor track holds, for a picture of the BSEQ: its meters and
// tempos, from tick 0 on, and each setting and chord with the listing's text.
struct ConductorMark {
    enum class Kind : std::uint8_t { meter, tempo, setting, chord };
    Kind kind;
    std::uint32_t tick;
    std::uint32_t value;  // meter: numerator * 256 + denominator; tempo: BPM
    SmfText text;         // setting, chord: in the conversion's texts
    std::uint64_t offset; // the file offset of its event; 0 for those of the parameters
};

// A track chunk of notes as it starts: the track's slot, and the channel of
// its first events (channel 10 when its first program is a drum kit).
struct TrackStart {
    std::int16_t slot;    // track index 0..15, or chords_slot
    std::uint8_t channel; // 0..15
};

struct Conversion {
    Clock clock{};                // the BSEQ's bars
    std::vector<SmfTrack> tracks; // the conductor, the note tracks, CHORDS
    SmfTexts texts;               // the texts of their meta events
    std::size_t note_count = 0;   // as the file holds them, merged notes one
    unsigned left_out = 0;        // events with no MIDI meaning
    std::size_t shortened = 0;    // notes ended where a note of their pitch starts
    std::size_t merged = 0;       // notes made one with another of their pitch and start
    // The chunk that came out longer than a chunk can be (smf_chunk_most),
    // by its slot; then the conversion stopped there, and is not written.
    std::int16_t too_long = no_slot;
    // With Keep::picture only:
    std::vector<PlacedNote> notes;    // track by track, in the order made
    std::vector<ConductorMark> marks; // meters first, then slot and file order
    std::vector<TrackStart> starts;   // each note track's chunk and CHORDS', in order
};

// What a conversion keeps besides the MIDI tracks: nothing, or the notes and
// the conductor's marks for a picture of the BSEQ.
enum class Keep : std::uint8_t { midi, picture };

// The programs by the default rule alone.
inline constexpr ProgramMap no_program_map{};

// The MIDI tracks of a BSEQ of a file in memory, its programs played as
// `map` gives them.
Conversion convert_bseq(const BsqFile& file, std::int16_t bseq, Keep keep = Keep::midi,
                        const ProgramMap& map = no_program_map);

// What a first pass over a BSEQ's tracks finds before any MIDI is made: its
// clock, and how much each chunk gets, so that room is made once, and a
// chunk that cannot fit is known before it is made.
struct BseqSurvey {
    Clock clock{};
    std::size_t events[tracks_per_bseq] = {}; // of each track
    // Of each note track's chunk, besides its name and first program: at
    // most how many events, and at least how many bytes they take.
    std::size_t chunk_events[tracks_per_bseq] = {};
    std::uint64_t least_bytes[tracks_per_bseq] = {};
    // The conductor's tempos, settings and chords, and at least the bytes
    // they take; the chords among them.
    std::size_t conductor_events = 0;
    std::uint64_t conductor_least_bytes = 0;
    std::size_t chords = 0;
};

// The BSEQ's tracks read from `in`, an input of the file whose fixed regions
// are `regions`, positioned anew for each track: the first pass, then the
// conversion. Each holds no more of a track than the input's buffer. False
// after a read or positioning error (in `in.error`). The programs are
// played as `map` gives them.
bool survey_bseq(Input& in, const FixedRegions& regions, std::int16_t bseq, BseqSurvey& survey);
bool convert_bseq(Input& in, const FixedRegions& regions, std::int16_t bseq,
                  const BseqSurvey& survey, Conversion& c, Keep keep = Keep::midi,
                  const ProgramMap& map = no_program_map);

// The chunk that the survey shows longer than a chunk can be, whatever its
// ties join, by its slot; no_slot when none is.
std::int16_t chunk_past_limit(const BseqSurvey& survey);

// About the most memory that the conversion takes, in bytes, from the
// survey: its chunks, and the room it works in.
std::uint64_t conversion_memory(const BseqSurvey& survey);

// The MIDI channel of a note track (0..15), by track index.
std::uint8_t channel_of_slot(std::int16_t slot);

} // namespace bsq
