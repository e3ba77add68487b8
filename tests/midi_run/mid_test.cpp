// End-to-end tests of bsq2mid: every file it writes is read back by Debian's
// midicsv, and its records are held against what the builder file says.
#include "cli_support.h"
#include "demo_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using test::Cli;
using test::Outcome;

constexpr std::uint8_t meter_4_4 = 0x13;
constexpr std::uint8_t meter_3_8 = 0x22;
constexpr std::uint8_t meter_3_16 = 0x32;

// Program words: their names as the listing shows them.
constexpr std::uint16_t a11 = 0x0000;
constexpr std::uint16_t a21 = 0x0008;
constexpr std::uint16_t b12 = 0x0041; // bank select 0, program 65
constexpr std::uint16_t c11 = 0x0100; // bank select 1, program 0
constexpr std::uint16_t d33 = 0x0152; // bank select 1, program 82
constexpr std::uint16_t dr1 = 0x0200; // drum kits: bank bits 0x200
constexpr std::uint16_t dr2 = 0x0201;
constexpr std::uint16_t dr3 = 0x0202;
constexpr std::uint16_t dr4 = 0x0203;
constexpr std::uint16_t dr6 = 0x0205;
constexpr std::uint16_t dr8 = 0x023F; // bits 3 to 5 play no part

// A map of four names; other names follow the default rule.
constexpr char map_text[] =
    "# keyboard name, then a program 1..128 [bank MSB [bank LSB]], or drums\n"
    "A11   drums\n"
    "\n"
    "Dr1   33  5  7   # a drum kit's name, played as a melodic program\n"
    "B12\t49\t2\r\n"
    "Dr2 drums\n";

// TRACK k CONTROL DATA (record k - 1) of a parameter block: its program,
// volume, pan code and bend range; 255 for the last three sets none of them.
void set_record(bsqb::Params& params, int record, std::uint16_t program, std::uint8_t volume = 255,
                std::uint8_t pan = 255, std::uint8_t bendrange = 255) {
    const std::size_t r = bsqb::field::track_control(record);
    params.word(r + bsqb::field::tc_program, program)
        .byte(r + bsqb::field::tc_volume, volume)
        .byte(r + bsqb::field::tc_pan, pan)
        .byte(r + bsqb::field::tc_bendrange, bendrange);
}

class Mid : public Cli {
  protected:
    // BSEQ 0 of `image`, converted and read back by midicsv: the records of
    // the given types, as midicsv writes them.
    // With `options` given to bsq2mid besides.
    std::vector<std::string> convert(const bsqb::Image& image,
                                     std::initializer_list<std::string> types,
                                     const std::string& options = "") {
        write("in.bsq", bsqb::build(image));
        const Outcome r =
            run("\"$M\" " + options + " -f -b 0 -o out.mid in.bsq && midicsv out.mid");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> kept;
        for (const std::string& line : lines(r.out)) {
            for (const std::string& type : types) {
                // A record's type, with its fields after it or none.
                const std::string field = ", " + type;
                if (line.find(field + ",") != std::string::npos ||
                    (line.size() >= field.size() &&
                     line.compare(line.size() - field.size(), field.size(), field) == 0)) {
                    kept.push_back(line);
                }
            }
        }
        return kept;
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            result.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return result;
    }
};

TEST_F(Mid, BarsOfMixedMetersNamedOnSomeTracksOnly) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).byte(bsqb::field::tempo, 90);
    // Bar 0 is 4/4 from the Beat (384 ticks), bar 1 3/8 (144), bar 2 3/16 (72),
    // named on EXTRA TRACK 1 only, bar 3 4/4 again; the keyboard track skips
    // bar 2.
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48),   bsqb::bar(1, meter_3_8),
                                        bsqb::note(0, 62, 100, 0),    bsqb::bar(3, meter_4_4),
                                        bsqb::note(510, 64, 100, 96), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1] = {bsqb::bar(2, meter_3_16), bsqb::note(24, 67, 50, 24),
                                            bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Time_signature", "Note_on_c", "Note_off_c"}),
              (std::vector<std::string>{
                  "1, 0, Time_signature, 4, 2, 24, 8",
                  "1, 384, Time_signature, 3, 3, 24, 8",
                  "1, 528, Time_signature, 3, 4, 24, 8",
                  "1, 600, Time_signature, 4, 2, 24, 8",
                  "2, 0, Note_on_c, 0, 60, 100",
                  "2, 48, Note_off_c, 0, 60, 0",
                  "2, 384, Note_on_c, 0, 62, 100", // length 0 lasts one tick
                  "2, 385, Note_off_c, 0, 62, 0",
                  "2, 600, Note_on_c, 0, 64, 100", // position TIE: the start of bar 3
                  "2, 696, Note_off_c, 0, 64, 0",
                  "3, 552, Note_on_c, 6, 67, 50", // EXTRA TRACK 1 is channel 7
                  "3, 576, Note_off_c, 6, 67, 0",
              }));
}

TEST_F(Mid, TiedNotesAreOneNote) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4);
    image.tracks[0][bsqb::kbd_track] = {
        bsqb::note(0, 60, 80, 510),   // held to the end of bar 0 ...
        bsqb::note(0, 62, 70, 254),   // a tie that nothing continues
        bsqb::note(450, 65, 60, 254), // a tie placed past its bar's end: one tick
        bsqb::bar(1, meter_4_4),
        bsqb::note(510, 60, 80, 254), // ... over bar 1 ...
        bsqb::bar(2, meter_3_8),
        bsqb::note(510, 60, 80, 48), // ... and 48 ticks into bar 2
        bsqb::note(510, 64, 90, 12), // at TIE, but nothing held: a note of its own
        bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Note_on_c", "Note_off_c"}), (std::vector<std::string>{
                                                               "2, 0, Note_on_c, 0, 60, 80",
                                                               "2, 0, Note_on_c, 0, 62, 70",
                                                               "2, 384, Note_off_c, 0, 62, 0",
                                                               "2, 450, Note_on_c, 0, 65, 60",
                                                               "2, 451, Note_off_c, 0, 65, 0",
                                                               "2, 768, Note_on_c, 0, 64, 90",
                                                               "2, 780, Note_off_c, 0, 64, 0",
                                                               "2, 816, Note_off_c, 0, 60, 0",
                                                           }));
}

