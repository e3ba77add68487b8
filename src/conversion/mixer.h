// A note track's sound as the keyboard sets it up: at its start the program
// of its record (EXTRA TRACK k: TRACK k CONTROL DATA) or KBD1's (KBD TRACK),
// with the record's volume, pan and bend range; then the program in force as
// its PROGRAM events set it, and the channel its events go on, channel 10
// while the program is a drum kit.
#pragma once

#include "conversion/program_map.h"
#include "model/records.h"
#include "smf/smf.h"

#include <cstdint>
#include <vector>

namespace bsq {

constexpr std::uint8_t drums_channel = 9; // channel 10 of a sequencer

// The program in force on a note track: a drum kit or not.
struct TrackSound {
    std::uint8_t own_channel = 0; // the track's channel, channel_of_slot()
    bool drums = false;

    // The channel of the track's events from here on.
    std::uint8_t channel() const {
        return drums ? drums_channel : own_channel;
    }
};

// The value of controller 10 for a pan code: 0 to 30, L15 0, CNT 64, R15
// 127; -1 for the codes that set none (PRG, OFF and those without a name).
std::int16_t pan_value(std::uint8_t code);

// The value of controller 7 for a record's volume byte: the byte itself, 0
// to 127; -1 above, which sets none.
std::int16_t volume_value(std::uint8_t volume);

// The record that sets up the note track of `slot`: TRACK k CONTROL DATA for
// EXTRA TRACK k (slots 8 to 15); none for KBD TRACK, which takes KBD1's
// program, and for slots 3 to 7.
const TrackControl* track_record(const BseqParams& params, std::int16_t slot);

// The program word that the note track of `slot` starts with: KBD1's for KBD
// TRACK, its record's for EXTRA TRACK k; -1 for slots 3 to 7, which start
// with none.
std::int32_t start_program(const BseqParams& params, std::int16_t slot);

// Appends the events of `program` at `tick` on `channel`: bank select MSB,
// the LSB when the program has one, then program change; none for a drum
// kit.
void add_program(std::vector<SmfEvent>& events, std::uint32_t tick, std::uint8_t channel,
                 const MidiProgram& program);

// Appends the tick-0 events of the note track of `slot`, whose own channel
// is `own_channel`, and yields its sound at its start: KBD TRACK has KBD1's
// program; EXTRA TRACK k the program of its record, then the record's volume
// (controller 7, for 0 to 127), pan (controller 10, for codes 0 to 30) and
// bend range (RPN 0: controllers 101 and 100 set to 0, then 6, for 0 to 24);
// slots 3 to 7 have nothing.
TrackSound start_track(std::vector<SmfEvent>& events, const BseqParams& params, std::int16_t slot,
                       std::uint8_t own_channel, const ProgramMap& map);

// A PROGRAM event of the program word `word` at `tick`: it sets the program
// in force, and appends its events on the track's own channel unless it is a
// drum kit.
void change_program(TrackSound& sound, std::vector<SmfEvent>& events, std::uint32_t tick,
                    std::uint16_t word, const ProgramMap& map);

} // namespace bsq
