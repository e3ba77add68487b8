// The listing of one parameter block and its track control records.
#include "support.h"

#include "fields/fields.h"
#include "params/params.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace field = bsqb::field;

// The block's bytes are copied straight over a bsq::BseqParams, so the struct's layout has to
// match the stored block byte for byte. The text is split into lines without their newlines, so
// tests can pick one by its index.
std::vector<std::string> listing_of(const bsqb::Params& block) {
    bsq::BseqParams params;
    std::memcpy(&params, block.bytes.data(), sizeof params);
    return test::lines_of(
        test::capture([&params](bsq::Output& out) { bsq::list_bseq_params(out, params); }));
}

// The three lines under the heading of a record whose bytes are all 0. With the heading a record
// takes four lines, which record_line() counts on.
const std::vector<std::string> zero_record = {
    "Program:A11  Volume:0 Pan:L15 CD SendLevel:C=0  D=0 Track Status:OFF",
    "Bendrange:0 Transpose:0 Detune:0 Protect:OFF",
    "Channel:0 Velocity:0-0 Keys:C-1-C-1",
};

// Compares the listing whole, spacing included; the other tests look at single lines or only at
// differences. A stored 0 is not always shown as 0: the tempo reads 30, the variation and the
// octaves 1, the splitpoint C2.
TEST(ParamsListing, AllZeroBlockWhole) {
    std::vector<std::string> expected = {
        "Arrangement A11  Style A11 Variation 1",
        "Tempo 30  Keyboardassign SINGLE",
        "Chord scan low: OFF  Chord scan high: OFF Bass Inversion: OFF",
        "Chord hold: OFF  Chord latch: OFF",
        "KBD1   Program: A11  Octave: 1",
        "KBD2   Program: A11  Octave: 1",
        "TRACK STATUS  Keyboard:OFF  Control:OFF Chord:OFF",
        "AutoTempo:30  Beat:?/? Splitpoint:C2",
        "Transpose:0 DynamicVelocity:OFF",
        "Next BSQ: 0  AutoStart:OFF",
    };
    // The listing numbers tracks from 1, while the records are counted from 0: record 0 is TRACK
    // 1.
    for (int track = 1; track <= 8; ++track) {
        expected.push_back("TRACK " + std::to_string(track) + " CONTROL DATA");
        expected.insert(expected.end(), zero_record.begin(), zero_record.end());
    }
    expected.push_back("EFFECT PARAMETERS (not visible)");
    EXPECT_EQ(listing_of(bsqb::Params{}), expected);
    // 10 lines for the block, 8 records of 4 lines and the closing line: 10 + 32 + 1 = 43. The
    // tests below check this count before they use a line index.
    EXPECT_EQ(expected.size(), 43U);
}

// One change to an all-zero block and the one line it is expected to show up in.
struct FieldCase {
    std::size_t offset;
    std::vector<std::uint8_t> bytes; // stored from offset on
    std::size_t line;                // 0 is the Arrangement/Style line
    const char* expected;
};

// Each case starts from a fresh zero block, so no case sees the bytes of the one before.
void expect_field_lines(std::initializer_list<FieldCase> cases) {
    for (const FieldCase& c : cases) {
        bsqb::Params block;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            block.byte(c.offset + i, c.bytes[i]);
        }
        const std::vector<std::string> lines = listing_of(block);
        // A wrong count leaves this helper before lines[c.line] could reach past the end; the test
        // that called it still goes on.
        ASSERT_EQ(lines.size(), 43U);
        EXPECT_EQ(lines[c.line], c.expected) << "offset " << c.offset;
    }
}

// Two-byte values are stored low byte first. The variation is shown plus 1 and wraps in 16 bits:
// 0xFFFF is -1 and gives 0, 0x7FFF gives -32768, 0x8000 gives -32767. The tempo is widened before
// its 30 is added, so 255 gives 285. The transpose is signed (0xF4 is -12), but next_bsq is not
// (200 stays 200). Splitpoint 255 is 21 octaves and 3 semitones above C2, hence D#23.
TEST(ParamsListing, BlockFieldsWidenedAsStored) {
    expect_field_lines({
        {field::arrangement, {0x05, 0x00}, 0, "Arrangement A16  Style A11 Variation 1"},
        {field::style, {0x07, 0x02}, 0, "Arrangement A11  Style Dr8 Variation 1"},
        {field::variation, {0xFF, 0xFF}, 0, "Arrangement A11  Style A11 Variation 0"},
        {field::variation, {0xFF, 0x7F}, 0, "Arrangement A11  Style A11 Variation -32768"},
        {field::variation, {0x00, 0x80}, 0, "Arrangement A11  Style A11 Variation -32767"},
        {field::tempo, {255}, 1, "Tempo 285  Keyboardassign SINGLE"},
        {field::keyboard_assign, {3}, 1, "Tempo 30  Keyboardassign M. DRUMS"},
        {field::keyboard_assign, {4}, 1, "Tempo 30  Keyboardassign ???"},
        {field::auto_tempo, {255}, 7, "AutoTempo:285  Beat:?/? Splitpoint:C2"},
        {field::beat, {19}, 7, "AutoTempo:30  Beat:4/4 Splitpoint:C2"},
        {field::splitpoint, {36}, 7, "AutoTempo:30  Beat:?/? Splitpoint:C5"},
        {field::splitpoint, {255}, 7, "AutoTempo:30  Beat:?/? Splitpoint:D#23"},
        {field::transpose, {0xF4}, 8, "Transpose:-12 DynamicVelocity:OFF"},
        {field::transpose, {0x7F}, 8, "Transpose:127 DynamicVelocity:OFF"},
        {field::next_bsq, {200}, 9, "Next BSQ: 200  AutoStart:OFF"},
        {field::auto_start, {2}, 9, "Next BSQ: 0  AutoStart:ON "},
    });
}