TEST_F(Mid, ConductorAndChords) {
    bsqb::Image image;
    image.params[0]
        .name("Set/../x")
        .byte(bsqb::field::tempo, 70)
        .byte(bsqb::field::beat, meter_4_4);
    image.tracks[0][bsqb::ctrl_track] = {bsqb::control(1, 96, 0), bsqb::control(10, 96, 2),
                                         bsqb::control(25, 0, 0), bsqb::end_track()};
    image.tracks[0][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0),
                                          bsqb::chord(192, 13, 9, 3, 0x02),
                                          bsqb::note(0, 60, 40, 12), bsqb::end_track()};
    image.tracks[0][bsqb::tempo_track] = {bsqb::tempo(120), bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Title_t", "Tempo", "Text_t", "Marker_t", "Note_on_c", "Note_off_c"}),
              (std::vector<std::string>{
                  "1, 0, Title_t, \"Set/../x\"",
                  "1, 0, Tempo, 600000", // Tempo 70 + 30 BPM
                  "1, 0, Marker_t, \"C Maj  /G\"",
                  "1, 0, Tempo, 500000", // the tempo track's TEMPO 120
                  "1, 96, Text_t, \"STYLE: P11\"",
                  "1, 96, Text_t, \"Mute bass: ON\"",
                  "1, 192, Marker_t, \"A 7 9  /D#\"",
                  "2, 0, Title_t, \"CHORDS\"",
                  // C Maj over G: bass 36 + 7, then C E G from 48.
                  "2, 0, Note_on_c, 15, 43, 64",
                  "2, 0, Note_on_c, 15, 48, 64",
                  "2, 0, Note_on_c, 15, 52, 64",
                  "2, 0, Note_on_c, 15, 55, 64",
                  "2, 192, Note_off_c, 15, 43, 0",
                  "2, 192, Note_off_c, 15, 48, 0",
                  "2, 192, Note_off_c, 15, 52, 0",
                  "2, 192, Note_off_c, 15, 55, 0",
                  // A7 with 9 over D#, to the end of the bar.
                  "2, 192, Note_on_c, 15, 39, 64",
                  "2, 192, Note_on_c, 15, 57, 64",
                  "2, 192, Note_on_c, 15, 61, 64",
                  "2, 192, Note_on_c, 15, 64, 64",
                  "2, 192, Note_on_c, 15, 67, 64",
                  "2, 192, Note_on_c, 15, 71, 64",
                  "2, 384, Note_off_c, 15, 39, 0",
                  "2, 384, Note_off_c, 15, 57, 0",
                  "2, 384, Note_off_c, 15, 61, 0",
                  "2, 384, Note_off_c, 15, 64, 0",
                  "2, 384, Note_off_c, 15, 67, 0",
                  "2, 384, Note_off_c, 15, 71, 0",
              }));
    // The unknown control kind and the note on the chord track (class 2, so a
    // note there) are left out.
    const Outcome v = run("\"$M\" -v -f -b 0 -o out.mid in.bsq");
    EXPECT_EQ(v.err,
              "out.mid: 2 tracks, 10 notes, 2 events left out, 0 notes shortened, 0 merged\n");
}

TEST_F(Mid, ChordsSoundToTheNextChordInTickOrder) {
    // Out of file order; "-" and type 25 sound nothing but end the chord
    // before them; of two chords at one tick the first lasts no time.
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4);
    image.tracks[0][bsqb::chord_track] = {
        bsqb::chord(192, 8, 2, 2, 0), // D m
        bsqb::chord(0, 1, 0, 0, 0),   // C Maj
        bsqb::chord(96, 0, 0, 0, 0),  // -
        bsqb::chord(288, 1, 7, 7, 0), // G Maj, ended at once by G 7
        bsqb::chord(240, 25, 0, 0, 0),
        bsqb::chord(288, 13, 7, 7, 0), // G 7, to the end of the bar
        bsqb::end_track()};
    // Track 1 is the conductor; CHORDS is the only other.
    EXPECT_EQ(convert(image, {"Note_on_c", "Note_off_c"}),
              (std::vector<std::string>{
                  "2, 0, Note_on_c, 15, 36, 64",   "2, 0, Note_on_c, 15, 48, 64",
                  "2, 0, Note_on_c, 15, 52, 64",   "2, 0, Note_on_c, 15, 55, 64",
                  "2, 96, Note_off_c, 15, 36, 0",  "2, 96, Note_off_c, 15, 48, 0",
                  "2, 96, Note_off_c, 15, 52, 0",  "2, 96, Note_off_c, 15, 55, 0",
                  "2, 192, Note_on_c, 15, 38, 64", "2, 192, Note_on_c, 15, 50, 64",
                  "2, 192, Note_on_c, 15, 53, 64", "2, 192, Note_on_c, 15, 57, 64",
                  "2, 240, Note_off_c, 15, 38, 0", "2, 240, Note_off_c, 15, 50, 0",
                  "2, 240, Note_off_c, 15, 53, 0", "2, 240, Note_off_c, 15, 57, 0",
                  "2, 288, Note_on_c, 15, 43, 64", "2, 288, Note_on_c, 15, 55, 64",
                  "2, 288, Note_on_c, 15, 59, 64", "2, 288, Note_on_c, 15, 62, 64",
                  "2, 288, Note_on_c, 15, 65, 64", "2, 384, Note_off_c, 15, 43, 0",
                  "2, 384, Note_off_c, 15, 55, 0", "2, 384, Note_off_c, 15, 59, 0",
                  "2, 384, Note_off_c, 15, 62, 0", "2, 384, Note_off_c, 15, 65, 0",
              }));
}

