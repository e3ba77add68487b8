// The programs of a BSEQ as a General MIDI player plays them: by the default
// rule, read from the program word's bits, or by a map from the listing's
// program names that a musician writes (bsq2mid -m MAP):
//
//   # keyboard name, then a General MIDI program 1..128 [bank MSB [bank LSB]], or "drums"
//   A11   1
//   B23   49  0  3
//   C11   drums
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bsq {

// A program as MIDI plays it: a drum kit, played on channel 10 with nothing
// written for it, or a program change with its bank select.
struct MidiProgram {
    bool drums = false;
    std::uint8_t program = 0;   // program change, 0..127
    std::uint8_t bank_msb = 0;  // controller 0
    std::int16_t bank_lsb = -1; // controller 32, 0..127; -1 for none
};

// The names a program word can have: A11..D88 (256), Dr1..Dr8, ??1..??8.
constexpr std::size_t program_name_count = 272;

// Which of them a program word has, 0..271, by the bits that name it.
std::size_t program_name_index(std::uint16_t word);

// The programs that a map gives, by name; a name that it does not hold
// follows the default rule.
struct ProgramMap {
    std::array<MidiProgram, program_name_count> program{};
    std::array<std::uint32_t, program_name_count> line{}; // where mapped; 0 where not
};

// The program word `word` as MIDI plays it: by `map`, or by the default rule:
// a drum kit when its bank bits (word AND 0x340) are 0x200 (Dr1..Dr8),
// otherwise bank select MSB (word >> 8) AND 3 and program change word AND
// 0x7F.
MidiProgram midi_program(const ProgramMap& map, std::uint16_t word);

// A line of a map that cannot be read, and why.
struct MapError {
    std::uint32_t line;
    std::string reason;
};

// Reads the text of a map into `map`, which holds nothing mapped at first:
// on each line a program name as the listing shows it, then "drums" or a
// program 1..128, a bank MSB 0..127 (0 when not given) and a bank LSB
// 0..127 (none when not given), separated by blanks or tabs; blank lines and
// everything from "#" on are left out. Yields every line that cannot be
// read, in line order; none when the whole map was read.
//
// A reason that quotes a word of the map shows it printable
// (output/quoted_word.h).
std::vector<MapError> read_program_map(std::string_view text, ProgramMap& map);

// The same, each line that cannot be read given to `tell` as it is met,
// so that no more than one is held.
void read_program_map(std::string_view text, ProgramMap& map,
                      const std::function<void(const MapError&)>& tell);

} // namespace bsq
