// Event lines, each whole with its offset prefix, as the reader writes them.
#include "support.h"

#include <gtest/gtest.h>

namespace {

using bsqb::raw;
using test::event_line;

// Track numbers within a BSEQ. The same bytes can mean different things on the control and chord
// tracks, so each sample names its track; kbd stands for the tracks without a special meaning.
constexpr std::int16_t kbd = 0;
constexpr std::int16_t ctrl = 1;
constexpr std::int16_t chords = 2;

// One event and the text expected for it. The line is written without its newline, which
// expect_lines adds.
struct Sample {
    std::uint32_t offset;
    bsqb::Event event;
    std::int16_t track;
    const char* line;
};

void expect_lines(std::initializer_list<Sample> samples) {
    for (const Sample& s : samples) {
        // The bytes are turned into int for the message, as they would otherwise print as
        // characters.
        EXPECT_EQ(event_line(s.offset, s.event, s.track), std::string(s.line) + "\n")
            << "event " << int{s.event[0]} << " " << int{s.event[1]} << " " << int{s.event[2]}
            << " " << int{s.event[3]} << " on track " << s.track;
    }
}

TEST(NoteAndGeneralEvents, SampleLines) {
    // b0 and bit 0 of b1 form a 9-bit time at 96 ticks to the beat, and positions count beats from
    // 1: 0x60 with b1 0x91 is 352 ticks, 3 * 96 + 64, shown as 4.64. In a note, b2 and bit 0 of b3
    // hold the length the same way, counted from 0, and the rest of b3 is the pitch: 0x78 >> 1 =
    // 60, C4. Velocity is b1 & 0x7E, so it is even: 0xC8 gives 72.
    expect_lines({
        {0x0A50, raw(0x00, 0xC8, 0x30, 0x78), kbd, "0A50:    1.00 C4   V072  0.48"},
        {0x0A54, raw(0x60, 0x91, 0xFE, 0x7D), kbd, "0A54:    4.64 D4   V016  TIE"},
        {0x0A58, raw(0x00, 0x10, 0x00, 0x40), kbd, "0A58:    1.00 BEND 0"},
        {0x0A5C, raw(0x60, 0x20, 0x40, 0x00), kbd, "0A5C:    2.00 AFTT 064"},
        {0x0A64, raw(0x00, 0x40, 0x07, 0x64), kbd, "0A64:    1.00 CTRL 007 100"},
        {0x0A68, raw(0x00, 0x40, 0x6B, 0x5A), kbd, "0A68: TEMPO 120"},
        {0x0A6C, raw(0x00, 0x60, 0x00, 0x13), kbd, "0A6C: BAR 1 4/4"},
        {0x0A70, raw(0x00, 0x70, 0x00, 0x00), kbd, "0A70: END TRACK 0"},
        {0x0A74, raw(0x00, 0x50, 0x00, 0x00), kbd, "0A74: unknown event: 00 50 00 00"},
        {0x0904, raw(0x00, 0x02, 0x05, 0x06), kbd, "0904: unknown event: 00 02 05 06"},
    });
}

TEST(NoteAndGeneralEvents, Notes) {
    // A length whose low byte is 0xFE prints as TIE, so both 254 and 510 do. 511 is an ordinary
    // time: 5 * 96 + 31, shown as 6.31 for a position and 5.31 for a length.
    expect_lines({
        // Note 0 fills its three columns; C#-1 pushes the velocity right.
        {0x1000, bsqb::note(0, 0, 0, 0), kbd, "1000:    1.00 C-1  V000  0.00"},
        {0x1000, bsqb::note(0, 1, 126, 254), kbd, "1000:    1.00 C#-1  V126  TIE"},
        {0x1000, bsqb::note(510, 127, 64, 510), kbd, "1000:     TIE G9   V064  TIE"},
        {0x1000, bsqb::note(511, 60, 62, 511), kbd, "1000:    6.31 C4   V062  5.31"},
        // Bit 0 of b1 is the time's, not the velocity's.
        {0x1000, raw(0x00, 0xFF, 0x00, 0x00), kbd, "1000:    3.64 C-1  V126  0.00"},
    });
}

TEST(NoteAndGeneralEvents, Bend) {
    // The raw value is b3 * 128 + b2, with 8192 as the centre: bytes 00 40 give 8192 and print 0,
    // and 7F 3F give 8191 and print -1. The two are added, not joined bit by bit, so a b2 above
    // 0x7F carries into the upper part; the last two samples depend on that.
    expect_lines({
        {0x1000, raw(0x00, 0x10, 0x00, 0x00), kbd, "1000:    1.00 BEND -8192"},
        {0x1000, raw(0x00, 0x10, 0x7F, 0x7F), kbd, "1000:    1.00 BEND 8191"},
        {0x1000, raw(0x00, 0x10, 0x01, 0x40), kbd, "1000:    1.00 BEND 1"},
        {0x1000, raw(0x00, 0x10, 0x7F, 0x3F), kbd, "1000:    1.00 BEND -1"},
        // raw 0x407F: 8192 or more, so only its low 13 bits
        {0x1000, raw(0x00, 0x10, 0xFF, 0x7F), kbd, "1000:    1.00 BEND 127"},
        // raw 0x807F is negative as a signed 16-bit number: 0x7F - 8192
        {0x1000, raw(0x00, 0x10, 0xFF, 0xFF), kbd, "1000:    1.00 BEND -8065"},
    });
}

TEST(NoteAndGeneralEvents, SignedAndUnsignedData) {
    // Aftertouch and END TRACK read b2 and b3 as one signed 16-bit number, low byte first: 34 12
    // is 0x1234, or 4660. Controllers print the two as separate unsigned bytes. The sign takes up
    // one of the three padded places, hence "-01". For a program, b3 picks the bank and b2 counts
    // in eights from 11, so 5 is 16.
    expect_lines({
        {0x1000, raw(0x00, 0x20, 0xFF, 0xFF), kbd, "1000:    1.00 AFTT -01"},
        {0x1000, raw(0x00, 0x20, 0x00, 0x80), kbd, "1000:    1.00 AFTT -32768"},
        {0x1000, raw(0x00, 0x70, 0xFF, 0xFF), kbd, "1000: END TRACK -1"},
        {0x1000, raw(0x00, 0x70, 0x34, 0x12), kbd, "1000: END TRACK 4660"},
        {0x1000, raw(0x00, 0x40, 0xFF, 0xFF), kbd, "1000:    1.00 CTRL 255 255"},
        {0x1000, raw(0x00, 0x30, 0x05, 0x01), kbd, "1000:    1.00 PROGRAM C16"},
    });
}

TEST(NoteAndGeneralEvents, TempoAndBarLinesShowNoPosition) {
    // Controller 0x6B is shown as a tempo of b3 + 30, from 30 to 285. A bar uses the 9 time bits
    // as its number, counted from 0, so 0x1FF prints 512. The time signature is the low 6 bits of
    // b3: 0x53 & 0x3F = 0x13, the 4/4 of the samples, and 0 has no name.
    expect_lines({
        {0x1000, raw(0x80, 0x41, 0x6B, 0x00), kbd, "1000: TEMPO 030"},
        {0x1000, raw(0x00, 0x40, 0x6B, 0xFF), kbd, "1000: TEMPO 285"},
        {0x1000, raw(0xFF, 0x61, 0x00, 0x13), kbd, "1000: BAR 512 4/4"},
        {0x1000, raw(0x07, 0x60, 0xAA, 0x53), kbd, "1000: BAR 8 4/4"}, // b3 masked to 6 bits
        {0x1000, raw(0x00, 0x60, 0x00, 0x00), kbd, "1000: BAR 1 ?/?"},
    });
}

TEST(NoteAndGeneralEvents, OnlySixSelectorsAreKnown) {
    // The selector is b1 without its lowest bit, which belongs to the time. The values are for
    // bend (0x10), aftertouch (0x20), program (0x30), controller (0x40), bar (0x60) and END TRACK
    // (0x70).
    const int known[] = {8, 16, 24, 32, 48, 56};
    // 64 selectors cover b1 up to 0x7E, that is classes 0 and 1. Higher values of b1 are notes,
    // control events or chords.
    for (int selector = 0; selector < 64; ++selector) {
        const bool is_known =
            std::find(std::begin(known), std::end(known), selector) != std::end(known);
        const auto b1 = static_cast<std::uint8_t>(selector << 1);
        const std::string line = event_line(0x1000, raw(0x00, b1, 0x01, 0x02), kbd);
        EXPECT_EQ(line.find("unknown event") == std::string::npos, is_known) << selector;
    }
    // Selector 9 shares its upper four bits with bend but is not bend, so the whole selector has
    // to be compared. An unknown general event prints no position.
    expect_lines({{0x1000, raw(0x00, 0x12, 0x00, 0x40), kbd, "1000: unknown event: 00 12 00 40"}});
}

TEST(ControlEvents, SampleLines) {
    // The kind is in bits 1 to 5 of b1, so 0x80 is kind 0 and 0xA4 is kind 18, the last with a
    // name. Transpose and octave read b2 as signed, while the drum map reads it as unsigned: 0xFE
    // is -2, but 0xC8 is 200.
    expect_lines({
        {0x0B00, raw(0x00, 0x80, 0x00, 0x00), ctrl, "0B00:    1.00 ARRANGEMENT: 11"},
        {0x0B04, raw(0x00, 0x82, 0x00, 0x00), ctrl, "0B04:    1.00 STYLE: P11"},
        {0x0B08, raw(0x00, 0x84, 0x04, 0x00), ctrl, "0B08:    1.00 STY.element: Intro1"},
        {0x0B0C, raw(0x00, 0x86, 0x02, 0x00), ctrl, "0B0C:    1.00 KBD assign: SPLIT"},
        {0x0B18, raw(0x00, 0x8C, 0x00, 0x00), ctrl, "0B18:    1.00 Bass Inversion: OFF"},
        {0x0B1C, raw(0x00, 0x8E, 0xFE, 0x00), ctrl, "0B1C:    1.00 Transpose: -2"},
        {0x0B2C, raw(0x00, 0x9C, 0xC8, 0x00), ctrl, "0B2C:    1.00 Drum.map: 200"},
        {0x0B30, raw(0x00, 0x9E, 0x00, 0x00), ctrl, "0B30:    1.00 KBD1.prog: A11"},
        {0x0B38, raw(0x00, 0xA2, 0xFF, 0x00), ctrl, "0B38:    1.00 KBD1.octave: -1"},
        {0x0B40, raw(0x00, 0xA6, 0x00, 0x00), ctrl, "0B40:    1.00 unknown event: 00 A6 00 00"},
    });
}

TEST(ControlEvents, EveryKind) {
    // Arrangements count in eights from 11: 0x40 is 64, eight full rows on, so 91. Values past the
    // end of a name list print a placeholder. For the switches any nonzero b2 shown here is ON,
    // and "ON " has a trailing space to be as wide as "OFF".
    expect_lines({
        {0x1000, raw(0x00, 0x81, 0x40, 0x00), ctrl, "1000:    3.64 ARRANGEMENT: 91"},
        {0x1000, raw(0x00, 0x82, 0x38, 0x00), ctrl, "1000:    1.00 STYLE: style??"},
        {0x1000, raw(0x00, 0x84, 0x0A, 0x00), ctrl, "1000:    1.00 STY.element: styelement???"},
        {0x1000, raw(0x00, 0x86, 0x03, 0x00), ctrl, "1000:    1.00 KBD assign: M. DRUMS"},
        {0x1000, raw(0x00, 0x88, 0x04, 0x00), ctrl, "1000:    1.00 Chord Scan: scan???"},
        {0x1000, raw(0x00, 0x8A, 0x02, 0x00), ctrl, "1000:    1.00 Chord Hold: ON "},
        {0x1000, raw(0x00, 0x8C, 0xFF, 0x00), ctrl, "1000:    1.00 Bass Inversion: ON "},
        {0x1000, raw(0x00, 0x8E, 0x80, 0x00), ctrl, "1000:    1.00 Transpose: -128"},
        {0x1000, raw(0x00, 0x90, 0x01, 0x00), ctrl, "1000:    1.00 Mute drum: ON "},
        {0x1000, raw(0x00, 0x92, 0x00, 0x00), ctrl, "1000:    1.00 Mute perc: OFF"},
        {0x1000, raw(0x00, 0x94, 0x02, 0x00), ctrl, "1000:    1.00 Mute bass: ON "},
        {0x1000, raw(0x00, 0x96, 0x00, 0x00), ctrl, "1000:    1.00 Mute acc1: OFF"},
        {0x1000, raw(0x00, 0x98, 0x01, 0x00), ctrl, "1000:    1.00 Mute acc2: ON "},
        {0x1000, raw(0x00, 0x9A, 0x00, 0x00), ctrl, "1000:    1.00 Mute acc3: OFF"},
        {0x1000, raw(0x00, 0x9C, 0xFF, 0x00), ctrl, "1000:    1.00 Drum.map: 255"},
        {0x1000, raw(0x00, 0x9E, 0x05, 0x01), ctrl, "1000:    1.00 KBD1.prog: C16"},
        {0x1000, raw(0x00, 0xA0, 0x07, 0x02), ctrl, "1000:    1.00 KBD2.prog: Dr8"},
        {0x1000, raw(0x00, 0xA2, 0x7F, 0x00), ctrl, "1000:    1.00 KBD1.octave: 127"},
        {0x1000, raw(0x00, 0xA4, 0x80, 0x00), ctrl, "1000:    1.00 KBD2.octave: -128"},
        // b3 only matters for the program kinds.
        {0x1000, raw(0x00, 0x9C, 0x01, 0xFF), ctrl, "1000:    1.00 Drum.map: 1"},
        {0x1000, raw(0xFE, 0x81, 0x00, 0x00), ctrl, "1000:     TIE ARRANGEMENT: 11"},
    });
}

TEST(ControlEvents, KindsFrom19AreUnknownAfterThePosition) {
    for (int kind = 19; kind < 32; ++kind) {
        // Shifting binds tighter than |, so this is class 2, the kind in its five bits, and the
        // time's top bit: kind 19 gives 0xA7. That bit alone is 256 ticks, hence position 3.64,
        // which an unknown control event prints, unlike an unknown general one.
        const auto b1 = static_cast<std::uint8_t>(0x80 | kind << 1 | 1);
        char expected[64];
        std::snprintf(expected, sizeof expected, "1000:    3.64 unknown event: 00 %02X 00 00\n",
                      b1);
        EXPECT_EQ(event_line(0x1000, raw(0x00, b1, 0x00, 0x00), ctrl), expected) << kind;
    }
}

TEST(ChordEvents, SampleLines) {
    // The low half of b2 is the root and the high half the bass: 0x39 is root 9, A, over bass 3,
    // D#. The type is in bits 1 to 5 of b1. Each of the low seven bits of b3 adds a tension, from
    // b9 at bit 0 to 13 at bit 6, so 0x0A gives 9 and 11. Bit 7 prints nothing, as the last sample
    // shows.
    expect_lines({
        {0x0A20, raw(0x00, 0xC2, 0x70, 0x00), chords, "0A20:    1.00 C Maj  /G"},
        {0x0A24, raw(0x30, 0xDA, 0x39, 0x02), chords, "0A24:    1.48 A 7 9  /D#"},
        {0x0A28, raw(0xF0, 0xD4, 0x66, 0x0A), chords, "0A28:    3.48 F# m7 9 11  /F#"},
        {0x0A2C, raw(0x60, 0xFF, 0xF3, 0xFF), chords,
         "0A2C:    4.64 D# Chord??? b9 9 #9 11 #11 b13 13  /D#"},
        {0x0A30, raw(0xFE, 0xC3, 0x00, 0x80), chords, "0A30:     TIE C Maj  /C"},
    });
}

TEST(Classification, ClassAndTrackChooseTheDescriber) {
    // The top two bits of b1 are the class. Class 2 is a control event just on the control track,
    // and class 3 a chord just on the chord track; on the others tested they are notes. Read as a
    // note, class3 has velocity 0xC2 & 0x7E = 66 and length 0x70, 112 ticks, shown as 1.16.
    const bsqb::Event class2 = raw(0x00, 0x80, 0x30, 0x78); // kind 0 / a note
    const bsqb::Event class3 = raw(0x00, 0xC2, 0x70, 0x00); // type 1 / a note
    expect_lines({
        {0x1000, class2, ctrl, "1000:    1.00 ARRANGEMENT: 71"},
        {0x1000, class2, chords, "1000:    1.00 C4   V000  0.48"},
        {0x1000, class2, kbd, "1000:    1.00 C4   V000  0.48"},
        {0x1000, class3, chords, "1000:    1.00 C Maj  /G"},
        {0x1000, class3, ctrl, "1000:    1.00 C-1  V066  1.16"},
        {0x1000, class3, 16, "1000:    1.00 C-1  V066  1.16"},
        // Classes 0 and 1 are general events on every track.
        {0x1000, raw(0x00, 0x40, 0x07, 0x64), ctrl, "1000:    1.00 CTRL 007 100"},
        {0x1000, raw(0x00, 0x40, 0x07, 0x64), chords, "1000:    1.00 CTRL 007 100"},
    });
}

TEST(Classification, EndTrackAndBarAreKnownWithoutTheTrack) {
    // The converters find where a track ends by is_end_track(), and its bars
    // by is_bar(), without decoding: each must agree with the decoder on
    // every track.
    for (unsigned b1 = 0; b1 < 256; ++b1) {
        // b1 runs through all its values while the other bytes stay fixed, so time bit, selector
        // and class are all covered, including the classes whose meaning depends on the track.
        const bsq::EventWord e{0x00, static_cast<std::uint8_t>(b1), 0x05, 0x00};
        for (std::int16_t track = 0; track < bsq::tracks_per_bseq; ++track) {
            const bsq::EventKind kind = bsq::decode_event(e, track).kind;
            EXPECT_EQ(bsq::is_end_track(e), kind == bsq::EventKind::end_track)
                << "b1 " << b1 << " on track " << track;
            EXPECT_EQ(bsq::is_bar(e), kind == bsq::EventKind::bar)
                << "b1 " << b1 << " on track " << track;
        }
    }
}

TEST(Reader, OffsetsCountOnAndEndTrackStopsTheTrack) {
    // The zeros place the first event at 0xFFFC, so the second falls on 0x10000. Offsets have at
    // least four digits and grow to five there instead of wrapping to 0000. The note after END
    // TRACK must not appear.
    bsqb::Bytes bytes(0x10000 - 4, 0);
    for (const bsqb::Event& e : {bsqb::note(0, 60, 72, 48), bsqb::tempo(120), bsqb::end_track(),
                                 bsqb::note(0, 62, 72, 48)}) {
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    const auto listing = test::list_track(bytes, 0x10000 - 4, kbd);
    EXPECT_EQ(listing.out, "FFFC:    1.00 C4   V072  0.48\n"
                           "10000: TEMPO 120\n"
                           "10004: END TRACK 0\n");
    EXPECT_TRUE(listing.ended);
}

TEST(Reader, ACutLastEventIsDroppedAndTheResultIsZero) {
    // With a cut of 2 or 3 the 0x70 that marks END TRACK is already there, but an event counts
    // just when all four bytes are read, so the track is not reported as ended.
    for (std::size_t cut = 1; cut <= 3; ++cut) {
        bsqb::Bytes bytes = {0x00, 0x40, 0x07, 0x64, 0x00, 0x70, 0x00, 0x00};
        bytes.resize(4 + cut);
        const auto listing = test::list_track(bytes, 0, kbd);
        EXPECT_EQ(listing.out, "0000:    1.00 CTRL 007 100\n") << cut;
        EXPECT_FALSE(listing.ended);
    }
}

} // namespace