TEST_F(Mid, EachFileIsTheSameWrittenAloneOrWithTheOthers) {
    // Written together, the files' words of settings and chords are made
    // apart from their conversions; each BSEQ has words of its own here.
    bsqb::Image image;
    for (std::size_t bseq = 0; bseq < 4; ++bseq) {
        const auto n = static_cast<unsigned>(bseq);
        image.tracks[bseq][bsqb::kbd_track] = {bsqb::note(0, 60 + n, 72, 48)};
        image.tracks[bseq][bsqb::ctrl_track] = {bsqb::control(0, 0, static_cast<std::uint8_t>(n)),
                                                bsqb::control(10, 96, 1)};
        image.tracks[bseq][bsqb::chord_track] = {bsqb::chord(0, 1 + n, n, 7, 0),
                                                 bsqb::chord(192, 13, 5, 5 + n, 0x02)};
    }
    write("in.bsq", bsqb::build(image));
    const Outcome r = run("\"$M\" in.bsq && for n in 0 1 2 3; do "
                          "\"$M\" -b $n -o - in.bsq | cmp - in-$n.mid || exit 1; done && "
                          "midicsv in-3.mid | grep -c 'Marker_t\\|Text_t'");
    EXPECT_EQ(r.out, "4\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Mid, TheExampleConvertsAndReadsBack) {
    const Outcome r = run("\"$M\" \"$SRC/examples/demo.bsq\" && for f in demo-*.mid; do "
                          "midicsv \"$f\" | head -n 1; done");
    EXPECT_EQ(r.out, "0, 0, Header, 1, 4, 96\n0, 0, Header, 1, 3, 96\n0, 0, Header, 1, 1, 96\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // What they hold, worked out from the example's listing (examples/demo.txt).
    expect_cases({
        // BSEQ 0's KBD TRACK: C4 V072 0.48, E4 V064 0.48, G4 V126 1.00 from
        // 1.00 on. Its chords at tick 0: C Maj /G at 1.00 and, after it in
        // the file, C Maj /C at TIE, the bar's start; the first ends where it
        // starts, the second sounds C2 C3 E3 G3 to A 7 9 /D# at 1.48: D#2, A3
        // C#4 E4 G4, and B4 its 9.
        {"midicsv demo-0.mid | grep -E '^2, [0-9]+, Note_(on|off)_c, 0, (60|64|67),' | "
         "sed -n 1,6p && midicsv demo-0.mid | grep -E '^4, (0|48), Note_'",
         "2, 0, Note_on_c, 0, 60, 72\n2, 48, Note_off_c, 0, 60, 0\n"
         "2, 48, Note_on_c, 0, 64, 64\n2, 96, Note_off_c, 0, 64, 0\n"
         "2, 96, Note_on_c, 0, 67, 126\n2, 192, Note_off_c, 0, 67, 0\n"
         "4, 0, Note_on_c, 15, 36, 64\n4, 0, Note_on_c, 15, 48, 64\n"
         "4, 0, Note_on_c, 15, 52, 64\n4, 0, Note_on_c, 15, 55, 64\n"
         "4, 48, Note_off_c, 15, 36, 0\n4, 48, Note_off_c, 15, 48, 0\n"
         "4, 48, Note_off_c, 15, 52, 0\n4, 48, Note_off_c, 15, 55, 0\n"
         "4, 48, Note_on_c, 15, 39, 64\n4, 48, Note_on_c, 15, 57, 64\n"
         "4, 48, Note_on_c, 15, 61, 64\n4, 48, Note_on_c, 15, 64, 64\n"
         "4, 48, Note_on_c, 15, 67, 64\n4, 48, Note_on_c, 15, 71, 64\n",
         "", 0},
        // BSEQ 1, in 6/8 (288 ticks a bar): C-1 V000 0.00 at 1.00 (one tick,
        // at velocity 1), C#-1 V030 TIE at 1.01 (to 288), G9 V126 5.31 at TIE
        // (0 to 511); EXTRA TRACK 8 (channel 15) G3 V080 0.40 in BAR 4, from 864.
        {"midicsv demo-1.mid | grep Note_",
         "2, 0, Note_on_c, 0, 0, 1\n2, 0, Note_on_c, 0, 127, 126\n2, 1, Note_off_c, 0, 0, 0\n"
         "2, 1, Note_on_c, 0, 1, 30\n2, 288, Note_off_c, 0, 1, 0\n"
         "2, 511, Note_off_c, 0, 127, 0\n3, 864, Note_on_c, 14, 55, 80\n"
         "3, 904, Note_off_c, 14, 55, 0\n",
         "", 0},
        // BSEQ 5: the conductor alone, 1/16 from its Beat, tempo 100 from its
        // block and from its TEMPO event: 600,000 microseconds a quarter.
        {"midicsv demo-5.mid | grep -E ', (Note_on_c|Note_off_c|Time_signature|Tempo),'",
         "1, 0, Time_signature, 1, 4, 24, 8\n1, 0, Tempo, 600000\n1, 0, Tempo, 600000\n", "", 0},
    });
}

TEST_F(Mid, Bsq2midCommandLine) {
    bsqb::Image named = bsqb::demo_image();
    named.params[0].name("../../etc");
    const bsqb::Bytes demo = bsqb::build(named);
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/songs") + " " +
                           test::shell_quoted(dir + "/out"))
                              .c_str()),
              0);
    write("songs/SET1.BSQ", demo);
    write("two.bsq", {'K', 'O'});
    write("cut.bsq", bsqb::Bytes(demo.begin(), demo.begin() + 2000));
    write("empty-dir.bsq", bsqb::build(bsqb::Image{}));
    const std::string usage = "usage: bsq2mid [-d DIR] [-b N] [-m MAP] [-f] [-v] FILE...\n"
                              "       bsq2mid -b N -o FILE [-m MAP] [-f] [-v] FILE\n";
    // A usage error names what is wrong on the line before the usage; an
    // empty -o is one, not the default name.
    const std::string bseq_number = "bsq2mid: -b wants a BSEQ number from 0 to 9, not ";
    expect_cases({
        {"\"$M\"", "", "bsq2mid: no FILE given\n" + usage, 2},
        {"\"$M\" -x two.bsq", "", "bsq2mid: unknown option -x\n" + usage, 2},
        {"\"$M\" -b", "", "bsq2mid: -b wants an argument\n" + usage, 2},
        {"\"$M\" -b 10 two.bsq", "", bseq_number + "'10'\n" + usage, 2},
        {"\"$M\" -b -1 two.bsq", "", bseq_number + "'-1'\n" + usage, 2},
        {"\"$M\" -b abc two.bsq", "", bseq_number + "'abc'\n" + usage, 2},
        {"\"$M\" -b '' two.bsq", "", bseq_number + "''\n" + usage, 2},
        {"\"$M\" -o x.mid two.bsq", "",
         "bsq2mid: -o names the file of one BSEQ: choose it with -b\n" + usage, 2},
        {"\"$M\" -o - two.bsq", "", "bsq2mid: -o - takes one BSEQ: choose it with -b\n" + usage, 2},
        {"\"$M\" -b 0 -o x.mid -d out two.bsq", "",
         "bsq2mid: -o and -d do not go together: -o names the file's folder too\n" + usage, 2},
        {"\"$M\" -b 0 -o '' two.bsq && ls", "", "bsq2mid: -o wants a file name, not ''\n" + usage,
         2},
        {"\"$M\" -b 0 -m '' two.bsq", "", "bsq2mid: -m wants a file name, not ''\n" + usage, 2},
        {"\"$M\" -d '' songs/SET1.BSQ && ls", "",
         "bsq2mid: -d wants a folder name, not ''\n" + usage, 2},
        // A -d that cannot take the files is told once, before any input is
        // read (no-such.bsq is not told).
        {"\"$M\" -d no-such no-such.bsq songs/SET1.BSQ", "", "no-such: No such file or directory\n",
         2},
        {"\"$M\" -d two.bsq songs/SET1.BSQ", "", "two.bsq: Not a directory\n", 2},
        {"\"$M\" -d two.bsq/ songs/SET1.BSQ", "", "two.bsq/: Not a directory\n", 2},
        // A folder is no file to write, with -f or without.
        {"\"$M\" -b 0 -o . songs/SET1.BSQ", "", ".: Is a directory\n", 1},
        {"\"$M\" -b 0 -o out songs/SET1.BSQ", "", "out: Is a directory\n", 1},
        {"\"$M\" -f -b 0 -o out/ songs/SET1.BSQ", "", "out/: Is a directory\n", 1},
        {"\"$M\" -f -b 0 -o . songs/SET1.BSQ && ls -A out", "", ".: Is a directory\n", 1},
        {"\"$M\" -b 0 -o x.mid two.bsq two.bsq", "",
         "bsq2mid: -o names the file of one BSEQ: give one FILE\n" + usage, 2},
        {"\"$M\" no-such.bsq", "", "no-such.bsq: No such file or directory\n", 1},
        {"\"$M\" two.bsq", "", "two.bsq is not a KORG bsq file\n", 1},
        {"\"$M\" cut.bsq", "", "cut.bsq: file ends before the track directory\n", 1},
        {"\"$M\" empty-dir.bsq", "", "empty-dir.bsq: no BSEQ is used\n", 1},
        {"\"$M\" -b 2 songs/SET1.BSQ", "", "songs/SET1.BSQ: BSEQ 2 is not used\n", 1},
        {"\"$M\" -b 0 -o - songs/SET1.BSQ >/dev/full", "", "-: No space left on device\n", 1},
        // Names come from FILE's stem and the number, never from the BSEQ names.
        {"\"$M\" -d out songs/SET1.BSQ && ls out", "SET1-0.mid\nSET1-1.mid\nSET1-5.mid\n", "", 0},
        {"\"$M\" -d out songs/SET1.BSQ", "", "out/SET1-0.mid: File exists\n", 1},
        {"\"$M\" -d out -b 1 -f -v songs/SET1.BSQ", "",
         "out/SET1-1.mid: 3 tracks, 4 notes, 0 events left out, 0 notes shortened, 0 merged\n", 0},
        {"\"$M\" -b 5 -o one.mid songs/SET1.BSQ && ls -A",
         ".err\n.out\ncut.bsq\nempty-dir.bsq\none.mid\nout\nsongs\ntwo.bsq\n", "", 0},
        {"\"$M\" -b 5 -o - songs/SET1.BSQ | head -c 4", "MThd", "", 0},
    });
    // The files are written side by side; each failure is told, in the
    // BSEQs' order, and the others are written all the same.
    expect_cases({
        {"mkdir -p busy/SET1-1.mid && \"$M\" -d busy songs/SET1.BSQ; echo $?; ls -A busy",
         "1\nSET1-1.mid\n", "busy/SET1-1.mid: Is a directory\n", 0},
        {"mkdir -p busy/SET1-1.mid && { \"$M\" -f -v -d busy songs/SET1.BSQ; echo $?; ls -A busy; }",
         "1\nSET1-0.mid\nSET1-1.mid\nSET1-5.mid\n",
         "busy/SET1-0.mid: 4 tracks, 24 notes, 4 events left out, 0 notes shortened, 0 merged\n"
         "busy/SET1-1.mid: Is a directory\n"
         "busy/SET1-5.mid: 1 tracks, 0 notes, 0 events left out, 0 notes shortened, 0 merged\n",
         0},
    });
    // A write that fails part of the way, here at a limit of 1 KiB a file
    // (SIGXFSZ ignored, so that the write fails with EFBIG), leaves nothing.
    // 1000 notes that do not overlap, so that none is merged away: 8 KB of
    // MIDI.
    bsqb::Image big;
    for (unsigned i = 0; i < 1000; ++i) {
        big.tracks[0][bsqb::kbd_track].push_back(bsqb::note(i % 500, 36 + i / 500, 72, 1));
    }
    write("big.bsq", bsqb::build(big));
    expect_cases({
        {"mkdir limited && (trap '' XFSZ; ulimit -f 1; \"$M\" -d limited big.bsq); "
         "echo $?; ls -A limited",
         "1\n", "limited/big-0.mid: File too large\n", 0},
    });
    // A FIFO in the way is not replaced, with -f or without: it is written,
    // for its reader.
    expect_cases({
        {"mkdir fifo && mkfifo fifo/SET1-0.mid && { timeout 10 cat fifo/SET1-0.mid >got & } && "
         "timeout 10 \"$M\" -f -b 0 -d fifo songs/SET1.BSQ && wait && test -p fifo/SET1-0.mid && "
         "\"$M\" -b 0 -o - songs/SET1.BSQ | cmp - got && echo written",
         "written\n", "", 0},
    });
    // A target that exists stops the whole run before anything is written.
    const Outcome partial =
        run("rm out/SET1-1.mid out/SET1-5.mid && \"$M\" -d out songs/SET1.BSQ; ls -A out");
    EXPECT_EQ(partial.out, "SET1-0.mid\n");
    EXPECT_EQ(partial.err, "out/SET1-0.mid: File exists\n");
    const Outcome help = run("\"$M\" --help");
    EXPECT_EQ(help.out.rfind(usage, 0), 0U);
    EXPECT_EQ(help.status, 0);
}

