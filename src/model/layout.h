// The fixed layout of a BSQ file: a 16-byte header, ten 195-byte parameter
// blocks, a directory of 171 16-bit words, then the event area, which holds
// the event streams of all tracks. All numbers are little-endian.
//
// The directory says where each track starts and which tracks hold events;
// the parameter blocks are in model/records.h, the events in model/event.h.
#pragma once

#include <cstdint>

namespace bsq {

constexpr std::int16_t bseq_count = 10;      // BSEQ 0..9
constexpr std::int16_t tracks_per_bseq = 17; // track index 0..16
constexpr std::int16_t tempo_track = 16;

constexpr std::uint32_t header_size = 16;
constexpr std::uint32_t params_start = header_size;
constexpr std::uint32_t params_size = 195;
constexpr std::uint32_t directory_size = 342; // 171 words; the last is never used
constexpr std::uint32_t directory_start = params_start + bseq_count * params_size;
constexpr std::uint32_t event_area_start = directory_start + directory_size;
static_assert(directory_start == 1966 && event_area_start == 2308);
constexpr std::int16_t directory_words = directory_size / 2;

// Directory entries count 16-byte paragraphs.
constexpr std::uint32_t paragraph_size = 16;

constexpr char magic[4] = {'K', 'O', 'R', 'G'};

struct BsqHeader {
    char magic[4];
    std::uint8_t not_examined[12];
};
static_assert(sizeof(BsqHeader) == header_size);

struct TrackDirectory {
    std::uint8_t words[directory_words][2];
};
static_assert(sizeof(TrackDirectory) == directory_size);

// The unsigned little-endian 16-bit word of two bytes.
constexpr std::uint16_t word_le(const std::uint8_t (&bytes)[2]) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8U);
}

// A byte read as a signed number, -128..127.
constexpr std::int16_t signed_byte(std::uint8_t value) {
    return static_cast<std::int16_t>(value < 0x80 ? value : value - 0x100);
}

// E(bseq, track): the directory word bseq * 17 + track.
constexpr std::uint16_t directory_entry(const TrackDirectory& directory, std::int16_t bseq,
                                        std::int16_t track) {
    return word_le(directory.words[bseq * tracks_per_bseq + track]);
}

// File offset of a track's first event: the event area's start plus the
// track's distance from E(0, 0) in paragraphs. The difference is taken as an
// unsigned 16-bit number, so an entry below E(0, 0) lies far beyond the event
// area rather than before it (up to 0x1008F4).
constexpr std::uint32_t track_start_offset(const TrackDirectory& directory, std::int16_t bseq,
                                           std::int16_t track) {
    const auto distance = static_cast<std::uint16_t>(directory_entry(directory, bseq, track) -
                                                     directory_entry(directory, 0, 0));
    return event_area_start + paragraph_size * distance;
}

// True when the track holds no events: its entry is not below the entry of
// the slot that follows it. BSEQ 9's tempo track has no following slot and
// is always empty.
bool track_is_empty(const TrackDirectory& directory, std::int16_t bseq, std::int16_t track);

// True when all 17 tracks of the BSEQ are empty or the number is not 0..9.
bool bseq_is_unused(const TrackDirectory& directory, std::int16_t bseq);

} // namespace bsq
