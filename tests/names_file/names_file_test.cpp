// The names file: the piece that each good line names, the reason that each
// bad line is refused for, the lines checked against the lines before them,
// and the file that the loader refuses.
#include "names_file/names_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef BSQLIST_SOURCE_DIR
#error "BSQLIST_SOURCE_DIR names the source tree"
#endif

namespace {

namespace fs = std::filesystem;

// A piece as "REGION OFFSET+SIZE[.FIRST-LAST] NAME V=TEXT... @LINE".
std::string shown(const bsq::NamedPiece& p) {
    // Indexed by the region's numeric value, so the order here must follow that of the
    // enumerators.
    const char* regions[] = {"header", "params", "control"};
    std::string text = regions[static_cast<int>(p.region)];
    text += " " + std::to_string(p.offset) + "+" + std::to_string(p.size);
    // A negative first bit marks a piece of whole bytes, for which no bit range is shown.
    if (p.first_bit >= 0) {
        text += "." + std::to_string(p.first_bit) + "-" + std::to_string(p.last_bit);
    }
    text += " " + p.name;
    for (const bsq::ValueName& v : p.values) {
        text += " " + std::to_string(v.value) + "=" + v.text;
    }
    return text + " @" + std::to_string(p.line);
}

// The errors of a text, each "LINE: REASON".
std::vector<std::string> errors_of(const std::string& text, bsq::NamesFile& names) {
    std::vector<std::string> shown_errors;
    // The errors keep the reader's order, which the tests compare as well. `names` is handed
    // through, so that a caller can look at the pieces left after a refusal.
    for (const bsq::NamesError& e : bsq::read_names_text(text, names)) {
        shown_errors.push_back(std::to_string(e.line) + ": " + e.reason);
    }
    return shown_errors;
}

// The positions sit right beside the known fields. Track records of 15 bytes start at params 46,
// and bits 0 to 2 of their byte 5 are taken: params 51 is 46 + 5 and params 156 is 46 + 7 * 15 +
// 5, so bit 3 is the first free one in both. A value splits at its first '=', so "1=a=b" names 1
// as "a=b", and leading zeros are dropped from numbers.
TEST(NamesFile, EachGoodLineNamesItsPiece) {
    const struct {
        const char* line;
        const char* piece;
    } cases[] = {
        {"params    38.6      fill_in        0=OFF 1=ON", "params 38+1.6-6 fill_in 0=OFF 1=ON @1"},
        {"params    33-34     unknown_word", "params 33+2 unknown_word @1"},
        {"control   5.3-4     status_extra", "control 5+1.3-4 status_extra @1"},
        {"header    4-7       file_stamp", "header 4+4 file_stamp @1"},
        {"header 15 last_of_header", "header 15+1 last_of_header @1"},
        {"params 43 just_before_next_bsq", "params 43+1 just_before_next_bsq @1"},
        {"params 166-169 first_word_after_records", "params 166+4 first_word_after_records @1"},
        {"params 191-194 last_word 4294967295=MAX", "params 191+4 last_word 4294967295=MAX @1"},
        {"params 18.5-7 chord_more 0=none 7=all", "params 18+1.5-7 chord_more 0=none 7=all @1"},
        {"params 32.1-7 dv_rest 127=X", "params 32+1.1-7 dv_rest 127=X @1"},
        {"params 38.6-6 same_bit", "params 38+1.6-6 same_bit @1"},
        {"params 51.3 track1_status_bit", "params 51+1.3-3 track1_status_bit @1"},
        {"params 156.3-7 track8_status_rest", "params 156+1.3-7 track8_status_rest @1"},
        {"control 5.7 top 1=T 0=F", "control 5+1.7-7 top 1=T 0=F @1"},
        {"params 35 v 1=a=b 002=B#C", "params 35+1 v 1=a=b 2=B @1"}, // '#' starts a comment
        {"\t params 033\t _x1 255=Y # comment\r", "params 33+1 _x1 255=Y @1"},
        {"params 36 Mixed_Case9", "params 36+1 Mixed_Case9 @1"},
    };
    // A fresh NamesFile for each line keeps an earlier case's names and bytes from colliding with
    // this one.
    for (const auto& c : cases) {
        bsq::NamesFile names;
        const std::vector<std::string> errors = errors_of(c.line, names);
        // The message is built only on failure, but errors[0] would still be out of range if the
        // list were empty because of some other fault, hence the choice inside it.
        EXPECT_TRUE(errors.empty()) << c.line << ": " << (errors.empty() ? "" : errors[0]);
        // This also holds when the line was refused: then there must be no piece at all. The test
        // before the index below covers that case.
        ASSERT_EQ(names.pieces.size(), errors.empty() ? 1U : 0U) << c.line;
        if (!names.pieces.empty()) {
            EXPECT_EQ(shown(names.pieces[0]), c.piece);
        }
    }
}

// A line gets one reason even where several would fit, so the cases also fix the order of the
// checks: params 40-44 is refused for its five bytes before its overlap with next_bsq at 44 is
// looked at. An overlap names just the shared part, so 18.4-5 is told as 18.4 and 10-13 as 10-11.
// Numbers too large for an integer type must end in the range messages, not wrap into a good
// value. A quoted word of 32 characters stays whole; one of 33 is cut to 32 and gets dots.
TEST(NamesFile, EachBadLineIsRefusedWithItsReason) {
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        // the region and the position
        {"param 33 a", "param is not a region (header, params or control)"},
        {"Params 33 a", "Params is not a region (header, params or control)"},
        {"params", "no position after params"},
        {"params # 33 a", "no position after params"},
        {"params x33 a", "x33 is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33- a", "33- is not a position (N, N-M, N.B or N.B-C)"},
        {"params -33 a", "-33 is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33.b a", "33.b is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33. a", "33. is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33-34.5 a", "33-34.5 is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33.1.2 a", "33.1.2 is not a position (N, N-M, N.B or N.B-C)"},
        {"params 33.1-2-3 a", "33.1-2-3 is not a position (N, N-M, N.B or N.B-C)"},
        {"params 38.8 a", "params 38.8: a bit is 0 to 7"},
        {"params 38.6-8 a", "params 38.6-8: a bit is 0 to 7"},
        {"params 38.6-5 a", "params 38.6-5: the last bit is before the first"},
        {"params 34-33 a", "params 34-33: the last byte is not after the first"},
        {"params 33-33 a", "params 33-33: the last byte is not after the first"},
        {"params 33-37 a", "params 33-37 is more than 4 bytes"},
        {"params 195 a", "params 195 lies past the parameter block (bytes 0 to 194)"},
        {"params 192-195 a", "params 192-195 lies past the parameter block (bytes 0 to 194)"},
        {"params 99999999999 a",
         "params 99999999999 lies past the parameter block (bytes 0 to 194)"},
        {"control 15 a", "control 15 lies past the track control record (bytes 0 to 14)"},
        {"header 16.0 a", "header 16.0 lies past the header (bytes 0 to 15)"},
        // bytes and bits that a field reads
        {"params 16 my_tempo", "params 16 is the tempo"},
        {"params 9 a", "params 9 is the name"},
        {"params 15-16 a", "params 15 is the variation"},
        {"params 10-13 a", "params 10-11 is the arrangement"},
        {"params 18 a", "params 18.0 is the chord_scan_low"},
        {"params 18.2 a", "params 18.2 is the bass_inversion"},
        {"params 18.4-5 a", "params 18.4 is the chord_latch"},
        {"params 19 a", "params 19 is the kbd1.program"},
        {"params 24 a", "params 24 is the kbd2.octave"},
        {"params 31-34 a", "params 31 is the transpose"},
        {"params 32 a", "params 32.0 is the dynamic_velocity"},
        {"params 40-44 a", "params 40-44 is more than 4 bytes"},
        {"params 42-45 a", "params 44 is the next_bsq"},
        {"params 46 a", "params 46 is the track_control[0].program"},
        {"params 51 a", "params 51.0-2 is the track_control[0].track_status"},
        {"params 164-167 a", "params 164 is the track_control[7].key_low"},
        {"control 5 a", "control 5.0-2 is the track_status"},
        {"control 5.2-3 a", "control 5.2 is the track_status"},
        {"control 3-4 a", "control 3 is the pan"},
        {"header 2-5 a", "header 2-3 is the magic"},
        // the name
        {"params 33", "no name for params 33"},
        {"params 38.6", "no name for params 38.6"},
        {"control 5.3-4 #", "no name for control 5.3-4"},
        {"header 4-7", "no name for header 4-7"},
        {"params 33 3x", "3x is not a name (letters, digits and _, not first a digit)"},
        {"params 33 a-b", "a-b is not a name (letters, digits and _, not first a digit)"},
        {"params 33 caf\xC3\xA9",
         "caf\\xc3\\xa9 is not a name (letters, digits and _, not first a digit)"},
        {"params 33 tempo", "tempo is a field's name already"},
        {"params 33 chord_flags", "chord_flags is a field's name already"},
        {"params 33 key_high", "key_high is a field's name already"},
        {"params 33 octave", "octave is a field's name already"},
        {"params 33 name", "name is a field's name already"},
        {"header 4 magic", "magic is a field's name already"},
        {"params 33 kbd2", "kbd2 is a field's name already"},
        {"params 33 track_control", "track_control is a field's name already"},
        {"params 33 not_interpreted", "not_interpreted is a field's name already"},
        // the values
        {"params 38.6 a 2=X", "value 2 does not fit a (0 to 1)"},
        {"params 18.5-7 a 8=X", "value 8 does not fit a (0 to 7)"},
        {"params 33 a 256=X", "value 256 does not fit a (0 to 255)"},
        {"params 33-34 a 65536=X", "value 65536 does not fit a (0 to 65535)"},
        {"params 40-43 a 4294967296=X", "value 4294967296 does not fit a (0 to 4294967295)"},
        {"params 40-43 a 99999999999999999999999=X",
         "value 99999999999999999999999 does not fit a (0 to 4294967295)"},
        {"params 33 a 1", "1 is not VALUE=TEXT"},
        {"params 33 a =X", "=X is not VALUE=TEXT"},
        {"params 33 a 1=", "1= is not VALUE=TEXT"},
        {"params 33 a x=1", "x=1 is not VALUE=TEXT"},
        {"params 33 a -1=X", "-1=X is not VALUE=TEXT"},
        {"params 33 a 1=A 0=B 01=C", "value 1 is named twice"},
        {"params 33 a 1=\xC3\x84", "1=\\xc3\\x84: a value's text is printable ASCII"},
        {"params 33 a 1=A\x7F", "1=A\\x7f: a value's text is printable ASCII"},
        // the words quoted
        {"para\x1B[1m 33 a", "para\\x1b[1m is not a region (header, params or control)"},
        {"a\\b 33 x", "a\\\\b is not a region (header, params or control)"},
        {"abcdefghijklmnopqrstuvwxyz012345 33 a",
         "abcdefghijklmnopqrstuvwxyz012345 is not a region (header, params or control)"},
        {"abcdefghijklmnopqrstuvwxyz0123456 33 a",
         "abcdefghijklmnopqrstuvwxyz012345... is not a region (header, params or control)"},
    };
    for (const auto& c : cases) {
        bsq::NamesFile names;
        const std::vector<std::string> errors = errors_of(c.line, names);
        // Exactly one error is demanded before the index below, which would be out of range on an
        // empty list.
        ASSERT_EQ(errors.size(), 1U) << c.line;
        EXPECT_EQ(errors[0], std::string("1: ") + c.reason);
        EXPECT_TRUE(names.pieces.empty()) << c.line;
    }
}

