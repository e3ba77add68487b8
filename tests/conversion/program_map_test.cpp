// The program map of bsq2mid -m: what each line maps, and why a line that
// cannot be read is refused.
#include "conversion/program_map.h"
#include "names/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program that the map of `text` gives the program word `word`.
bsq::MidiProgram mapped(const std::string& text, std::uint16_t word) {
    bsq::ProgramMap map;
    EXPECT_TRUE(bsq::read_program_map(text, map).empty()) << text;
    return bsq::midi_program(map, word);
}

// A program as "drums" or "PROGRAM MSB LSB", LSB -1 for none.
std::string shown(const bsq::MidiProgram& p) {
    return p.drums ? "drums"
                   : std::to_string(p.program) + " " + std::to_string(p.bank_msb) + " " +
                         std::to_string(p.bank_lsb);
}

TEST(ProgramMap, TheDefaultRuleReadsTheWordsBits) {
    const bsq::ProgramMap none;
    struct Case {
        std::uint16_t word;
        const char* program;
    };
    const Case cases[] = {
        {0x0000, "0 0 -1"}, {0x0041, "65 0 -1"}, {0x0152, "82 1 -1"}, {0x03FF, "127 3 -1"},
        {0x0200, "drums"},  {0x023F, "drums"},   {0xFE07, "drums"},   {0x0240, "64 2 -1"},
        {0x0300, "0 3 -1"}, {0x0080, "0 0 -1"},  {0x8001, "1 0 -1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(bsq::midi_program(none, c.word)), c.program) << std::hex << c.word;
    }
}

TEST(ProgramMap, GoodLinesMapTheirNameWhereverItStands) {
    struct Case {
        const char* text;
        std::uint16_t word;  // a program word of the name
        const char* program; // as the map gives it
    };
    const Case cases[] = {
        {"A11 1\n", 0x0000, "0 0 -1"},
        {"A11 1\n", 0x0080, "0 0 -1"}, // bit 7 plays no part in the name
        {"A11 1\n", 0x0001, "1 0 -1"}, // A12: not in the map
        {"B23 49 0 3\n", 0x004A, "48 0 3"},
        {"D88 128 127 127", 0x017F, "127 127 127"}, // no line end
        {"C11 drums\n", 0x0100, "drums"},
        {"Dr1 33 5\n", 0x0200, "32 5 -1"}, // a drum kit's name as a melodic program
        {"Dr1 33 5\n", 0x0238, "32 5 -1"}, // bits 3 to 5 play no part in Dr names
        {"Dr1 33 5\n", 0x0201, "drums"},   // Dr2: the default rule
        {"??3 drums\n", 0x0342, "drums"},  // the names of no bank too
        {"??3 drums\n", 0x0242, "drums"},
        {"\t A11\t  007  000 # seven, bank 0\r\n", 0x0000, "6 0 -1"},
        {"# a comment\n\n   \nA11 2#no blank before it\n", 0x0000, "1 0 -1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(mapped(c.text, c.word)), c.program) << c.text;
    }
}

TEST(ProgramMap, EachBadLineIsToldWithItsReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"A19 1", "A19 is not a program name"},
        {"a11 1", "a11 is not a program name"},
        {"Dr9 drums", "Dr9 is not a program name"},
        {"A11", "no program for A11"},
        {"A11 # 1", "no program for A11"},
        {"A11 Drums", "Drums is neither drums nor a program 1 to 128"},
        {"A11 0", "0 is neither drums nor a program 1 to 128"},
        {"A11 129", "129 is neither drums nor a program 1 to 128"},
        {"A11 +5", "+5 is neither drums nor a program 1 to 128"},
        {"A11 99999999999999999999",
         "99999999999999999999 is neither drums nor a program 1 to 128"},
        {"A11 1 128", "bank MSB 128 is not 0 to 127"},
        {"A11 1 -1", "bank MSB -1 is not 0 to 127"},
        {"A11 1 0 x", "bank LSB x is not 0 to 127"},
        {"A11 1 2 3 4", "too many fields"},
        {"A11 drums 1", "too many fields"},
    };
    for (const Case& c : cases) {
        bsq::ProgramMap map;
        // The bad line third, between good ones: its number is told, and the
        // lines around it are read all the same.
        const std::string text = "B11 1\n\n" + std::string(c.line) + "\nB12 drums\n";
        const std::vector<bsq::MapError> errors = bsq::read_program_map(text, map);
        ASSERT_EQ(errors.size(), 1U) << c.line;
        EXPECT_EQ(errors[0].line, 3U) << c.line;
        EXPECT_EQ(errors[0].reason, c.reason) << c.line;
        EXPECT_EQ(map.line[bsq::program_name_index(0x0040)], 1U) << c.line;
        EXPECT_EQ(map.line[bsq::program_name_index(0x0041)], 4U) << c.line;
        EXPECT_EQ(map.line[bsq::program_name_index(0x0000)], 0U) << c.line; // A11 not mapped
    }
}

