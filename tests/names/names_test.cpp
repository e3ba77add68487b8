// The value formatters, case by case against the instrument's names.
#include "names/names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace bsq;

// A formatter's result of either kind, as a string.
std::string text(const char* t) {
    return t;
}
// Every formatter result that comes back as a Text passes through here, so each comparison below
// also checks that the stored length agrees with the terminating NUL. The check does not stop the
// test, and the text is still returned and compared.
template <std::size_t Size> std::string text(const Text<Size>& t) {
    EXPECT_EQ(t.length, std::strlen(t.c_str())) << "the length is the text's";
    return std::string(t.view());
}

// The remainder of division by 12 picks the name, and as in German naming 11 is H, not B. C++
// keeps the dividend's sign in the remainder, so -12 gives 0 and "C", while -1 and -11 stay
// negative and give "?". At the ends of the range, 32767 = 2730 * 12 + 7 gives "G" and -32768
// leaves -8, hence "?".
TEST(PitchNames, PitchClassesInGermanNamingWithSharps) {
    const char* expected[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H"};
    for (std::int16_t i = 0; i < 12; ++i) {
        EXPECT_EQ(text(pitch_class_name(i)), expected[i]) << i;
    }
    struct Case {
        std::int16_t value;
        const char* text;
    };
    for (const Case& c : {Case{12, "C"},
                          {24, "C"},
                          {-12, "C"},
                          {23, "H"},
                          {15, "D#"},
                          {-1, "?"},
                          {-11, "?"},
                          {32767, "G"},
                          {-32768, "?"}}) {
        EXPECT_EQ(text(pitch_class_name(c.value)), c.text) << c.value;
    }
}

// The number after the pitch class is value / 12 + offset: 60 with offset -1 gives 5 - 1, so "C4".
// The division truncates toward zero, so -1 gives 0 - 1 and "?-1", while -13 gives -1 - 1 and
// "?-2". A negative value loses only its pitch letter; its number is still printed.
TEST(PitchNames, NoteNames) {
    struct Case {
        std::int16_t value;
        std::int16_t offset;
        const char* text;
    };
    for (const Case& c : {Case{0, -1, "C-1"},
                          {1, -1, "C#-1"},
                          {59, -1, "H3"},
                          {60, -1, "C4"},
                          {69, -1, "A4"},
                          {127, -1, "G9"},
                          {255, -1, "D#20"},
                          {0, 2, "C2"},
                          {36, 2, "C5"},
                          {127, 2, "G12"},
                          {-1, -1, "?-1"},
                          {-13, -1, "?-2"},
                          {32766, 0, "F#2730"},
                          {-32768, -1, "?-2731"}}) {
        EXPECT_EQ(text(note_name(c.value, c.offset)), c.text) << c.value << " " << c.offset;
    }
}

// A beat has 96 ticks: 255 = 2 * 96 + 63 is position 3.63 and duration 2.63. Two values stand for
// a tie instead of a time: 510 in both forms, but 254 only as a duration, since as a position it
// is an ordinary 3.62. The neighbours 255, 509 and 511 pin that these are exact matches and not
// ranges.
TEST(TimeNames, PositionsCountBeatsFromOneAndDurationsFromZero) {
    struct Case {
        std::uint16_t value;
        const char* position;
        const char* duration;
    };
    for (const Case& c : {Case{0, "1.00", "0.00"},
                          {48, "1.48", "0.48"},
                          {95, "1.95", "0.95"},
                          {96, "2.00", "1.00"},
                          {254, "3.62", "TIE"},
                          {255, "3.63", "2.63"},
                          {384, "5.00", "4.00"},
                          {509, "6.29", "5.29"},
                          {510, "TIE", "TIE"},
                          {511, "6.31", "5.31"},
                          {65535, "683.63", "682.63"}}) {
        EXPECT_EQ(text(position_text(c.value)), c.position) << c.value;
        EXPECT_EQ(text(duration_text(c.value)), c.duration) << c.value;
        // The flag of beat_tick_text chooses the form: true counts beats from one as position_text
        // does, false from zero as duration_text does. Both must agree at the tie values too.
        EXPECT_EQ(text(beat_tick_text(c.value, true)), c.position);
        EXPECT_EQ(text(beat_tick_text(c.value, false)), c.duration);
    }
}

// The column functions must give what printf padding of the plain names gives. Times are set to
// the right in five places, so 0 becomes " 1.00" and 510 becomes "  TIE".
TEST(TimeNames, TheEventLinesColumnsAreTheNamesPadded) {
    for (std::uint16_t time = 0; time < 512; ++time) {
        char padded[16];
        std::snprintf(padded, sizeof padded, "%5s", position_text(time).c_str());
        EXPECT_EQ(text(position_column(time).text), padded) << time;
    }
    // The counter is wider than the key it is cast to: a std::uint8_t counter would wrap from 255
    // to 0 and the loop would not end.
    for (unsigned note = 0; note < 256; ++note) {
        char padded[16];
        const auto key = static_cast<std::uint8_t>(note);
        // Notes are set to the left in at least three places: "C4" gains one blank, while a
        // four-character name such as "C#-1" or "D#20" is kept whole rather than cut.
        std::snprintf(padded, sizeof padded, "%-3s", note_name(key, -1).c_str());
        EXPECT_EQ(text(note_column(key).text), padded) << note;
    }
}

TEST(SoundNames, ProgramsByBankBits) {
    struct Case {
        std::uint16_t number;
        const char* text;
    };
    for (const Case& c : {Case{0, "A11"},
                          {63, "A88"},
                          {64, "B11"},
                          {127, "B88"},
                          {128, "A11"},
                          {192, "B11"},
                          {256, "C11"},
                          {261, "C16"},
                          {320, "D11"},
                          {383, "D88"},
                          {511, "D88"},
                          {512, "Dr1"},
                          {519, "Dr8"},
                          {527, "Dr8"},
                          {1024, "A11"},
                          {0x8001, "A12"},
                          {0x240, "??1"},
                          {0x300, "??1"},
                          {0x347, "??8"}}) {
        EXPECT_EQ(text(program_name(c.number)), c.text) << c.number;
    }
}

// All four results are made before the first is read. Checking each one right after its call would
// not show a later call overwriting an earlier text. 0x02C is 44 = 5 * 8 + 4, hence "A65".
TEST(SoundNames, ResultsStandSideBySide) {
    // Each result keeps its own text: an unnamed bank takes nothing of the
    // name made before it.
    const ShortText a65 = program_name(0x02C);
    const ShortText unnamed = program_name(0x240);
    const ShortText drums = program_name(512);
    const ShortText last = program_name(0x347);
    EXPECT_EQ(text(a65), "A65");
    EXPECT_EQ(text(unnamed), "??1");
    EXPECT_EQ(text(drums), "Dr1");
    EXPECT_EQ(text(last), "??8");
}

// The numbers below 48 are split into groups of eight, with both digits counted from one: 47 = 5 *
// 8 + 7 is "P68". Then come four U names and four C names, and from 56 on there is only the
// fallback.
TEST(SoundNames, Styles) {
    struct Case {
        std::uint8_t number;
        const char* text;
    };
    for (const Case& c : {Case{0, "P11"},
                          {7, "P18"},
                          {8, "P21"},
                          {47, "P68"},
                          {48, "U1"},
                          {51, "U4"},
                          {52, "C1"},
                          {55, "C4"},
                          {56, "style??"},
                          {255, "style??"}}) {
        EXPECT_EQ(text(style_name(c.number)), c.text) << int{c.number};
    }
}

// The named style is read only after the unnamed one has been made, so a fallback that wrote over
// the earlier text would show.
TEST(SoundNames, AStyleNameStaysAsItWasAfterAnUnnamedOne) {
    const ShortText p21 = style_name(8);
    const ShortText unnamed = style_name(56);
    EXPECT_EQ(text(p21), "P21");
    EXPECT_EQ(text(unnamed), "style??");
}

// The first character is '1' plus number / 8, with no stop at '9', so it runs on through ASCII: 72
// gives 9 and ':', 100 gives 12 and '=', 128 gives 16 and 'A'. The second is the remainder plus
// one, so 100 ends in 5. Each of the 256 numbers thus has a text and no fallback is needed.
TEST(SoundNames, Arrangements) {
    struct Case {
        std::uint8_t number;
        const char* text;
    };
    for (const Case& c : {Case{0, "11"},
                          {7, "18"},
                          {8, "21"},
                          {63, "88"},
                          {64, "91"},
                          {72, ":1"},
                          {100, "=5"},
                          {127, "@8"},
                          {128, "A1"},
                          {255, "P8"}}) {
        EXPECT_EQ(text(arrangement_name(c.number)), c.text) << int{c.number};
    }
}

// Each table has its own fallback text, so the expected strings differ. The first index past each
// table is tried, where an off-by-one bound would read beyond its end.
TEST(SoundNames, TableNamesAndTheirFallbacks) {
    const char* elements[] = {"Var1",   "Var2",    "Var3",    "Var4",  "Intro1",
                              "Intro2", "Ending1", "Ending2", "Fill1", "Fill2"};
    for (std::uint16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(text(style_element_name(i)), elements[i]);
    }
    EXPECT_EQ(text(style_element_name(10)), "styelement???");
    EXPECT_EQ(text(style_element_name(0xFFFF)), "styelement???");
    EXPECT_EQ(text(keyboard_assign_name(0)), "SINGLE");
    EXPECT_EQ(text(keyboard_assign_name(1)), "LAYER");
    EXPECT_EQ(text(keyboard_assign_name(2)), "SPLIT");
    EXPECT_EQ(text(keyboard_assign_name(3)), "M. DRUMS");
    EXPECT_EQ(text(keyboard_assign_name(4)), "???");
    EXPECT_EQ(text(chord_scan_name(0)), "OFF");
    EXPECT_EQ(text(chord_scan_name(1)), "LOWER");
    EXPECT_EQ(text(chord_scan_name(2)), "UPPER");
    EXPECT_EQ(text(chord_scan_name(3)), "FULL");
    EXPECT_EQ(text(chord_scan_name(4)), "scan???");
}

// Any value but zero is on, and "ON " carries a blank that makes it as wide as "OFF". In the track
// status, bit 2 mutes whatever bits 0 and 1 say, and higher bits are ignored: 11 is 8 + 3, so
// "BOTH", and 0xF9 ends in 001, so "INT".
TEST(SettingNames, SwitchesAndTrackStatus) {
    EXPECT_EQ(text(on_off_name(0)), "OFF");
    EXPECT_EQ(text(on_off_name(1)), "ON ");
    EXPECT_EQ(text(on_off_name(255)), "ON ");
    struct Case {
        std::uint16_t bits;
        const char* text;
    };
    for (const Case& c : {Case{0, "OFF"},
                          {1, "INT"},
                          {2, "EXT"},
                          {3, "BOTH"},
                          {4, "MUTE"},
                          {5, "MUTE"},
                          {6, "MUTE"},
                          {7, "MUTE"},
                          {8, "OFF"},
                          {11, "BOTH"},
                          {12, "MUTE"},
                          {0xF9, "INT"}}) {
        EXPECT_EQ(text(track_status_name(c.bits)), c.text) << c.bits;
    }
}

// The number is the distance from the centre at 15: 14 is "L01" and 29 is "R14". The scale ends at
// 30; 31 and 255 are names of their own, and the values tried between them fall back.
TEST(SettingNames, Pans) {
    struct Case {
        std::uint16_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "L15"},
                          {1, "L14"},
                          {14, "L01"},
                          {15, "CNT"},
                          {16, "R01"},
                          {29, "R14"},
                          {30, "R15"},
                          {31, "PRG"},
                          {32, "???"},
                          {114, "???"},
                          {115, "???"},
                          {254, "???"},
                          {255, "OFF"}}) {
        EXPECT_EQ(text(pan_name(c.value)), c.text) << c.value;
    }
}