// The length of 14 is given because a string built from the pointer alone would end at the NUL. It
// would then hold "params 33 a", a good line, and nothing would be refused.
TEST(NamesFile, AQuotedNulIsTold) {
    bsq::NamesFile names;
    const std::vector<std::string> errors = errors_of(std::string("params 33 a\0b\n", 14), names);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], "1: a\\x00b is not a name (letters, digits and _, not first a digit)");
}

TEST(NamesFile, ALineIsCheckedAgainstTheGoodLinesBeforeIt) {
    const std::string text = "# region position name\n"     // 1
                             "params 33-34 unknown_word\n"  // 2
                             "params 34 x\n"                // 3
                             "params 35-36 unknown_word\n"  // 4
                             "control 5.3-4 status_extra\n" // 5
                             "params 51.4-7 s0\n"           // 6
                             "params 141.3 s6\n"            // 7
                             "params 51.5 s\n"              // 8
                             "control 5.5-7 c\n"            // 9
                             "params 32-35 y\n"             // 10
                             "params 32.1-7 y\n"            // 11
                             "params 33-35 z\n"             // 12
                             "\n"                           // 13
                             "params 35 x\n"                // 14: line 3 was refused
                             "params 166-169 s\n"           // 15
                             "header 4 u\n"                 // 16
                             "header 4 v\n";                // 17
    bsq::NamesFile names;
    const std::vector<std::string> want = {
        "3: params 34 overlaps unknown_word (line 2)",
        "4: unknown_word is named on line 2 already",
        "6: params 51.4 overlaps status_extra (line 5)",
        "7: params 141.3 overlaps status_extra (line 5)",
        "9: control 5.5 overlaps s (line 8)",
        "10: params 32.0 is the dynamic_velocity",
        "12: params 33-34 overlaps unknown_word (line 2)",
        "15: s is named on line 8 already",
        "17: header 4 overlaps u (line 16)",
    };
    EXPECT_EQ(errors_of(text, names), want);
    EXPECT_TRUE(names.pieces.empty());
}

