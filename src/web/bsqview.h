// The page's entry into the core (bsqview.html calls these from JavaScript):
// a file's bytes in, and texts out, each in memory that stays valid until the
// next call of the same function or the next bsqview_open().
#pragma once

#include <cstddef>

extern "C" {

// Opens `size` bytes as the file `name`: lists them, and reads them whole
// for the roll. Returns what bsqlist would exit with: 0 after a listing, 1
// when the bytes are not a BSQ file (the message is on standard error).
int bsqview_open(const unsigned char* bytes, std::size_t size, const char* name);

// The listing, as bsqlist writes it: bsqview_listing_size() bytes, not
// NUL-terminated (a name may hold NUL bytes).
const char* bsqview_listing();
std::size_t bsqview_listing_size();

// The ten BSEQs as JSON: [{"number": N, "name": NAME, "used": BOOL}, ...].
const char* bsqview_bseqs();

// BSEQ n as bsq2mid places it, as JSON, or "null" when it is not used:
//   {"end": TICK, "bars": [the start tick of each bar up to the end],
//    "tracks": [{"slot", "name", "channel"}],
//    "notes": [[slot, channel, pitch, velocity, start, end, offset], ...],
//    "marks": [{"kind", "tick", "value", "text", "offset"}, ...]}
// Channels count from 1, as a sequencer shows them.
const char* bsqview_bseq(int n);

// The page's facts from the core: the ticks to a quarter of every BSEQ's
// clock (the MIDI files' division), and the slot of the CHORDS track among
// a roll's "slot" numbers.
int bsqview_division();
int bsqview_chords_slot();
}