TEST_F(Mid, ADrumKitRecordPutsAnExtraTracksEventsOnChannel10) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4);
    set_record(image.params[0], 0, d33, 100, 15, 2);
    set_record(image.params[0], 1, dr4, 90, 0, 12);
    image.tracks[0][bsqb::extra_track_1] = {bsqb::note(0, 38, 80, 24), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 1] = {bsqb::note(0, 36, 100, 24), bsqb::bend(12, 0),
                                                bsqb::aftertouch(12, 50),
                                                bsqb::controller(24, 91, 40), bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Control_c", "Program_c", "Note_on_c", "Note_off_c", "Pitch_bend_c",
                              "Channel_aftertouch_c"}),
              (std::vector<std::string>{
                  // EXTRA TRACK 1, channel 7: D33, volume, pan CNT, bend range 2.
                  "2, 0, Control_c, 6, 0, 1",
                  "2, 0, Program_c, 6, 82",
                  "2, 0, Control_c, 6, 7, 100",
                  "2, 0, Control_c, 6, 10, 64",
                  "2, 0, Control_c, 6, 101, 0",
                  "2, 0, Control_c, 6, 100, 0",
                  "2, 0, Control_c, 6, 6, 2",
                  "2, 0, Note_on_c, 6, 38, 80",
                  "2, 24, Note_off_c, 6, 38, 0",
                  // EXTRA TRACK 2, channel 8 of its own, plays Dr4: no program,
                  // and every event on channel 10.
                  "3, 0, Control_c, 9, 7, 90",
                  "3, 0, Control_c, 9, 10, 0",
                  "3, 0, Control_c, 9, 101, 0",
                  "3, 0, Control_c, 9, 100, 0",
                  "3, 0, Control_c, 9, 6, 12",
                  "3, 0, Note_on_c, 9, 36, 100",
                  "3, 12, Pitch_bend_c, 9, 8192",
                  "3, 12, Channel_aftertouch_c, 9, 50",
                  "3, 24, Note_off_c, 9, 36, 0",
                  "3, 24, Control_c, 9, 91, 40",
              }));
}

TEST_F(Mid, ProgramEventsSwitchATrackBetweenDrumsAndItsOwnChannel) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, dr2);
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 35, 64, 24), bsqb::end_track()};
    image.tracks[0][3] = {// ??? TRACK 3, channel 2, no record
                          bsqb::note(0, 60, 50, 24),
                          bsqb::program_change(48, dr6), // writes nothing
                          bsqb::note(48, 38, 60, 24),
                          bsqb::program_change(96, b12),
                          bsqb::note(96, 62, 70, 24),
                          bsqb::program_change(144, dr8),
                          bsqb::note(144, 40, 80, 24),
                          bsqb::bend(150, 0),
                          bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Control_c", "Program_c", "Note_on_c", "Note_off_c", "Pitch_bend_c"}),
              (std::vector<std::string>{
                  // KBD TRACK starts with KBD1's Dr2: no program, channel 10.
                  "2, 0, Note_on_c, 9, 35, 64",
                  "2, 24, Note_off_c, 9, 35, 0",
                  "3, 0, Note_on_c, 1, 60, 50",
                  "3, 24, Note_off_c, 1, 60, 0",
                  "3, 48, Note_on_c, 9, 38, 60",
                  "3, 72, Note_off_c, 9, 38, 0",
                  "3, 96, Control_c, 1, 0, 0",
                  "3, 96, Program_c, 1, 65",
                  "3, 96, Note_on_c, 1, 62, 70",
                  "3, 120, Note_off_c, 1, 62, 0",
                  "3, 144, Note_on_c, 9, 40, 80",
                  "3, 150, Pitch_bend_c, 9, 8192",
                  "3, 168, Note_off_c, 9, 40, 0",
              }));
}