TEST(NamesFile, AGoodFileNamesItsPiecesInItsOrder) {
    const std::string text = "params 51.5 s\r\n"
                             "# a comment\n"
                             "   \n"
                             "control 5.3-4 t 3=BOTH\n"
                             "params 37 u"; // no line end
    bsq::NamesFile names;
    EXPECT_TRUE(errors_of(text, names).empty());
    ASSERT_EQ(names.pieces.size(), 3U);
    EXPECT_EQ(shown(names.pieces[0]), "params 51+1.5-5 s @1");
    EXPECT_EQ(shown(names.pieces[1]), "control 5+1.3-4 t 3=BOTH @4");
    EXPECT_EQ(shown(names.pieces[2]), "params 37+1 u @5");
    // Read again, the first reading's pieces are gone.
    EXPECT_TRUE(errors_of("params 38 w\n", names).empty());
    // One piece and not four: each reading starts from an empty list instead of adding to it.
    // Names are forgotten along with the pieces.
    ASSERT_EQ(names.pieces.size(), 1U);
    EXPECT_EQ(names.pieces[0].name, "w");
}

// This reads the example from the source tree, so a change to the fields or to the rules that
// makes the example bad fails here.
TEST(NamesFile, TheExampleIsGood) {
    bsq::NamesFile names;
    const std::vector<bsq::NamesError> errors =
        bsq::load_names_file(BSQLIST_SOURCE_DIR "/examples/names.txt", names);
    // Each error is reported without stopping, so one run shows every bad line of the example.
    for (const bsq::NamesError& e : errors) {
        ADD_FAILURE() << bsq::names_message("examples/names.txt", e);
    }
    // A lower bound lets the example grow; it must hold before the first piece is read below.
    ASSERT_GE(names.pieces.size(), 4U);
    EXPECT_EQ(shown(names.pieces[0]), "params 38+1.6-6 fill_in 0=OFF 1=ON @2");
}

