// The CHORDS track: the notes of each chord of the chord track, from its
// tick to the next chord's, on a channel of its own.
#pragma once

#include "conversion/conversion.h"

#include <cstdint>
#include <vector>

namespace bsq {

constexpr std::uint8_t chords_channel = 15;

// A chord of the chord track, where it stands.
struct ChordAt {
    std::uint32_t tick;
    std::uint32_t bar_end;
    std::uint64_t offset; // the file offset of its event
    std::uint8_t type;
    std::uint8_t root;
    std::uint8_t bass;
    std::uint8_t tensions;
};

// Adds CHORDS to the conversion's tracks: each chord from its tick to the
// next chord's, the last to the end of its bar; nothing when no chord
// sounds. `chords` are those of the chord track in file order; they are put
// in tick order.
void add_chords_track(Conversion& c, std::vector<ChordAt>& chords, Keep keep);

} // namespace bsq
