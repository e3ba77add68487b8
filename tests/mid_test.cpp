// End-to-end tests of bsq2mid: every file it writes is read back by Debian's
// midicsv, and its records are held against what the builder file says.
#include "cli_support.h"
#include "demo_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::Cli;
using test::Outcome;

constexpr std::uint8_t meter_4_4 = 0x13;
constexpr std::uint8_t meter_3_8 = 0x22;
constexpr std::uint8_t meter_3_16 = 0x32;

class Mid : public Cli {
  protected:
    // BSEQ 0 of `image`, converted and read back by midicsv: the records of
    // the given types, as midicsv writes them.
    std::vector<std::string> convert(const bsqb::Image& image,
                                     std::initializer_list<std::string> types) {
        write("in.bsq", bsqb::build(image));
        const Outcome r = run("\"$M\" -f -b 0 -o out.mid in.bsq && midicsv out.mid");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> kept;
        for (const std::string& line : lines(r.out)) {
            for (const std::string& type : types) {
                if (line.find(", " + type + ",") != std::string::npos) {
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
    expect_cases({
        {"\"$M\"", "", usage, 2},
        {"\"$M\" -x two.bsq", "", usage, 2},
        {"\"$M\" -b 10 two.bsq", "", usage, 2},
        {"\"$M\" -o x.mid two.bsq", "", usage, 2},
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
        {"\"$M\" -d no-such songs/SET1.BSQ", "",
         "no-such/SET1-0.mid: No such file or directory\n"
         "no-such/SET1-1.mid: No such file or directory\n"
         "no-such/SET1-5.mid: No such file or directory\n",
         1},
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
    // A FIFO in the way is replaced with -f, not opened (which would wait
    // for a writer).
    expect_cases({
        {"mkdir fifo && mkfifo fifo/SET1-0.mid && timeout 10 \"$M\" -f -b 0 -d fifo "
         "songs/SET1.BSQ && test -f fifo/SET1-0.mid && echo replaced",
         "replaced\n", "", 0},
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

} // namespace