TEST_F(Mid, ATieAcrossAProgramSwitchGoesOnWhereItsNoteSounds) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, a11);
    set_record(image.params[0], 0, dr1);
    // Held to the end of bar 0, then continued at TIE in bar 1, after a
    // switch: KBD TRACK from A11 to a drum kit, EXTRA TRACK 1 the other way.
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 80, 254), bsqb::program_change(200, dr1),
                                        bsqb::bar(1, meter_4_4),    bsqb::note(510, 60, 80, 48),
                                        bsqb::note(0, 61, 70, 12),  bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1] = {
        bsqb::note(0, 36, 90, 254),  bsqb::program_change(100, a21), bsqb::bar(1, meter_4_4),
        bsqb::note(510, 36, 90, 24), bsqb::note(0, 37, 60, 12),      bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Control_c", "Program_c", "Note_on_c", "Note_off_c"}),
              (std::vector<std::string>{
                  "2, 0, Control_c, 0, 0, 0",
                  "2, 0, Program_c, 0, 0",
                  "2, 0, Note_on_c, 0, 60, 80",
                  "2, 384, Note_on_c, 9, 61, 70",
                  "2, 396, Note_off_c, 9, 61, 0",
                  "2, 432, Note_off_c, 0, 60, 0",
                  "3, 0, Note_on_c, 9, 36, 90",
                  "3, 100, Control_c, 6, 0, 0",
                  "3, 100, Program_c, 6, 8",
                  "3, 384, Note_on_c, 6, 37, 60",
                  "3, 396, Note_off_c, 6, 37, 0",
                  "3, 408, Note_off_c, 9, 36, 0",
              }));
}

TEST_F(Mid, TheMixerSetsWhatTheRecordHoldsInRange) {
    struct Case {
        std::uint8_t volume;
        std::uint8_t pan;
        std::uint8_t bendrange;
        std::vector<std::string> controllers; // EXTRA TRACK 1's, after its bank select
    };
    const Case cases[] = {
        {127, 0, 24, {"7, 127", "10, 0", "101, 0", "100, 0", "6, 24"}}, // L15
        {128, 14, 25, {"10, 59"}},                                      // L01
        {255, 15, 0, {"10, 64", "101, 0", "100, 0", "6, 0"}},           // CNT
        {0, 16, 255, {"7, 0", "10, 68"}},                               // R01
        {64, 30, 255, {"7, 64", "10, 127"}},                            // R15
        {255, 31, 255, {}},                                             // PRG
        {255, 255, 255, {}},                                            // OFF
    };
    for (const Case& c : cases) {
        bsqb::Image image;
        set_record(image.params[0], 0, a21, c.volume, c.pan, c.bendrange);
        image.tracks[0][bsqb::extra_track_1] = {bsqb::note(0, 60, 80, 24), bsqb::end_track()};
        std::vector<std::string> expected = {"2, 0, Control_c, 6, 0, 0"};
        for (const std::string& controller : c.controllers) {
            expected.push_back("2, 0, Control_c, 6, " + controller);
        }
        EXPECT_EQ(convert(image, {"Control_c"}), expected)
            << "volume " << int{c.volume} << ", pan " << int{c.pan} << ", bend range "
            << int{c.bendrange};
    }
}

TEST_F(Mid, ControllersUpTo119AreWrittenAndTheChannelModeMessagesLeftOut) {
    // Controllers 120 to 127 are the channel mode messages (123 is All
    // Notes Off, which would end the note that sounds here); a value above
    // 127 is no controller value. 107 is no CTRL event: it is TEMPO.
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, a11);
    image.tracks[0][bsqb::kbd_track] = {
        bsqb::note(0, 60, 80, 384),     bsqb::controller(96, 0, 5),
        bsqb::controller(96, 106, 1),   bsqb::controller(96, 108, 2),
        bsqb::controller(96, 119, 127), bsqb::controller(96, 119, 128),
        bsqb::controller(96, 120, 0),   bsqb::controller(96, 121, 0),
        bsqb::controller(96, 123, 0),   bsqb::controller(96, 127, 0),
        bsqb::controller(96, 64, 0),    bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Control_c", "Note_on_c", "Note_off_c"}),
              (std::vector<std::string>{
                  "2, 0, Control_c, 0, 0, 0", // bank select of A11
                  "2, 0, Note_on_c, 0, 60, 80",
                  "2, 96, Control_c, 0, 0, 5",
                  "2, 96, Control_c, 0, 106, 1",
                  "2, 96, Control_c, 0, 108, 2",
                  "2, 96, Control_c, 0, 119, 127",
                  "2, 96, Control_c, 0, 64, 0",
                  "2, 384, Note_off_c, 0, 60, 0",
              }));
    const Outcome v = run("\"$M\" -v -f -b 0 -o out.mid in.bsq");
    EXPECT_EQ(v.err,
              "out.mid: 2 tracks, 1 notes, 5 events left out, 0 notes shortened, 0 merged\n");
    EXPECT_EQ(v.status, 0);
}

TEST_F(Mid, OverlappingNotesOfAPitchAreShortenedAndMerged) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, a11);
    image.tracks[0][bsqb::kbd_track] = {
        bsqb::note(200, 60, 40, 10), // 200 to 210, placed first in the file
        bsqb::note(0, 60, 80, 96),   // 0 to 96: ends at 48, where the next starts
        bsqb::note(48, 60, 70, 96),  // 48 to 144 ...
        bsqb::note(48, 60, 50, 200), // ... and 48 to 248: one note to 248, ended at 200
        bsqb::note(0, 62, 90, 10),   // 0 to 10 ...
        bsqb::note(0, 62, 30, 5),    // ... and 0 to 5: one note, to 10
        bsqb::note(10, 62, 20, 5),   // starts where that one ends: untouched
        bsqb::note(0, 64, 60, 100),  // on channel 1 ...
        bsqb::program_change(20, dr1),
        bsqb::note(20, 64, 50, 30), // ... and on channel 10: both whole
        bsqb::end_track()};
    // Each chunk on its own: two tracks on channel 10 may overlap each other.
    set_record(image.params[0], 0, dr1);
    set_record(image.params[0], 1, dr1);
    image.tracks[0][bsqb::extra_track_1] = {bsqb::note(0, 36, 100, 96), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 1] = {bsqb::note(48, 36, 90, 96), bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Note_on_c", "Note_off_c", "End_track"}),
              (std::vector<std::string>{
                  "1, 0, End_track",
                  "2, 0, Note_on_c, 0, 60, 80",
                  "2, 0, Note_on_c, 0, 62, 90",
                  "2, 0, Note_on_c, 0, 64, 60",
                  "2, 10, Note_off_c, 0, 62, 0",
                  "2, 10, Note_on_c, 0, 62, 20",
                  "2, 15, Note_off_c, 0, 62, 0",
                  "2, 20, Note_on_c, 9, 64, 50",
                  "2, 48, Note_off_c, 0, 60, 0",
                  "2, 48, Note_on_c, 0, 60, 70",
                  "2, 50, Note_off_c, 9, 64, 0",
                  "2, 100, Note_off_c, 0, 64, 0",
                  "2, 200, Note_off_c, 0, 60, 0",
                  "2, 200, Note_on_c, 0, 60, 40",
                  "2, 210, Note_off_c, 0, 60, 0",
                  "2, 210, End_track", // not 248: the end of the merged note moved
                  "3, 0, Note_on_c, 9, 36, 100",
                  "3, 96, Note_off_c, 9, 36, 0",
                  "3, 96, End_track",
                  "4, 48, Note_on_c, 9, 36, 90",
                  "4, 144, Note_off_c, 9, 36, 0",
                  "4, 144, End_track",
              }));
    const Outcome v = run("\"$M\" -v -f -b 0 -o out.mid in.bsq");
    EXPECT_EQ(v.err,
              "out.mid: 4 tracks, 9 notes, 0 events left out, 2 notes shortened, 2 merged\n");
    EXPECT_EQ(v.status, 0);
}

