#include "params/params.h"

#include "names/names.h"
#include "output/format.h"

namespace bsq {

namespace {

// Byte fields are widened to the signed 16 bits that "%d" prints: unsigned
// bytes zero-extended, signed bytes sign-extended; offsets are added after.
constexpr std::int16_t widen(std::uint8_t value) {
    return static_cast<std::int16_t>(value);
}
constexpr std::int16_t widen(std::int8_t value) {
    return static_cast<std::int16_t>(value);
}
constexpr std::int16_t plus(std::int16_t value, std::int16_t offset) {
    return static_cast<std::int16_t>(value + offset); // 16-bit wrap: 0x7FFF + 1 is -32768
}

} // namespace

void list_bseq_params(Output& out, const BseqParams& params) {
    const auto chords = [&params](ChordSwitch which) {
        return on_off_name(chord_switch(params, which));
    };

    put<"Arrangement %s  ">(out, program_name(word_le(params.arrangement)));
    put<"Style %s Variation %d\n">(out, program_name(word_le(params.style)),
                                   shown_variation(params));
    put<"Tempo %d  Keyboardassign %s\n">(out, tempo_bpm(params.tempo),
                                         keyboard_assign_name(params.keyboard_assign));
    put<"Chord scan low: %s  Chord scan high: %s Bass Inversion: %s\n">(
        out, chords(ChordSwitch::scan_low), chords(ChordSwitch::scan_high),
        chords(ChordSwitch::bass_inversion));
    put<"Chord hold: %s  Chord latch: %s\n">(out, chords(ChordSwitch::hold),
                                             chords(ChordSwitch::latch));
    list_kbd_part(out, 0, params.kbd1);
    list_kbd_part(out, 1, params.kbd2);
    // The track switches test the whole byte; dynamic velocity only bit 0.
    put<"TRACK STATUS  Keyboard:%s  Control:%s Chord:%s\n">(
        out, on_off_name(params.keyboard_track_on), on_off_name(params.control_track_on),
        on_off_name(params.chord_track_on));
    put<"AutoTempo:%d  Beat:%s Splitpoint:%s\n">(
        out, tempo_bpm(params.auto_tempo), beat_name(params.beat), note_name(params.splitpoint, 2));
    put<"Transpose:%d DynamicVelocity:%s\n">(out, widen(params.transpose),
                                             on_off_name(dynamic_velocity_on(params)));
    put<"Next BSQ: %d  AutoStart:%s\n">(out, widen(params.next_bsq),
                                        on_off_name(params.auto_start));
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        list_track_control(out, i, params.track_control[i]);
    }
    put<"EFFECT PARAMETERS (not visible)\n">(out);
}

void list_kbd_part(Output& out, std::int16_t index, const KbdPart& part) {
    put<"KBD%d   Program: %s  Octave: %d\n">(
        out, plus(index, 1), program_name(word_le(part.program)), shown_octave(part));
}

void list_track_control(Output& out, std::int16_t index, const TrackControl& record) {
    put<"TRACK %d CONTROL DATA\n">(out, plus(index, 1));
    put<"Program:%s  Volume:%d Pan:%s CD SendLevel:%s Track Status:%s\n">(
        out, program_name(word_le(record.program)), widen(record.volume), pan_name(record.pan),
        send_levels_text(record.send_levels), track_status_name(record.track_status));
    put<"Bendrange:%d Transpose:%d Detune:%d Protect:%s\n">(
        out, widen(record.bendrange), widen(record.transpose), widen(record.detune),
        on_off_name(record.protect));
    put<"Channel:%d Velocity:%d-%d Keys:%s-%s\n">(
        out, widen(record.channel), widen(record.velocity_low), widen(record.velocity_high),
        note_name(record.key_low, -1), note_name(record.key_high, -1));
}

} // namespace bsq
