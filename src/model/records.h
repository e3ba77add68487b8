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

// Tempos, of the parameter block and of TEMPO events, are stored as the
// tempo in BPM less 30: 0..255 is 30..285 BPM.
constexpr std::int16_t tempo_offset = 30;
constexpr std::int16_t tempo_bpm(std::uint8_t stored) {
    return static_cast<std::int16_t>(stored + tempo_offset);
}

} // namespace bsq
