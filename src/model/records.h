// The 195-byte parameter block of a BSEQ and the records inside it, as
// stored in the file: every field a byte or a pair of little-endian bytes.
// The few fields stored as bits are read by the functions below.
#pragma once

#include "model/layout.h"

#include <cstddef>
#include <cstdint>

namespace bsq {

struct KbdPart {
    std::uint8_t program[2];
    std::int8_t octave; // shown + 1
};
static_assert(sizeof(KbdPart) == 3);

struct TrackControl {
    std::uint8_t program[2];
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t send_levels; // high nibble C=, low nibble D=
    std::uint8_t track_status;
    std::uint8_t bendrange;
    std::int8_t transpose;
    std::uint8_t detune;
    std::uint8_t protect;
    std::uint8_t channel;
    std::uint8_t velocity_low;
    std::uint8_t velocity_high;
    std::uint8_t key_low;
    std::uint8_t key_high;
};
static_assert(sizeof(TrackControl) == 15);

constexpr std::int16_t track_control_count = 8;

struct BseqParams {
    char name[10]; // not NUL-terminated when all ten are used
    std::uint8_t arrangement[2];
    std::uint8_t style[2];
    std::uint8_t variation[2]; // signed, shown + 1
    std::uint8_t tempo;        // shown + 30
    std::uint8_t keyboard_assign;
    std::uint8_t chord_flags; // bits 0..4, see ChordSwitch
    KbdPart kbd1;
    KbdPart kbd2;
    std::uint8_t keyboard_track_on;
    std::uint8_t control_track_on;
    std::uint8_t chord_track_on;
    std::uint8_t auto_tempo; // shown + 30
    std::uint8_t beat;
    std::uint8_t splitpoint; // a note number, shown with octave offset +2
    std::int8_t transpose;
    std::uint8_t dynamic_velocity; // bit 0
    std::uint8_t not_interpreted_33[11];
    std::uint8_t next_bsq;
    std::uint8_t auto_start;
    TrackControl track_control[track_control_count];
    std::uint8_t not_interpreted_166[29];
};
static_assert(sizeof(BseqParams) == params_size);
static_assert(offsetof(BseqParams, kbd1) == 19 && offsetof(BseqParams, kbd2) == 22);
static_assert(offsetof(BseqParams, next_bsq) == 44);
static_assert(offsetof(BseqParams, track_control) == 46);

// The chord switches of `chord_flags`, by bit.
enum class ChordSwitch : std::uint8_t {
    scan_low = 0,
    scan_high = 1,
    bass_inversion = 2,
    hold = 3,
    latch = 4,
};

// A track control record's `track_status`: bits 1-0 route the track (0 OFF,
// 1 INT, 2 EXT, 3 BOTH), bit 2 mutes it whatever the route; bits 3 to 7 are
// not read. A track sounds unless it is muted or routed nowhere.
constexpr std::uint8_t track_status_route_bits = 0x03;
constexpr std::uint8_t track_status_mute_bit = 0x04;
constexpr bool track_status_is_mute(std::uint8_t status) {
    return (status & track_status_mute_bit) != 0;
}
constexpr bool track_status_silences(std::uint8_t status) {
    return track_status_is_mute(status) || (status & track_status_route_bits) == 0;
}

// A program word (of a keyboard part, a track control record, a PROGRAM
// event or a program setting): bits 6, 8 and 9 choose its bank; in the
// lettered banks A to D bits 3 to 5 are its group and bits 0 to 2 its sound,
// 64 programs a bank, and the drum kits Dr1..Dr8 are bits 0 to 2 of bank
// 0x200. Bits 7 and 10 to 15 play no part in its name.
enum class ProgramBank : std::uint8_t { a, b, c, d, drums, none };
constexpr std::uint16_t program_bank_bits = 0x340;
constexpr ProgramBank program_bank(std::uint16_t word) {
    switch (word & program_bank_bits) {
    case 0x000: return ProgramBank::a;
    case 0x040: return ProgramBank::b;
    case 0x100: return ProgramBank::c;
    case 0x140: return ProgramBank::d;
    case 0x200: return ProgramBank::drums;
    default: return ProgramBank::none; // 0x240, 0x300, 0x340
    }
}
// The bank bits of each bank, in ProgramBank's order; `none` as 0x240.
constexpr std::uint16_t program_bank_word[] = {0x000, 0x040, 0x100, 0x140, 0x200, 0x240};
constexpr std::uint16_t program_group(std::uint16_t word) {
    return static_cast<std::uint16_t>((word >> 3U) & 7U);
}
constexpr std::uint16_t program_sound(std::uint16_t word) {
    return static_cast<std::uint16_t>(word & 7U);
}

// Tempos, of the parameter block and of TEMPO events, are stored as the
// tempo in BPM less 30: 0..255 is 30..285 BPM.
constexpr std::int16_t tempo_offset = 30;
constexpr std::int16_t tempo_bpm(std::uint8_t stored) {
    return static_cast<std::int16_t>(stored + tempo_offset);
}

} // namespace bsq