TEST_F(Mid, ASustainPedalDownAtTheEndIsLetGo) {
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, a11);
    // Last in tick order, and in file order at its tick: 100, down.
    image.tracks[0][bsqb::kbd_track] = {bsqb::controller(48, 64, 0), bsqb::controller(48, 64, 100),
                                        bsqb::note(0, 60, 80, 96), bsqb::controller(20, 64, 0),
                                        bsqb::end_track()};
    set_record(image.params[0], 0, dr1);
    set_record(image.params[0], 1, a21);
    set_record(image.params[0], 2, a21);
    set_record(image.params[0], 3, a21);
    // Down on channel 10; a value above 127 is left out and does not count.
    image.tracks[0][bsqb::extra_track_1] = {bsqb::controller(0, 64, 127),
                                            bsqb::controller(10, 64, 200),
                                            bsqb::note(0, 36, 90, 48), bsqb::end_track()};
    // Down last in file order, up last in tick order.
    image.tracks[0][bsqb::extra_track_1 + 1] = {bsqb::controller(90, 64, 0),
                                                bsqb::controller(10, 64, 127),
                                                bsqb::note(0, 40, 90, 120), bsqb::end_track()};
    // 64 holds the notes, 63 does not.
    image.tracks[0][bsqb::extra_track_1 + 2] = {bsqb::controller(0, 64, 64),
                                                bsqb::note(0, 41, 90, 24), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 3] = {bsqb::controller(0, 64, 63),
                                                bsqb::note(0, 42, 90, 24), bsqb::end_track()};
    EXPECT_EQ(convert(image, {"Control_c", "Note_off_c", "End_track"}),
              (std::vector<std::string>{
                  "1, 0, End_track",
                  "2, 0, Control_c, 0, 0, 0",
                  "2, 20, Control_c, 0, 64, 0",
                  "2, 48, Control_c, 0, 64, 0",
                  "2, 48, Control_c, 0, 64, 100",
                  "2, 96, Note_off_c, 0, 60, 0",
                  "2, 96, Control_c, 0, 64, 0",
                  "2, 96, End_track",
                  "3, 0, Control_c, 9, 64, 127",
                  "3, 48, Note_off_c, 9, 36, 0",
                  "3, 48, Control_c, 9, 64, 0",
                  "3, 48, End_track",
                  "4, 0, Control_c, 7, 0, 0",
                  "4, 10, Control_c, 7, 64, 127",
                  "4, 90, Control_c, 7, 64, 0",
                  "4, 120, Note_off_c, 7, 40, 0",
                  "4, 120, End_track",
                  "5, 0, Control_c, 8, 0, 0",
                  "5, 0, Control_c, 8, 64, 64",
                  "5, 24, Note_off_c, 8, 41, 0",
                  "5, 24, Control_c, 8, 64, 0",
                  "5, 24, End_track",
                  "6, 0, Control_c, 10, 0, 0",
                  "6, 0, Control_c, 10, 64, 63",
                  "6, 24, Note_off_c, 10, 42, 0",
                  "6, 24, End_track",
              }));
}

TEST_F(Mid, AProgramMapPlaysTheProgramsItNamesAndTheRestByTheDefaultRule) {
    write("gm.map", bsqb::Bytes(std::begin(map_text), std::end(map_text) - 1));
    bsqb::Image image;
    image.params[0].byte(bsqb::field::beat, meter_4_4).word(bsqb::field::kbd1, a11);
    set_record(image.params[0], 0, dr1);
    set_record(image.params[0], 1, b12);
    set_record(image.params[0], 2, c11);
    set_record(image.params[0], 3, dr3);
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 80, 24), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1] = {bsqb::note(0, 61, 80, 24), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 1] = {bsqb::note(0, 62, 80, 24), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 2] = {
        bsqb::note(0, 63, 80, 24),
        bsqb::program_change(48, a11),
        bsqb::note(48, 64, 80, 24),
        bsqb::program_change(96, 0x0238), // Dr1 too: bits 3 to 5 play no part
        bsqb::note(96, 65, 80, 24),
        bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1 + 3] = {bsqb::note(0, 66, 80, 24), bsqb::end_track()};
    EXPECT_EQ(
        convert(image, {"Control_c", "Program_c", "Note_on_c"}, "-m gm.map"),
        (std::vector<std::string>{
            "2, 0, Note_on_c, 9, 60, 80", // A11 drums
            "3, 0, Control_c, 6, 0, 5",   // Dr1 program 33, bank 5 and 7
            "3, 0, Control_c, 6, 32, 7", "3, 0, Program_c, 6, 32", "3, 0, Note_on_c, 6, 61, 80",
            "4, 0, Control_c, 7, 0, 2", // B12 program 49, bank 2
            "4, 0, Program_c, 7, 48", "4, 0, Note_on_c, 7, 62, 80",
            "5, 0, Control_c, 8, 0, 1", // C11, not in the map
            "5, 0, Program_c, 8, 0", "5, 0, Note_on_c, 8, 63, 80", "5, 48, Note_on_c, 9, 64, 80",
            "5, 96, Control_c, 8, 0, 5", "5, 96, Control_c, 8, 32, 7", "5, 96, Program_c, 8, 32",
            "5, 96, Note_on_c, 8, 65, 80",
            "6, 0, Note_on_c, 9, 66, 80", // Dr3, not in the map
        }));
}

TEST_F(Mid, AMapThatCannotBeReadStopsTheRunBeforeAnything) {
    write("in.bsq", bsqb::build(bsqb::demo_image()));
    const char bad[] = "A11 1\n"
                       "Dr9 drums\n"
                       "A12 1 2 3 4   # too many\n"
                       "A11 2\n";
    write("bad.map", bsqb::Bytes(std::begin(bad), std::end(bad) - 1));
    expect_cases({
        {"\"$M\" -m bad.map in.bsq; echo $?; ls", "2\nbad.map\nin.bsq\n",
         "bad.map:2: Dr9 is not a program name\n"
         "bad.map:3: too many fields\n"
         "bad.map:4: A11 is mapped on line 1 already\n",
         0},
        {"\"$M\" -m no.map in.bsq no-such.bsq; echo $?; ls", "2\nbad.map\nin.bsq\n",
         "no.map: No such file or directory\n", 0},
        {"\"$M\" -m . -b 0 -o - in.bsq", "", ".: Is a directory\n", 2},
    });
}

// A map is refused at once unless it is a regular file of at most 4 MiB:
// a device that never ends, a FIFO without a writer (timeout's 124 would
// tell a run that waited), a file a byte too large. Each is told by the
// map's name, exit status 2, and nothing is written.
TEST_F(Mid, AMapIsARegularFileOfAtMostFourMiB) {
    bsqb::Image image;
    image.params[0].word(bsqb::field::kbd1, a11);
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48), bsqb::end_track()};
    write("in.bsq", bsqb::build(image));
    ASSERT_EQ(mkfifo((dir + "/fifo.map").c_str(), 0600), 0);
    // 4 MiB exactly: a comment line, then a line that maps A11, read too.
    const std::string last = "A11 drums\n";
    bsqb::Bytes at(std::size_t{4} * 1024 * 1024 - last.size(), '#');
    at.back() = '\n';
    at.insert(at.end(), last.begin(), last.end());
    write("at.map", at);
    at.insert(at.begin(), '\n');
    write("over.map", at);
    write("small.map", bsqb::Bytes(last.begin(), last.end()));
    expect_cases({
        {"timeout 10 \"$M\" -m /dev/zero -b 0 -o out.mid in.bsq", "",
         "/dev/zero: not a regular file\n", 2},
        {"timeout 10 \"$M\" -m fifo.map -b 0 -o out.mid in.bsq", "",
         "fifo.map: not a regular file\n", 2},
        {"\"$M\" -m over.map -b 0 -o out.mid in.bsq", "",
         "over.map: larger than a map may be (4 MiB)\n", 2},
        {"test ! -e out.mid", "", "", 0},
        {"\"$M\" -m at.map -b 0 -o at.mid in.bsq && \"$M\" -m small.map -b 0 -o small.mid in.bsq "
         "&& \"$M\" -b 0 -o none.mid in.bsq && cmp at.mid small.mid && ! cmp -s at.mid none.mid",
         "", "", 0},
    });
}