// The high nibble is C and the low one D, each printed as '0' plus its value. Ten therefore gives
// ':' and fifteen gives '?', which is here a level and not a mark for an unknown value.
TEST(SettingNames, SendLevelsUseTheCharactersAfterNine) {
    struct Case {
        std::uint16_t value;
        const char* text;
    };
    for (const Case& c : {Case{0x35, "C=3  D=5"},
                          {0x90, "C=9  D=0"},
                          {0xA0, "C=:  D=0"},
                          {0xFF, "C=?  D=?"},
                          {0x00, "C=0  D=0"},
                          {0x0F, "C=0  D=?"},
                          {0xF0, "C=?  D=0"},
                          {0xBC, "C=;  D=<"},
                          {0xDE, "C==  D=>"}}) {
        EXPECT_EQ(text(send_levels_text(c.value)), c.text) << c.value;
    }
}

// The high nibble chooses the lower figure, 1 for 4, 2 for 8 and 3 for 16, and the low nibble plus
// one is the upper figure: 37 = 2 * 16 + 5 is "6/8". Quarters end at 9, so 25 to 31 have no name,
// while eighths and sixteenths use all sixteen codes.
TEST(SettingNames, TimeSignatures) {
    struct Case {
        std::uint16_t code;
        const char* text;
    };
    for (const Case& c : {Case{0, "?/?"},
                          {15, "?/?"},
                          {16, "1/4"},
                          {19, "4/4"},
                          {24, "9/4"},
                          {25, "?/?"},
                          {31, "?/?"},
                          {32, "1/8"},
                          {37, "6/8"},
                          {47, "16/8"},
                          {48, "1/16"},
                          {63, "16/16"},
                          {64, "?/?"},
                          {255, "?/?"}}) {
        EXPECT_EQ(text(beat_name(c.code)), c.text) << c.code;
    }
    EXPECT_EQ(text(beat_name(19)), "4/4");
    EXPECT_EQ(text(beat_name(0)), "?/?");
}

