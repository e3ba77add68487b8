// The checks of the Standard MIDI Files that the fuzz target of bsq2mid
// makes. They read the converter's output, not the fuzzer's input, so they
// are built without comparison tracing (fuzz/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <vector>

namespace bsqfuzz {

// True when `smf` is a header chunk of format 1 and the whole track chunks
// it counts, and nothing more; each chunk a run of events, each with a
// delta time of at most four bytes and a status byte (running status and
// system exclusive are not written), that ends with its end of track.
bool smf_parses(const std::vector<std::uint8_t>& smf);

// The checks of the events of a file that parses; true when every one
// holds:
// - the data bytes of every channel message are below 0x80.
bool smf_events_hold(const std::vector<std::uint8_t>& smf);

} // namespace bsqfuzz