TEST(ProgramMap, AReasonQuotesTheMapsBytesPrintableAndCutsALongWord) {
    using namespace std::string_literals;
    const std::string word32(32, 'w');
    struct Case {
        std::string line;
        const char* reason;
    };
    const Case cases[] = {
        {"A11\0 1"s, "A11\\x00 is not a program name"},
        {"A11 \x1b[31m"s, "\\x1b[31m is neither drums nor a program 1 to 128"},
        {"A11 1 \xc3"s, "bank MSB \\xc3 is not 0 to 127"},
        {"A11 1 0 \x7f\x1f~"s, "bank LSB \\x7f\\x1f~ is not 0 to 127"},
        {"A\\x00 1"s, "A\\\\x00 is not a program name"}, // a backslash, not an escape
        {word32 + " 1", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww is not a program name"},
        {word32 + "x 1", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww... is not a program name"},
        {"A11 " + std::string(100'000, '7'),
         "77777777777777777777777777777777... is neither drums nor a program 1 to 128"},
        // The cut counts the word's bytes, not those of their escapes.
        {"A11 " + std::string(40, '\0'), ""},
    };
    for (const Case& c : cases) {
        std::string expected = c.reason;
        if (expected.empty()) {
            for (int i = 0; i < 32; ++i) {
                expected += "\\x00";
            }
            expected += "... is neither drums nor a program 1 to 128";
        }
        bsq::ProgramMap map;
        const std::vector<bsq::MapError> errors = bsq::read_program_map(c.line + "\n", map);
        ASSERT_EQ(errors.size(), 1U) << c.line.substr(0, 40);
        EXPECT_EQ(errors[0].reason, expected) << c.line.substr(0, 40);
    }
}

TEST(ProgramMap, ANameTwiceIsToldAndTheFirstStands) {
    bsq::ProgramMap map;
    const std::vector<bsq::MapError> errors =
        bsq::read_program_map("A11 5\nDr1 drums\nA11 6\nA11 7\n", map);
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_EQ(errors[0].line, 3U);
    EXPECT_EQ(errors[0].reason, "A11 is mapped on line 1 already");
    EXPECT_EQ(errors[1].line, 4U);
    EXPECT_EQ(shown(bsq::midi_program(map, 0x0000)), "4 0 -1");
}

TEST(ProgramMap, EveryWordHasTheIndexOfItsName) {
    // Two words have one index exactly when the listing names them alike.
    std::vector<std::string> name_of(bsq::program_name_count);
    for (unsigned word = 0; word < 0x10000; ++word) {
        const std::size_t index = bsq::program_name_index(static_cast<std::uint16_t>(word));
        ASSERT_LT(index, bsq::program_name_count);
        const std::string name(bsq::program_name(static_cast<std::uint16_t>(word)).view());
        if (name_of[index].empty()) {
            name_of[index] = name;
        }
        ASSERT_EQ(name_of[index], name) << std::hex << word;
    }
    for (std::size_t i = 0; i < name_of.size(); ++i) {
        EXPECT_FALSE(name_of[i].empty()) << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(name_of[i], name_of[j]) << i << " " << j;
        }
    }
}

} // namespace