TEST(ChordNames, ChordTypes) {
    const char* types[] = {"-",      "Maj",   "6",   "M7",    "M7b5", "sus4", "sus2",
                           "M7sus4", "m",     "m6",  "m7",    "m7b5", "mM7",  "7",
                           "7b5",    "7sus4", "dim", "dimM7", "aug",  "aug7", "augM7"};
    for (std::uint16_t t = 0; t < 21; ++t) {
        EXPECT_EQ(text(chord_type_name(t)), types[t]) << t;
    }
    // The first number past the table, the largest that five bits hold, and the largest that the
    // parameter holds.
    for (std::uint16_t t : {std::uint16_t{21}, std::uint16_t{31}, std::uint16_t{0xFFFF}}) {
        EXPECT_EQ(text(chord_type_name(t)), "Chord???");
    }
}

// Bits 0 to 6 each add one tension and its blank, lowest bit first: 0x0A has bits 1 and 3, so "9
// 11 ". Bit 7 adds nothing, so 0x80 is empty and 0xFF equals 0x7F. The blank after the last
// tension stays.
TEST(ChordNames, TensionsInBitOrderEachWithItsBlank) {
    EXPECT_EQ(text(tension_text(0x00)), "");
    EXPECT_EQ(text(tension_text(0x80)), "");
    EXPECT_EQ(text(tension_text(0x02)), "9 ");
    EXPECT_EQ(text(tension_text(0x0A)), "9 11 ");
    EXPECT_EQ(text(tension_text(0x7F)), "b9 9 #9 11 #11 b13 13 ");
    EXPECT_EQ(text(tension_text(0xFF)), "b9 9 #9 11 #11 b13 13 ");
}