TEST(NamesFile, APieceReadsItsBytesLittleEndianAndItsBitsShiftedDown) {
    bsq::NamesFile names;
    ASSERT_TRUE(bsq::read_names_text("params 38.6 fill_in 0=OFF 1=ON\n"
                                     "params 33-34 word\n"
                                     "params 40-43 long\n"
                                     "control 5.3-4 extra 3=BOTH\n"
                                     "header 15 last\n",
                                     names)
                    .empty());
    ASSERT_EQ(names.pieces.size(), 5U);
    // The block has the full 195 bytes of the parameter region, since a piece's offset counts from
    // the region's start. Bytes not set below are zero.
    std::uint8_t block[195] = {};
    block[33] = 0x34;
    block[34] = 0x92;
    block[35] = 0xFF; // past the word
    // The set bits all lie outside the piece: a missing mask would give something other than 0.
    block[38] = 0xBF; // all but bit 6
    block[40] = 0x01;
    block[43] = 0xF0;
    EXPECT_EQ(bsq::piece_value(names.pieces[0], block), 0U);
    block[38] = 0x40;
    EXPECT_EQ(bsq::piece_value(names.pieces[0], block), 1U);
    // The lower address holds the lower byte: 0x34 at 33 and 0x92 at 34 make 0x9234. A third byte
    // read by mistake would bring in the 0xFF at 35.
    EXPECT_EQ(bsq::piece_value(names.pieces[1], block), 0x9234U);
    // The bytes 01 00 00 F0 set the top bit of the result, so widening through a signed type would
    // show here.
    EXPECT_EQ(bsq::piece_value(names.pieces[2], block), 0xF0000001U);
    // A control piece counts from the start of one track's record, so the record itself is passed
    // and not the whole block. In 0xF7 bit 3 is clear and bit 4 is set; shifted down by three they
    // read as binary 10.
    const std::uint8_t record[15] = {0, 0, 0, 0, 0, 0xF7}; // bits 3 and 4 of 0xF7: 2
    EXPECT_EQ(bsq::piece_value(names.pieces[3], record), 2U);
    std::uint8_t header[16] = {};
    header[15] = 0xA5;
    EXPECT_EQ(bsq::piece_value(names.pieces[4], header), 0xA5U);

    // The lookup goes by the value and yields a null pointer when that value has no name, as for 2
    // in the piece that names only 3. The caller must therefore check before reading the text.
    ASSERT_NE(bsq::value_name(names.pieces[0], 1), nullptr);
    EXPECT_EQ(bsq::value_name(names.pieces[0], 1)->text, "ON");
    EXPECT_EQ(bsq::value_name(names.pieces[0], 0)->text, "OFF");
    EXPECT_EQ(bsq::value_name(names.pieces[3], 2), nullptr);
    EXPECT_EQ(bsq::value_name(names.pieces[3], 3)->text, "BOTH");
}

