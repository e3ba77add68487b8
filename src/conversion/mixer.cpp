/*
 * Turns a BSEQ's stored programs and track settings into channel messages. start_track() writes
 * those of tick 0, and change_program() those of each later program event. Both set the drums flag
 * of the track's TrackSound, on which its channel depends, so a caller asks for the channel again
 * after either.
 */
#include "conversion/mixer.h"

#include "model/event.h"
#include "model/layout.h"

namespace bsq {

namespace {

// Controllers of the tick-0 settings.
constexpr std::uint8_t bank_select_msb = 0;
constexpr std::uint8_t bank_select_lsb = 32;
constexpr std::uint8_t data_entry = 6;
constexpr std::uint8_t volume_controller = 7;
constexpr std::uint8_t pan_controller = 10;
constexpr std::uint8_t rpn_lsb = 100;
constexpr std::uint8_t rpn_msb = 101;

constexpr std::uint8_t centre_code = 15;   // CNT
constexpr std::uint8_t last_pan_code = 30; // R15
constexpr std::uint8_t most_bend_range = 24;
constexpr std::uint8_t most_volume = 127;

constexpr std::int16_t first_extra_track = 8;

} // namespace

// Spreads the codes over 0 to 127 in two halves that meet at 64; -1 means that no pan is to be
// written.
std::int16_t pan_value(std::uint8_t code) {
    if (code > last_pan_code) {
        return -1;
    }
    if (code <= centre_code) { // L15..L01 from 0 up, CNT 64
        // Rounded down: code 7 gives 448 / 15 = 29, and code 15 gives 64.
        return static_cast<std::int16_t>(code * 64 / centre_code);
    }
    // The factor 63 keeps the top in range: code 16 gives 68, code 30 gives 127.
    return static_cast<std::int16_t>(64 + (code - centre_code) * 63 / centre_code);
}

std::int16_t volume_value(std::uint8_t volume) {
    return volume <= most_volume ? std::int16_t{volume} : std::int16_t{-1};
}

// The bank goes before the program change, since a bank select takes effect only with the next
// one. A drum kit adds nothing.
void add_program(std::vector<SmfEvent>& events, std::uint32_t tick, std::uint8_t channel,
                 const MidiProgram& program) {
    if (program.drums) {
        return;
    }
    events.push_back(control_change(tick, channel, bank_select_msb, program.bank_msb));
    if (program.bank_lsb >= 0) {
        events.push_back(control_change(tick, channel, bank_select_lsb,
                                        static_cast<std::uint8_t>(program.bank_lsb)));
    }
    events.push_back(program_change(tick, channel, program.program));
}

const TrackControl* track_record(const BseqParams& params, std::int16_t slot) {
    if (slot < first_extra_track || slot >= first_extra_track + track_control_count) {
        return nullptr;
    }
    return &params.track_control[slot - first_extra_track];
}

// Wider than the stored word, so that -1 can't be mistaken for a program.
std::int32_t start_program(const BseqParams& params, std::int16_t slot) {
    if (slot == kbd_track) {
        return word_le(params.kbd1.program);
    }
    const TrackControl* record = track_record(params, slot);
    return record != nullptr ? std::int32_t{word_le(record->program)} : -1;
}

TrackSound start_track(std::vector<SmfEvent>& events, const BseqParams& params, std::int16_t slot,
                       std::uint8_t own_channel, const ProgramMap& map) {
    TrackSound sound{own_channel, false};
    const std::int32_t word = start_program(params, slot);
    if (word < 0) {
        return sound; // slots 3 to 7 have no program
    }
    const MidiProgram program = midi_program(map, static_cast<std::uint16_t>(word));
    sound.drums = program.drums;
    // Taken after the drums flag is set, so that the settings below reach the channel the notes
    // will use.
    const std::uint8_t channel = sound.channel();
    add_program(events, 0, channel, program);
    const TrackControl* record = track_record(params, slot);
    if (record == nullptr) {
        return sound; // KBD TRACK: the program alone
    }
    const std::int16_t volume = volume_value(record->volume);
    if (volume >= 0) {
        events.push_back(
            control_change(0, channel, volume_controller, static_cast<std::uint8_t>(volume)));
    }
    const std::int16_t pan = pan_value(record->pan);
    if (pan >= 0) {
        events.push_back(
            control_change(0, channel, pan_controller, static_cast<std::uint8_t>(pan)));
    }
    if (record->bendrange <= most_bend_range) { // RPN 0, the pitch-bend range
        // The parameter must be selected before data entry, which sets whichever one is current.
        events.push_back(control_change(0, channel, rpn_msb, 0));
        events.push_back(control_change(0, channel, rpn_lsb, 0));
        events.push_back(control_change(0, channel, data_entry, record->bendrange));
    }
    return sound;
}

void change_program(TrackSound& sound, std::vector<SmfEvent>& events, std::uint32_t tick,
                    std::uint16_t word, const ProgramMap& map) {
    const MidiProgram program = midi_program(map, word);
    sound.drums = program.drums;
    // The own channel is right even after a drum kit: only a program that isn't drums writes
    // anything here.
    add_program(events, tick, sound.own_channel, program);
}

} // namespace bsq
