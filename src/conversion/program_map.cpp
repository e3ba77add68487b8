/*
 * Turns a musician's text map, or failing that the bits of a program word, into MIDI programs.
 * Reading splits each line into words, finds the index of its name, and stores the program and the
 * line number at that index. Lookup computes an index from the word's bits and takes the stored
 * program where a line number is set, so both directions must number the names alike. A line that
 * cannot be read is reported and skipped, and reading goes on with the next one.
 */
#include "conversion/program_map.h"

#include "model/records.h"
#include "names/names.h"
#include "output/quoted_word.h"

#include <utility>

namespace bsq {

namespace {

// A program word that has the name of index `index`: 64 names a lettered
// bank, then Dr1..Dr8, then ??1..??8.
std::uint16_t word_of_name(std::size_t index) {
    constexpr std::size_t lettered = 256;
    constexpr std::size_t kits = 8;
    if (index < lettered) {
        return static_cast<std::uint16_t>(program_bank_word[index / 64] | (index % 64));
    }
    const ProgramBank bank = index < lettered + kits ? ProgramBank::drums : ProgramBank::none;
    // Index 266 is past the kits: 266 - 256 = 10, and 10 % 8 = 2 gives the third name of the last
    // bank.
    return static_cast<std::uint16_t>(program_bank_word[static_cast<std::size_t>(bank)] |
                                      ((index - lettered) % kits));
}

// The index of the program name `word`; program_name_count when it is none.
std::size_t name_index_of(std::string_view word) {
    for (std::size_t i = 0; i < program_name_count; ++i) {
        if (program_name(word_of_name(i)).view() == word) {
            return i;
        }
    }
    return program_name_count;
}

// A decimal number of digits only: -1 for a word that is none; a number too
// long to be read is taken as 1000, past every range here.
int decimal(std::string_view word) {
    if (word.empty()) {
        return -1;
    }
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return -1;
        }
        // Stopping at 1000 keeps a long run of digits from overflowing the int, while the loop
        // still goes on to reject a later character that is no digit.
        value = value >= 1000 ? 1000 : value * 10 + (c - '0');
    }
    return value;
}

// The words of a line before its "#", split at blanks, tabs and carriage
// returns; those past `most` are only counted.
struct Words {
    static constexpr std::size_t most = 4;
    // Views into the text being read, so they hold only as long as it does.
    std::string_view word[most];
    std::size_t count = 0;
};

Words words_of(std::string_view line) {
    line = line.substr(0, line.find('#'));
    Words words;
    constexpr std::string_view blanks = " \t\r";
    std::size_t at = line.find_first_not_of(blanks);
    while (at != std::string_view::npos) {
        const std::size_t end = line.find_first_of(blanks, at);
        const std::string_view word = line.substr(at, end - at);
        if (words.count < Words::most) {
            words.word[words.count] = word;
        }
        // Counting past the array lets read_program report a fifth word that was not stored.
        ++words.count;
        at = end == std::string_view::npos ? end : line.find_first_not_of(blanks, end);
    }
    return words;
}

// What a line of words maps its name to; the reason when it cannot be read.
std::string read_program(const Words& words, MidiProgram& program) {
    // The caller skips lines without words, so the first one is there.
    const std::string_view name = words.word[0];
    if (words.count < 2) {
        return "no program for " + std::string(name);
    }
    const std::string_view what = words.word[1];
    if (what == "drums") {
        program.drums = true;
        return words.count > 2 ? "too many fields" : "";
    }
    // A word that is no number gives -1 and fails the same range test.
    const int number = decimal(what);
    if (number < 1 || number > 128) {
        return quoted_word(what) + " is neither drums nor a program 1 to 128";
    }
    program.program = static_cast<std::uint8_t>(number - 1);
    const char* const bank_names[] = {"bank MSB ", "bank LSB "};
    int bank[2] = {0, -1};
    // The bound on k keeps the index at 3 or less, inside the array, even when more words were
    // counted.
    for (std::size_t k = 0; k < 2 && 2 + k < words.count; ++k) {
        bank[k] = decimal(words.word[2 + k]);
        if (bank[k] < 0 || bank[k] > 127) {
            return bank_names[k] + quoted_word(words.word[2 + k]) + " is not 0 to 127";
        }
    }
    if (words.count > 4) {
        return "too many fields";
    }
    program.bank_msb = static_cast<std::uint8_t>(bank[0]);
    program.bank_lsb = static_cast<std::int16_t>(bank[1]);
    return "";
}

} // namespace

std::size_t program_name_index(std::uint16_t word) {
    const ProgramBank bank = program_bank(word);
    const auto first = static_cast<std::size_t>(bank) * 64;
    if (bank == ProgramBank::drums || bank == ProgramBank::none) {
        return 256 + (bank == ProgramBank::none ? 8U : 0U) + program_sound(word);
    }
    // Bank 1, group 2, sound 3 gives 64 + 16 + 3 = 83.
    return first + std::size_t{program_group(word)} * 8 + program_sound(word);
}

MidiProgram midi_program(const ProgramMap& map, std::uint16_t word) {
    const std::size_t index = program_name_index(word);
    if (map.line[index] != 0) {
        return map.program[index];
    }
    MidiProgram program;
    program.drums = program_bank(word) == ProgramBank::drums;
    // By the default rule 0x0145 gives program 0x45 (69) and bank MSB 1; the LSB stays -1.
    program.program = static_cast<std::uint8_t>(word & 0x7FU);
    program.bank_msb = static_cast<std::uint8_t>((word >> 8U) & 3U);
    return program;
}

std::vector<MapError> read_program_map(std::string_view text, ProgramMap& map) {
    std::vector<MapError> errors;
    read_program_map(text, map, [&errors](const MapError& e) { errors.push_back(e); });
    return errors;
}

void read_program_map(std::string_view text, ProgramMap& map,
                      const std::function<void(const MapError&)>& tell) {
    std::uint32_t number = 0;
    while (!text.empty()) {
        // Blank lines count too, so numbers match the text, and starting at 1 leaves 0 to mean not
        // mapped.
        ++number;
        const std::size_t end = text.find('\n');
        const Words words = words_of(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (words.count == 0) {
            continue;
        }
        const std::string_view name = words.word[0];
        const std::size_t index = name_index_of(name);
        if (index == program_name_count) {
            tell({number, quoted_word(name) + " is not a program name"});
            continue;
        }
        // The first valid line for a name wins; a rejected one stores nothing, so a later line may
        // still map that name.
        if (map.line[index] != 0) {
            tell({number, std::string(name) + " is mapped on line " +
                              std::to_string(map.line[index]) + " already"});
            continue;
        }
        // Filled apart from the map, because read_program can set fields before it finds a fault.
        MidiProgram program;
        std::string reason = read_program(words, program);
        if (!reason.empty()) {
            tell({number, std::move(reason)});
            continue;
        }
        map.program[index] = program;
        map.line[index] = number;
    }
}

} // namespace bsq