// Bits 0 to 4 are scan low, scan high, bass inversion, hold and latch, in that order: 0x05 sets
// bits 0 and 2, so scan low and bass inversion are ON. 0xE0 sets the three bits above them and
// must leave all five OFF. ON is padded with a space to the width of OFF.
TEST(ParamsListing, ChordSwitchesAreSingleBits) {
    expect_field_lines({
        {field::chord_flags,
         {0x1F},
         2,
         "Chord scan low: ON   Chord scan high: ON  Bass Inversion: ON "},
        {field::chord_flags, {0x1F}, 3, "Chord hold: ON   Chord latch: ON "},
        {field::chord_flags,
         {0xE0},
         2,
         "Chord scan low: OFF  Chord scan high: OFF Bass Inversion: OFF"},
        {field::chord_flags, {0xE0}, 3, "Chord hold: OFF  Chord latch: OFF"},
        {field::chord_flags,
         {0x05},
         2,
         "Chord scan low: ON   Chord scan high: OFF Bass Inversion: ON "},
        {field::chord_flags,
         {0x02},
         2,
         "Chord scan low: OFF  Chord scan high: ON  Bass Inversion: OFF"},
        {field::chord_flags, {0x08}, 3, "Chord hold: ON   Chord latch: OFF"},
        {field::chord_flags, {0x10}, 3, "Chord hold: OFF  Chord latch: ON "},
    });
}

// The three track switches are ON for a nonzero byte, whichever bit is set (2 and 0x80 here).
// Dynamic velocity looks at bit 0 alone, so 2 is OFF and 3 is ON.
TEST(ParamsListing, WholeByteSwitchesAgainstBitZero) {
    expect_field_lines({
        {field::keyboard_track_on, {2}, 6, "TRACK STATUS  Keyboard:ON   Control:OFF Chord:OFF"},
        {field::control_track_on, {0x80}, 6, "TRACK STATUS  Keyboard:OFF  Control:ON  Chord:OFF"},
        {field::chord_track_on, {1}, 6, "TRACK STATUS  Keyboard:OFF  Control:OFF Chord:ON "},
        {field::dynamic_velocity, {2}, 8, "Transpose:0 DynamicVelocity:OFF"},
        {field::dynamic_velocity, {3}, 8, "Transpose:0 DynamicVelocity:ON "},
    });
}

// A part is a two-byte program and then a signed octave shown plus 1: 0xFF is -1 and gives 0, 0x80
// gives -127, and 0x7F gives 128 without wrapping. In the program, 0x41 is 0x40 for bank B plus 1
// for 12; a second byte of 1 moves on to bank C, and 2 to the Dr programs.
TEST(ParamsListing, KeyboardParts) {
    expect_field_lines({
        {field::kbd1, {0x41, 0x00, 0xFF}, 4, "KBD1   Program: B12  Octave: 0"},
        {field::kbd1, {0x00, 0x01, 0x80}, 4, "KBD1   Program: C11  Octave: -127"},
        {field::kbd2, {0x00, 0x02, 0x7F}, 5, "KBD2   Program: Dr1  Octave: 128"},
    });
}

TEST(ParamsListing, BytesNotInterpretedChangeNothing) {
    const std::vector<std::string> zero = listing_of(bsqb::Params{});
    // One byte is set at a time, so a failure names the offset that is read after all.
    for (std::size_t offset = 33; offset <= 43; ++offset) {
        EXPECT_EQ(listing_of(bsqb::Params{}.byte(offset, 0xFF)), zero) << offset;
    }
    // These run to the last byte of the block.
    for (std::size_t offset = 166; offset <= 194; ++offset) {
        EXPECT_EQ(listing_of(bsqb::Params{}.byte(offset, 0xA5)), zero) << offset;
    }
    // Nor do the name and the unused bits of the switch bytes.
    EXPECT_EQ(listing_of(bsqb::Params{}.name("Anything").byte(field::dynamic_velocity, 0xFE)),
              zero);
}

// Line index of line `n` (0..3) of track control record `record`.
constexpr std::size_t record_line(int record, std::size_t n) {
    // Ten lines come before the first record, so record_line(7, 3) is 10 + 28 + 3 = 41, the last
    // line before the closing one.
    return 10 + 4 * static_cast<std::size_t>(record) + n;
}