TEST(NamesFile, TheNamedBitsOfAByteAreThoseOfEveryPieceThatLiesThere) {
    bsq::NamesFile names;
    ASSERT_TRUE(bsq::read_names_text("control 5.3-4 extra\n"
                                     "params 66.7 second_records_top\n"
                                     "params 32.1-2 dv\n"
                                     "params 33-34 word\n"
                                     "header 4-7 stamp\n",
                                     names)
                    .empty());
    using bsq::FieldRegion;
    const struct {
        FieldRegion region;
        std::uint32_t byte;
        std::uint8_t bits;
    } cases[] = {
        {FieldRegion::params, 51, 0x18},  {FieldRegion::params, 66, 0x98},
        {FieldRegion::params, 156, 0x18}, {FieldRegion::params, 157, 0x00},
        {FieldRegion::params, 50, 0x00},  {FieldRegion::params, 32, 0x06},
        {FieldRegion::params, 33, 0xFF},  {FieldRegion::params, 34, 0xFF},
        {FieldRegion::params, 35, 0x00},  {FieldRegion::params, 4, 0x00},
        {FieldRegion::control, 5, 0x98},  {FieldRegion::control, 4, 0x00},
        {FieldRegion::header, 4, 0xFF},   {FieldRegion::header, 7, 0xFF},
        {FieldRegion::header, 8, 0x00},   {FieldRegion::header, 3, 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bsq::named_bits(names, c.region, c.byte), c.bits)
            << static_cast<int>(c.region) << " " << c.byte;
    }
}

