// Makes BSQ images in memory from readable parts: a header, ten parameter
// blocks set field by field, and the events of each track. The directory is
// made from the tracks' sizes in 16-byte paragraphs.
//
// The builder keeps its own byte offsets for every field, independent of the
// listing code's records, so that a fault in one shows against the other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bsqb {

using Bytes = std::vector<std::uint8_t>;
using Event = std::array<std::uint8_t, 4>;

// File regions.
constexpr std::size_t header_size = 16;
constexpr std::size_t params_start = 16;
constexpr std::size_t params_size = 195;
constexpr std::size_t directory_start = 1966;
constexpr std::size_t event_area_start = 2308;

// Byte offsets inside a parameter block.
namespace field {
constexpr std::size_t name = 0; // 10 characters
constexpr std::size_t arrangement = 10;
constexpr std::size_t style = 12;
constexpr std::size_t variation = 14;
constexpr std::size_t tempo = 16;
constexpr std::size_t keyboard_assign = 17;
constexpr std::size_t chord_flags = 18;
constexpr std::size_t kbd1 = 19; // program word, octave byte
constexpr std::size_t kbd2 = 22;
constexpr std::size_t keyboard_track_on = 25;
constexpr std::size_t control_track_on = 26;
constexpr std::size_t chord_track_on = 27;
constexpr std::size_t auto_tempo = 28;
constexpr std::size_t beat = 29;
constexpr std::size_t splitpoint = 30;
constexpr std::size_t transpose = 31;
constexpr std::size_t dynamic_velocity = 32;
constexpr std::size_t next_bsq = 44;
constexpr std::size_t auto_start = 45;
// Track control record i starts at 46 + 15 * i; offsets inside a record:
constexpr std::size_t track_control(int i) {
    return 46 + 15 * static_cast<std::size_t>(i);
}
constexpr std::size_t tc_program = 0;
constexpr std::size_t tc_volume = 2;
constexpr std::size_t tc_pan = 3;
constexpr std::size_t tc_send_levels = 4;
constexpr std::size_t tc_track_status = 5;
constexpr std::size_t tc_bendrange = 6;
constexpr std::size_t tc_transpose = 7;
constexpr std::size_t tc_detune = 8;
constexpr std::size_t tc_protect = 9;
constexpr std::size_t tc_channel = 10;
constexpr std::size_t tc_velocity_low = 11;
constexpr std::size_t tc_velocity_high = 12;
constexpr std::size_t tc_key_low = 13;
constexpr std::size_t tc_key_high = 14;
} // namespace field

// One parameter block, all zero until set.
struct Params {
    std::array<std::uint8_t, params_size> bytes{};

    Params& name(const std::string& text); // up to 10 characters, zero-filled
    Params& byte(std::size_t offset, std::uint8_t value);
    Params& word(std::size_t offset, std::uint16_t value); // little-endian
};

// Track indexes.
constexpr int kbd_track = 0;
constexpr int ctrl_track = 1;
constexpr int chord_track = 2;
constexpr int extra_track_1 = 8;
constexpr int tempo_track = 16;

struct Image {
    std::array<char, 4> magic{'K', 'O', 'R', 'G'};
    std::array<Params, 10> params{};
    // tracks[bseq][track index]: each track is padded to whole paragraphs
    // with zero bytes and laid out in directory order.
    std::array<std::array<std::vector<Event>, 17>, 10> tracks{};
    // E(0, 0): the paragraph number of the event area's start.
    std::uint16_t first_entry = 0x0100;
};

// The whole file.
Bytes build(const Image& image);

// Overwrites the directory word k (= bseq * 17 + track) of a built file.
void set_directory_word(Bytes& file, int k, std::uint16_t value);

// ---- events ----------------------------------------------------------------

Event raw(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);
// velocity 0..126 (bit 0 is not stored); length 0..511; time 0..511.
Event note(unsigned time, unsigned note_number, unsigned velocity, unsigned length);
// A class 0/1 event of the given selector (b1 >> 1).
Event general(unsigned selector, unsigned time, std::uint8_t b2, std::uint8_t b3);
Event bend(unsigned time, int value); // -8192..8191
Event aftertouch(unsigned time, std::uint16_t value);
Event program_change(unsigned time, std::uint16_t program);
Event controller(unsigned time, std::uint8_t number, std::uint8_t value);
Event tempo(unsigned bpm); // 30..285
Event bar(unsigned number_from_0, std::uint8_t beat_code);
Event end_track(std::uint16_t value = 0);
// Control-track event of kind 0..31.
Event control(unsigned kind, unsigned time, std::uint8_t value, std::uint8_t high = 0);
// Chord-track event: type 0..31, root and bass 0..15, tension bits.
Event chord(unsigned time, unsigned type, unsigned root, unsigned bass, std::uint8_t tensions);

// Writes a file; false on failure.
bool write_file(const std::string& path, const Bytes& bytes);

} // namespace bsqb