// A map's words in its messages: each byte below 0x20 or above 0x7E as
// \xHH, a backslash doubled, a word past 32 bytes cut with "...".
TEST_F(Mid, AMapsMessagesShowItsBytesPrintable) {
    write("in.bsq", bsqb::build(bsqb::demo_image()));
    const std::string text = std::string("A11 1\nZZ\0Q 1\nA12 \x1b[31mred\nA13 1 \xc3\n", 34) +
                             "B11 " + std::string(100'000'000 / 1000, '7') + "\nB12 1 0 a\\b\n";
    write("odd.map", bsqb::Bytes(text.begin(), text.end()));
    expect_cases({
        {"\"$M\" -m odd.map -b 0 -o out.mid in.bsq", "",
         "odd.map:2: ZZ\\x00Q is not a program name\n"
         "odd.map:3: \\x1b[31mred is neither drums nor a program 1 to 128\n"
         "odd.map:4: bank MSB \\xc3 is not 0 to 127\n"
         "odd.map:5: 77777777777777777777777777777777... is neither drums nor a program 1 to "
         "128\n"
         "odd.map:6: bank LSB a\\\\b is not 0 to 127\n",
         2},
    });
}

TEST_F(Mid, ManyFilesInOneRun) {
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image()); // BSEQs 0, 1 and 5
    bsqb::Image two;
    two.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    two.tracks[3][bsqb::kbd_track] = {bsqb::note(0, 62, 72, 48), bsqb::end_track()};
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/sub")).c_str()), 0);
    write("a.bsq", demo);
    write("sub/a.bsq", demo);
    write("b.bsq", bsqb::build(two)); // BSEQs 0 and 3
    const std::string usage = "usage: bsq2mid [-d DIR] [-b N] [-m MAP] [-f] [-v] FILE...\n"
                              "       bsq2mid -b N -o FILE [-m MAP] [-f] [-v] FILE\n";
    const std::string a_holds[] = {
        ": 4 tracks, 24 notes, 4 events left out, 0 notes shortened, 0 merged\n",
        ": 3 tracks, 4 notes, 0 events left out, 0 notes shortened, 0 merged\n",
        ": 1 tracks, 0 notes, 0 events left out, 0 notes shortened, 0 merged\n"};
    const std::string b_holds =
        ": 2 tracks, 1 notes, 0 events left out, 0 notes shortened, 0 merged\n";
    expect_cases({
        // One of three cannot be read: the other two are converted.
        {"mkdir one && \"$M\" -d one a.bsq missing.bsq b.bsq; echo $?; ls one",
         "1\na-0.mid\na-1.mid\na-5.mid\nb-0.mid\nb-3.mid\n",
         "missing.bsq: No such file or directory\n", 0},
        // Two inputs give one target: nothing is written.
        {"mkdir two && \"$M\" -d two b.bsq a.bsq sub/a.bsq; echo $?; ls two", "1\n",
         "a.bsq and sub/a.bsq both give two/a-0.mid\n", 0},
        // A target that exists, of any input, stops the run.
        {"mkdir three && : >three/b-3.mid && \"$M\" -d three a.bsq b.bsq; echo $?; ls three",
         "1\nb-3.mid\n", "three/b-3.mid: File exists\n", 0},
        // A target that is another of the inputs stops the run, even with -f.
        {"mkdir six && cp a.bsq six/a-0.mid && \"$M\" -f -d six a.bsq six/a-0.mid; echo $?; "
         "ls six",
         "1\na-0.mid\n", "six/a-0.mid: is the input file\n", 0},
        // -b over several: an input whose BSEQ N is unused is a failure.
        {"mkdir four && \"$M\" -v -b 1 -d four a.bsq b.bsq; echo $?; ls four", "1\na-1.mid\n",
         "b.bsq: BSEQ 1 is not used\nfour/a-1.mid" + a_holds[1], 0},
        // What each file holds, in the inputs' order and the BSEQs'.
        {"\"$M\" -f -v -d one b.bsq a.bsq", "",
         "one/b-0.mid" + b_holds + "one/b-3.mid" + b_holds + "one/a-0.mid" + a_holds[0] +
             "one/a-1.mid" + a_holds[1] + "one/a-5.mid" + a_holds[2],
         0},
        // A folder converted with the example map, as the README shows it.
        {"mkdir five && \"$M\" -m \"$SRC/examples/gm.map\" -d five *.bsq; echo $?; ls five",
         "0\na-0.mid\na-1.mid\na-5.mid\nb-0.mid\nb-3.mid\n", "", 0},
        {"\"$M\" -b 0 -o x.mid a.bsq b.bsq", "",
         "bsq2mid: -o names the file of one BSEQ: give one FILE\n" + usage, 2},
        {"\"$M\" -o x.mid a.bsq", "",
         "bsq2mid: -o names the file of one BSEQ: choose it with -b\n" + usage, 2},
    });
}

TEST_F(Mid, AThousandInputsTakeAFewOpenFilesAtOnce) {
    // An input is opened when its BSEQs are converted and closed when they
    // are written: the files open at once are bounded by the conversions
    // side by side (one a processor, each with its file being written), not
    // by the inputs. Input i uses BSEQ 0, its note's pitch 24 + i % 100, and
    // BSEQ 1 + i % 9, so that a file converted from another input shows.
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    const std::string limit = std::to_string(std::max(64U, 2 * processors + 16));
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/in")).c_str()), 0);
    const auto name = [](unsigned i) {
        const std::string digits = std::to_string(i);
        return "f" + std::string(4 - digits.size(), '0') + digits;
    };
    for (unsigned i = 0; i < 1000; ++i) {
        bsqb::Image image;
        image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 24 + i % 100, 72, 48), bsqb::end_track()};
        image.tracks[1 + i % 9][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
        write("in/" + name(i) + ".bsq", bsqb::build(image));
    }
    write("two.bsq", {'K', 'O'});
    // What a few of the files hold: input i's two files, and the pitch of
    // the note of its BSEQ 0, as midicsv reads it.
    const unsigned samples[] = {0, 1, 457, 998, 999};
    std::string shown = "for i in";
    std::string expected;
    for (const unsigned i : samples) {
        shown += " " + name(i).substr(1);
        expected += "out/" + name(i) + "-0.mid\nout/" + name(i) + "-" + std::to_string(1 + i % 9) +
                    ".mid\n" + std::to_string(24 + i % 100) + "\n";
    }
    shown += "; do ls out/f$i-*; midicsv out/f$i-0.mid | grep Note_on_c | cut -d , -f 5 | "
             "tr -d ' '; done";
    const Outcome all = run("ulimit -n " + limit + " && mkdir out && \"$M\" -d out in/*.bsq; " +
                            "echo $?; ls out | wc -l; " + shown);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out, "0\n2000\n" + expected);
    EXPECT_EQ(all.status, 0);
    // Inputs that cannot be read among them, at the start, in the middle and
    // at the end: each is told, in its place, and the others are written.
    const Outcome some = run("ulimit -n " + limit + " && mkdir -p out2 dir.bsq && \"$M\" -d out2 " +
                             "missing.bsq in/f0[0-4]*.bsq dir.bsq two.bsq in/f0[5-9]*.bsq in/; " +
                             "echo $?; ls out2 | wc -l");
    EXPECT_EQ(some.err, "missing.bsq: No such file or directory\n"
                        "dir.bsq: Is a directory\n"
                        "two.bsq is not a KORG bsq file\n"
                        "in/: Is a directory\n");
    EXPECT_EQ(some.out, "1\n2000\n");
    EXPECT_EQ(some.status, 0);
}