// Gives each test a folder of its own under /tmp, so the files that one test writes cannot be met
// by another.
class NamesFileLoad : public testing::Test {
  protected:
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place. If it fails, the assertion ends SetUp and the test body is not run.
        char pattern[] = "/tmp/bsqlist-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
    }

    void put(const std::string& name, const std::string& text) const {
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before anything loads it.
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }

    // The errors of loading `path` as messages.
    static std::vector<std::string> load(const std::string& path, bsq::NamesFile& names) {
        // The path is taken as given and not joined to the test's folder, which lets a test name a
        // device such as /dev/zero.
        std::vector<std::string> messages;
        for (const bsq::NamesError& e : bsq::load_names_file(path.c_str(), names)) {
            messages.push_back(bsq::names_message(path, e));
        }
        return messages;
    }

    std::string dir;
};

// /dev/zero has no end, so a loader that read first and judged later would not come back. A folder
// and a missing file are told in the system's own words, the other two as not regular. None of
// these messages has a line number, as no line was reached.
TEST_F(NamesFileLoad, OnlyARegularFileIsRead) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0); // no writer: opening must not wait
    fs::create_directory(dir + "/folder");
    bsq::NamesFile names;
    using Messages = std::vector<std::string>;
    EXPECT_EQ(load("/dev/zero", names), Messages{"/dev/zero: not a regular file"});
    EXPECT_EQ(load(dir + "/fifo", names), Messages{dir + "/fifo: not a regular file"});
    EXPECT_EQ(load(dir + "/folder", names), Messages{dir + "/folder: Is a directory"});
    EXPECT_EQ(load(dir + "/none", names), Messages{dir + "/none: No such file or directory"});
    EXPECT_TRUE(names.pieces.empty());
}

// The limit is inclusive. The good line has 16 bytes and 1048560 line ends fill the file to
// exactly 1048576; the second file has one more. Blank lines name nothing, so the size is the only
// difference that matters.
TEST_F(NamesFileLoad, AFileOfOneMebibyteIsReadAndOneByteMoreIsNot) {
    const std::string line = "params 33 a 1=X\n";
    const std::size_t mebibyte = 1048576;
    put("at", line + std::string(mebibyte - line.size(), '\n'));
    put("over", line + std::string(mebibyte - line.size() + 1, '\n'));
    // Checks the test's own file first, as a wrong size here would make the results below say
    // nothing about the limit.
    ASSERT_EQ(fs::file_size(dir + "/at"), mebibyte);
    bsq::NamesFile names;
    EXPECT_TRUE(load(dir + "/at", names).empty());
    ASSERT_EQ(names.pieces.size(), 1U);
    EXPECT_EQ(shown(names.pieces[0]), "params 33+1 a 1=X @1");
    EXPECT_EQ(load(dir + "/over", names),
              std::vector<std::string>{dir + "/over: larger than 1 MiB (1048576 bytes)"});
    // The piece from the first file is gone: a refused load clears what `names` held before, so a
    // caller cannot go on with old pieces by mistake.
    EXPECT_TRUE(names.pieces.empty());
}

TEST_F(NamesFileLoad, ABadLineIsToldWithTheFilesNameAndItsLine) {
    put("names.txt", "params 38.6 fill_in\n\nparams 16 my_tempo\n");
    bsq::NamesFile names;
    EXPECT_EQ(load(dir + "/names.txt", names),
              std::vector<std::string>{dir + "/names.txt:3: params 16 is the tempo"});
    EXPECT_TRUE(names.pieces.empty());
}

} // namespace
