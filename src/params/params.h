// The listings of a BSEQ's parameter block and the records inside it (the
// records themselves are in model/records.h, their fields in fields/fields.h).
#pragma once

#include "model/records.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

// The 43 lines of one parameter block, after its heading.
void list_bseq_params(Output& out, const BseqParams& params);

// "KBD1   Program: ..." (index 0) or "KBD2 ..." (index 1).
void list_kbd_part(Output& out, std::int16_t index, const KbdPart& part);

// The four lines of track control record `index` (0..7), headed TRACK index + 1.
void list_track_control(Output& out, std::int16_t index, const TrackControl& record);

} // namespace bsq