// The first and the last record are used, so a wrong record size would show in record 7. The send
// byte holds C in its high half and D in its low half: 0x35 is C=3 D=5, and a half of 10 prints as
// ':', the character after '9'. Bendrange and detune are unsigned, transpose is signed. A key
// range whose low key lies above its high key is listed as stored, not swapped.
TEST(TrackControlListing, RecordFields) {
    const std::size_t r0 = field::track_control(0);
    const std::size_t r7 = field::track_control(7);
    expect_field_lines({
        {r0, {}, record_line(0, 0), "TRACK 1 CONTROL DATA"},
        {r7, {}, record_line(7, 0), "TRACK 8 CONTROL DATA"},
        {r0,
         {0x07, 0x02, 0xFF, 15, 0x35, 0x04},
         record_line(0, 1),
         "Program:Dr8  Volume:255 Pan:CNT CD SendLevel:C=3  D=5 Track Status:MUTE"},
        {r7,
         {0x41, 0x01, 7, 31, 0xA0, 0x0B},
         record_line(7, 1),
         "Program:D12  Volume:7 Pan:PRG CD SendLevel:C=:  D=0 Track Status:BOTH"},
        {r0 + field::tc_bendrange,
         {0xFF, 0xFE, 0xFE, 2},
         record_line(0, 2),
         "Bendrange:255 Transpose:-2 Detune:254 Protect:ON "},
        {r0 + field::tc_channel,
         {15, 1, 127, 0, 127},
         record_line(0, 3),
         "Channel:15 Velocity:1-127 Keys:C-1-G9"},
        {r7 + field::tc_key_low, {60, 60}, record_line(7, 3), "Channel:0 Velocity:0-0 Keys:C4-C4"},
        {r7 + field::tc_key_low, {72, 48}, record_line(7, 3), "Channel:0 Velocity:0-0 Keys:C5-C3"},
        {r7 + field::tc_key_low, {36, 96}, record_line(7, 3), "Channel:0 Velocity:0-0 Keys:C2-C7"},
    });
}

// Each field's label (fields/fields.h) is what its line of the listing
// prints right before its text, so that what names a field elsewhere is
// what the listing calls it. The block's bytes differ from offset to offset.
TEST(ParamsListing, EachFieldsTextFollowsItsLabel) {
    // The name stays zero. Since 7 is odd, offset * 7 + 3 gives no two offsets of the block the
    // same byte, so a field read from a wrong place is likely to show a different text.
    bsqb::Params block;
    for (std::size_t offset = field::arrangement; offset < bsqb::params_size; ++offset) {
        block.byte(offset, static_cast<std::uint8_t>(offset * 7 + 3));
    }
    bsq::BseqParams params;
    std::memcpy(&params, block.bytes.data(), sizeof params);
    const std::vector<std::string> lines = listing_of(block);
    ASSERT_EQ(lines.size(), 43U);
    // Accepts the text right after the label or after one space, anywhere in the line. An empty
    // label would match too easily, which is one more reason to leave chord_flags out.
    const auto expect_after_label = [&lines](const bsq::Field& f, const std::uint8_t* record,
                                             std::size_t line) {
        const std::string text(bsq::shown_text(f, record).view());
        const std::string& listed = lines[line];
        const std::string label = f.label;
        EXPECT_TRUE(listed.find(label + text) != std::string::npos ||
                    listed.find(label + " " + text) != std::string::npos)
            << f.json_name << ": " << label << " " << text << " not in " << listed;
    };
    // The line of each field of the block, in the table's order; chord_flags
    // is not listed.
    constexpr std::size_t not_listed = 43;
    constexpr std::size_t params_lines[] = {0, 0, 0, 1, 1, not_listed, 2, 2, 2, 3, 3,
                                            6, 6, 6, 7, 7, 7,          8, 8, 9, 9};
    // This catches a field added or removed, but not two entries in the wrong order.
    static_assert(std::size(params_lines) == bsq::params_field::count);
    for (std::size_t i = 0; i < bsq::params_field::count; ++i) {
        if (params_lines[i] != not_listed) {
            expect_after_label(bsq::params_fields[i], bsq::record_bytes(params), params_lines[i]);
        }
    }
    // Makes sure the entry skipped above is chord_flags and not a field that has moved into its
    // place.
    EXPECT_EQ(params_lines[bsq::params_field::chord_flags], not_listed);
    EXPECT_STREQ(bsq::params_fields[bsq::params_field::chord_flags].label, "");
    // Both parts share one table of fields; only the record and the line differ.
    for (const bsq::Field& f : bsq::kbd_part_fields) {
        expect_after_label(f, bsq::record_bytes(params.kbd1), 4);
        expect_after_label(f, bsq::record_bytes(params.kbd2), 5);
    }
    constexpr std::size_t record_lines[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    static_assert(std::size(record_lines) == bsq::track_control_field::count);
    for (int r = 0; r < bsq::track_control_count; ++r) {
        for (std::size_t i = 0; i < bsq::track_control_field::count; ++i) {
            expect_after_label(bsq::track_control_fields[i],
                               bsq::record_bytes(params.track_control[r]),
                               record_line(r, record_lines[i]));
        }
    }
}

} // namespace
