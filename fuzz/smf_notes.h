// A check of the MIDI files that bsq2mid writes, for the fuzz targets: no
// track chunk has a note-on of a pitch that already sounds on that channel
// in the chunk, so that no synthesizer ends two notes at one note-off.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsqfuzz {

// True when no track chunk of `smf`, a file whose chunks and events are
// well formed (no running status), has a note-on (velocity above 0) of a
// pitch that sounds on its channel: after a note-on of it in the chunk, and
// before its note-off (or note-on of velocity 0).
inline bool smf_sounds_no_note_twice(const std::vector<std::uint8_t>& smf) {
    constexpr std::size_t header_size = 14;
    constexpr std::size_t chunk_head = 8;
    std::size_t at = header_size;
    while (at + chunk_head <= smf.size()) {
        const std::size_t length = static_cast<std::size_t>(smf[at + 4]) << 24U |
                                   static_cast<std::size_t>(smf[at + 5]) << 16U |
                                   static_cast<std::size_t>(smf[at + 6]) << 8U | smf[at + 7];
        const std::size_t end = at + chunk_head + length;
        if (end > smf.size()) {
            return false;
        }
        at += chunk_head;
        std::array<bool, std::size_t{16} * 128> sounding{}; // by channel and pitch, in this chunk
        while (at < end) {
            while (at < end && (smf[at] & 0x80U) != 0) { // the delta time
                ++at;
            }
            if (at + 2 > end) {
                return false;
            }
            const std::uint8_t status = smf[at + 1];
            at += 2;
            if (status == 0xFF) { // a meta event: its type, then its length
                std::size_t size = 0;
                ++at;
                while (at < end && (smf[at] & 0x80U) != 0) {
                    size = size << 7U | (smf[at++] & 0x7FU);
                }
                if (at >= end) {
                    return false;
                }
                at += 1 + (size << 7U | smf[at]);
                continue;
            }
            const unsigned kind = status & 0xF0U;
            const std::size_t data = kind == 0xC0U || kind == 0xD0U ? 1 : 2;
            if (at + data > end) {
                return false;
            }
            if (kind == 0x80U || kind == 0x90U) {
                bool& note = sounding[(status & 0x0FU) * 128U + (smf[at] & 0x7FU)];
                const bool on = kind == 0x90U && smf[at + 1] > 0;
                if (on && note) {
                    return false;
                }
                note = on;
            }
            at += data;
        }
    }
    return true;
}

} // namespace bsqfuzz
