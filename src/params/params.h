// The listings of a BSEQ's parameter block and the records inside it (the
// records themselves are in model/records.h).
#pragma once

#include "model/records.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

// The numbers the listing shows for the fields stored with an offset: the
// stored value widened to the signed 16 bits that "%d" prints, and the
// offset added after in 16-bit arithmetic (a variation word 0x7FFF shows
// -32768). Tempos are shown in BPM (tempo_bpm).
constexpr std::int16_t shown_variation(const BseqParams& params) {
    return static_cast<std::int16_t>(signed_word(params.variation) + 1);
}
constexpr std::int16_t shown_octave(const KbdPart& part) {
    return static_cast<std::int16_t>(std::int16_t{part.octave} + 1);
}

// The 43 lines of one parameter block, after its heading.
void list_bseq_params(Output& out, const BseqParams& params);

// "KBD1   Program: ..." (index 0) or "KBD2 ..." (index 1).
void list_kbd_part(Output& out, std::int16_t index, const KbdPart& part);

// The four lines of track control record `index` (0..7), headed TRACK index + 1.
void list_track_control(Output& out, std::int16_t index, const TrackControl& record);

} // namespace bsq