TEST_F(Mid, AnInputReplacedOrWrittenAfterItWasReadIsNotConverted) {
    // The inputs are read, their targets checked, then each is opened again
    // when its BSEQs are converted: one that is not the file read then, or
    // not as it was, is told and left out; the others are written.
    // The inputs hold0 to holdN (N the processors, one conversion each)
    // come first, their targets FIFOs. The first FIFO is opened here: once
    // its MIDI comes, the checks are over, and all N conversions are held by
    // the other FIFOs, which have no reader yet, so that the inputs after
    // them are not opened again until those are read. Meanwhile, one is
    // replaced by another file, one written again with as many bytes (its
    // time of writing set apart before), and one removed.
    const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
    bsqb::Image one;
    one.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    std::string holds;
    std::string held; // the FIFOs without a reader
    for (unsigned i = 0; i <= processors; ++i) {
        const std::string n = std::to_string(i);
        write("hold" + n + ".bsq", bsqb::build(one));
        holds += " hold" + n + ".bsq";
        held += i == 0 ? "" : " out/hold" + n + "-0.mid";
    }
    bsqb::Image other = one;
    other.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 62, 72, 48), bsqb::end_track()};
    for (const char* name : {"replaced.bsq", "rewritten.bsq", "removed.bsq", "kept.bsq"}) {
        write(name, bsqb::build(one));
    }
    write("other.bsq", bsqb::build(other));
    const Outcome r = run(
        "touch -d @1000000000 rewritten.bsq && mkdir out && mkfifo out/hold0-0.mid" + held +
        " && exec 3<>out/hold0-0.mid && { { timeout 20 \"$M\" -f -d out" + holds +
        " replaced.bsq rewritten.bsq removed.bsq kept.bsq 3<&-; echo \"status $?\"; } & } && "
        "timeout 10 head -c 4 <&3 && echo && cp other.bsq new.bsq && mv new.bsq replaced.bsq && "
        "cat other.bsq >rewritten.bsq && rm removed.bsq && for f in" +
        held + "; do timeout 10 cat \"$f\" >/dev/null; done; wait; ls out | grep -v hold");
    EXPECT_EQ(r.err, "replaced.bsq: file changed since it was first read\n"
                     "rewritten.bsq: file changed since it was first read\n"
                     "removed.bsq: No such file or directory\n");
    EXPECT_EQ(r.out, "MThd\nstatus 1\nkept-0.mid\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Mid, TheChecksBeforeWritingCostTheSameForEachFileHoweverManyThereAre) {
    // Each target is held against every input (none may be one), so the
    // files a run looks up must grow with the number of inputs, not with its
    // square: counted for 20 and for 80 copies of the example (three
    // targets each), replacing the files of the run before.
    if (std::system("strace -f -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());
    for (int i = 0; i < 80; ++i) {
        write("c" + std::to_string(100 + i) + ".bsq", demo);
    }
    const auto lookups = [this](int inputs) {
        const std::string n = std::to_string(inputs);
        const Outcome r =
            run("mkdir -p o" + n + " && \"$M\" -d o" + n + " $(ls c*.bsq | head -n " + n +
                ") && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                "strace -f -qq -o trace" +
                n + " -e trace=stat,lstat,newfstatat,statx \"$M\" -f -d o" + n +
                " $(ls c*.bsq | head -n " + n + ") && wc -l <trace" + n);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        return std::stod(r.out.empty() ? "0" : r.out);
    };
    const double few = lookups(20);
    const double many = lookups(80);
    EXPECT_GT(few, 0);
    EXPECT_LT(many / 80, 1.5 * few / 20) << few << " lookups for 20 files, " << many << " for 80";
}

TEST_F(Mid, EachFileChangesItsFolderOnceANewNameAndTwiceOverAFileThere) {
    // The calls that change the names in the output folder (link, rename),
    // counted for 20 and for 80 copies of the example (three targets each):
    // into an empty folder one link a file; over the files of the run
    // before, with -f, a link under a temporary name and the rename over
    // the file, with no call that fails (a link tried first under the name
    // that the file there holds).
    if (std::system("strace -f -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());
    for (int i = 0; i < 80; ++i) {
        write("c" + std::to_string(100 + i) + ".bsq", demo);
    }
    const std::string traced = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                               "strace -f -qq -o trace -e trace=link,linkat,rename,renameat,"
                               "renameat2 ";
    const std::string counts = " && grep -vc 'resumed>' trace; grep -c '= -1' trace; ls o | wc -l";
    for (const int inputs : {20, 80}) {
        const std::string n = std::to_string(inputs);
        const std::string files = " $(ls c*.bsq | head -n " + n + ")";
        const std::string targets = std::to_string(3 * inputs) + "\n";
        const std::string twice = std::to_string(6 * inputs) + "\n";
        const Outcome fresh =
            run("rm -rf o && mkdir o && " + traced + "\"$M\" -d o" + files + counts);
        EXPECT_EQ(fresh.out, targets + "0\n" + targets) << n;
        EXPECT_EQ(fresh.err, "") << n;
        const Outcome over = run(traced + "\"$M\" -f -d o" + files + counts);
        EXPECT_EQ(over.out, twice + "0\n" + targets) << n;
        EXPECT_EQ(over.err, "") << n;
        EXPECT_EQ(over.status, 0) << n;
    }
}

TEST_F(Mid, ACountOfTheFilesDoneIsKeptOnATerminal) {
    // Eleven inputs, standard error a terminal (script's), standard output
    // not: the count goes there, and is erased at the end.
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());
    std::string names;
    for (int i = 1; i <= 11; ++i) {
        names += " s" + std::to_string(i) + ".bsq";
        write("s" + std::to_string(i) + ".bsq", demo);
    }
    std::string counted;
    for (int i = 1; i <= 11; ++i) {
        counted += "\rfile " + std::to_string(i) + " of 11";
    }
    counted += "\r" + std::string(13, ' ') + "\r";
    const Outcome eleven =
        run("mkdir a && script -qec \"\\\"$M\\\" -d a" + names + " >/dev/null\" /dev/null");
    EXPECT_EQ(eleven.out, counted);
    EXPECT_EQ(eleven.err, "");
    EXPECT_EQ(eleven.status, 0);
    // Ten are not counted.
    const Outcome ten = run("mkdir b && script -qec \"\\\"$M\\\" -d b" +
                            names.substr(0, names.rfind(' ')) + " >/dev/null\" /dev/null");
    EXPECT_EQ(ten.out, "");
    EXPECT_EQ(ten.status, 0);
    EXPECT_EQ(run("ls a | wc -l").out, "33\n");
}

} // namespace