// The arguments are type, tensions, bass and root, so the bass comes before the root although the
// text shows the root first. Another blank precedes the slash, which makes two after a type
// without tensions, as in "C Maj  /G".
TEST(ChordNames, RootTypeTensionsAndBass) {
    EXPECT_EQ(text(chord_name(1, 0x00, 7, 0)), "C Maj  /G");
    EXPECT_EQ(text(chord_name(13, 0x02, 3, 9)), "A 7 9  /D#");
    EXPECT_EQ(text(chord_name(10, 0x0A, 6, 6)), "F# m7 9 11  /F#");
    EXPECT_EQ(text(chord_name(8, 0x00, 13, 12)), "C m  /C#"); // nibbles 12..15 modulo 12
    EXPECT_EQ(text(chord_name(8, 0x00, 15, 14)), "D m  /D#");
    // The longest parts at once: a two-character root and a blank (3), the type fallback and a
    // blank (9), all seven tensions with their blanks (22), and a blank, slash and bass (4) make
    // 38 characters. The text must arrive uncut.
    const std::string longest = text(chord_name(31, 0xFF, 15, 3));
    EXPECT_EQ(longest, "D# Chord??? b9 9 #9 11 #11 b13 13  /D#");
    EXPECT_EQ(longest.size(), 38U);
}

} // namespace
