// End-to-end tests of bsqsurvey: built files whose bytes are chosen so that
// the report is known, the files it cannot read, its JSON read back by
// Python's json and checked against its schema, and the counts of parts
// adding up to those of the whole.
#include "cli_support.h"

#include <string>

namespace {

// The literals expected below (x20, 9552, the pitches 60 to 63) are worked out for four files.
// Only the totals of BSEQs follow this constant, so a change here means working the others out
// again.
constexpr int files = 4;
// BSEQs 0 to 4. Those expectations that split all BSEQs from the used ones rest on this cut: two
// of these five are odd, against five of all ten.
constexpr int used_bseqs = 5; // of the ten of each file, the first have tracks

// BSEQ b of file f: chord_latch on in the odd BSEQs, the tempo 100 + b % 4
// (stored 70..73); byte 35 always 0x5A; byte 36 bit 6 set exactly when
// chord_latch is on; byte 37 from a generator; byte 38 bit 2, named
// fill_in, set in BSEQ 3 alone; byte 39 the tempo's stored value.
bsqb::Bytes known_file(int f, unsigned& seed) {
    bsqb::Image image;
    for (int b = 0; b < 10; ++b) {
        const bool latch = b % 2 == 1;
        // An odd tempo falls on the odd BSEQs, so the tempo settles byte 36 as well as chord_latch
        // does; the report is still expected to name chord_latch. The reverse fails for byte 39:
        // chord_latch on leaves both 71 and 73 open.
        const auto tempo = static_cast<std::uint8_t>(70 + b % 4);
        // The caller's seed is carried on, so byte 37 does not repeat the same ten values from
        // file to file. Unsigned arithmetic wraps, which keeps the sequence well defined.
        seed = seed * 1103515245U + 12345U;
        image.params[static_cast<std::size_t>(b)]
            .byte(bsqb::field::tempo, tempo)
            .byte(bsqb::field::chord_flags, latch ? 0x10 : 0x00)
            .byte(35, 0x5A)
            .byte(36, latch ? 0x40 : 0x00)
            .byte(37, static_cast<std::uint8_t>(seed >> 16U))
            .byte(38, b == 3 ? 0x04 : 0x00)
            .byte(39, tempo);
        // The other five BSEQs keep their parameters but get no track, so they count among all
        // BSEQs and not among the used.
        if (b < used_bseqs) {
            // One pitch per file, 60 to 63, which gives the note field four values of equal count.
            image.tracks[static_cast<std::size_t>(b)][bsqb::kbd_track] = {
                bsqb::note(0, static_cast<unsigned>(60 + f), 100, 48), bsqb::end_track()};
        }
    }
    return bsqb::build(image);
}

class Survey : public test::Cli {
  protected:
    // The known files in DIR/corpus/f0.bsq ...; their paths, as a shell line's words.
    std::string write_known() {
        EXPECT_EQ(std::system(("mkdir -p " + test::shell_quoted(dir + "/corpus")).c_str()), 0);
        // A fixed start, so that every call writes the same bytes and the expected reports hold
        // from run to run.
        unsigned seed = 7;
        std::string words;
        for (int f = 0; f < files; ++f) {
            const std::string name = "corpus/f" + std::to_string(f) + ".bsq";
            write(name, known_file(f, seed));
            words += " " + name;
        }
        return words;
    }
    // Only the program's path is quoted. The arguments reach the shell as they are, so they may be
    // several words, with paths relative to the test's directory.
    static std::string survey(const std::string& arguments) {
        return test::shell_quoted(BSQSURVEY_EXE) + " " + arguments;
    }
};

// A match anywhere in the text. A newline at the end of `line` pins the end of the report's line;
// without one, more may follow.
bool holds(const std::string& text, const std::string& line) {
    return text.find(line) != std::string::npos;
}

TEST_F(Survey, TellsTheConstantTheCopiedBitTheRandomByteAndTheNamedBit) {
    write_known();
    // The bytes spell "params 38.2 fill_in 0=OFF 1=ON" and a newline: a name for bit 2 of byte 38
    // and for both its values.
    EXPECT_TRUE(bsqb::write_file(dir + "/names.txt",
                                 bsqb::Bytes{'p', 'a', 'r', 'a', 'm', 's', ' ', '3', '8', '.', '2',
                                             ' ', 'f', 'i', 'l', 'l', '_', 'i', 'n', ' ', '0', '=',
                                             'O', 'F', 'F', ' ', '1', '=', 'O', 'N', '\n'}));
    const test::Outcome r = run(survey("--names names.txt corpus"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string all = std::to_string(files * 10);
    const std::string used = std::to_string(files * used_bseqs);
    // 4 files of 2308 bytes and 5 tracks of one paragraph each.
    EXPECT_TRUE(holds(r.out, "files: 4 read, 0 not read; sizes 2388 to 2388 bytes, 9552 in all\n"))
        << r.out;
    EXPECT_TRUE(holds(r.out, "parameter blocks: " + all + " BSEQs, " + used + " used")) << r.out;
    // known_file leaves bytes 33 and 34 at zero, and they share one line; byte 35 has another
    // value and starts its own.
    EXPECT_TRUE(
        holds(r.out, "  33-34     not read               constant 00 | used: constant 00\n"))
        << r.out;
    EXPECT_TRUE(
        holds(r.out, "  35        not read               constant 5A | used: constant 5A\n"))
        << r.out;
    // Odd BSEQs latch: 20 of 40 over all, 8 of 20 over the used (BSEQs 1 and 3).
    EXPECT_TRUE(holds(r.out, "  36        not read               2 values: 00 x20, 40 x20; "
                             "varies 0x40 | used: 2 values: 00 x12, 40 x8; varies 0x40\n"))
        << r.out;
    // BSEQ 3 is a used one, so its 4 ONs stand in both counts: 36 + 4 of 40, 16 + 4 of 20. The
    // mask 0x01 is that of the one-bit field, not the 0x04 of the whole byte.
    EXPECT_TRUE(holds(r.out, "  38.2      fill_in                2 values: OFF x36, ON x4; "
                             "varies 0x01 | used: 2 values: OFF x16, ON x4; varies 0x01\n"))
        << r.out;
    EXPECT_TRUE(holds(r.out, "  params byte 36               follows chord_latch 100% (gain 100%)"))
        << r.out;
    EXPECT_TRUE(
        holds(r.out, "byte 36 bit 6 is set exactly when chord_latch is ON: 40 of 40 BSEQs\n"))
        << r.out;
    EXPECT_TRUE(holds(r.out, "  params byte 37               follows nothing")) << r.out;
    EXPECT_TRUE(holds(r.out, "  params byte 39               follows tempo 100% (gain 100%)"))
        << r.out;
    EXPECT_TRUE(holds(r.out, "byte 39 holds tempo's stored value: 40 of 40 BSEQs\n")) << r.out;
    // The constant piece follows nothing, for it does not vary.
    EXPECT_FALSE(holds(r.out, "params byte 35 ")) << r.out;
    EXPECT_TRUE(holds(r.out, "  KBD      NOTE        20\n")) << r.out;
    EXPECT_TRUE(holds(r.out, "    note       4 values: 60 x5, 61 x5, 62 x5, 63 x5\n")) << r.out;
    // A note and END TRACK take 8 of a paragraph's 16 bytes, which leaves 8 in each of 20 tracks:
    // 160.
    EXPECT_TRUE(holds(r.out, "tracks: 20 read, 0 without END TRACK, 0 run into the next, "
                             "160 bytes after END TRACK (in 20 tracks)\n"))
        << r.out;
}

TEST_F(Survey, CountsTheFilesItCannotReadAndEndsWithOne) {
    write_known();
    // The directory below corpus shows that the search goes down, and the name's .BSQ that
    // capitals are accepted.
    EXPECT_EQ(std::system(("mkdir -p " + test::shell_quoted(dir + "/corpus/deeper")).c_str()), 0);
    EXPECT_TRUE(bsqb::write_file(dir + "/corpus/deeper/notes.BSQ",
                                 bsqb::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 's', 'q', '\n'}));
    // Neither reported nor counted: the 2 files not read are notes.BSQ and missing.bsq.
    EXPECT_TRUE(bsqb::write_file(dir + "/corpus/readme.txt", bsqb::Bytes{'x'}));
    const test::Outcome r = run(survey("corpus missing.bsq"));
    EXPECT_EQ(r.err, "corpus/deeper/notes.BSQ is not a KORG bsq file\n"
                     "missing.bsq: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
    // Files that fail do not stop the report. The cut at the first semicolon leaves the sizes out
    // of the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find(';')), "files: 4 read, 2 not read");
}

TEST_F(Survey, UsageErrorsHelpAndVersion) {
    // The strings behind c_str() are temporaries that live until this whole call ends, so the
    // pointers hold during it and no longer.
    expect_cases({
        {survey("").c_str(), "",
         "bsqsurvey: no FILE\nusage: bsqsurvey [--json] [--names FILE] [-o PATH] FILE...\n", 2},
        {survey("--names").c_str(), "",
         "bsqsurvey: --names wants an argument\n"
         "usage: bsqsurvey [--json] [--names FILE] [-o PATH] FILE...\n",
         2},
        {survey("-x a.bsq").c_str(), "",
         "bsqsurvey: unknown option -x\n"
         "usage: bsqsurvey [--json] [--names FILE] [-o PATH] FILE...\n",
         2},
    });
    const test::Outcome help = run(survey("--help"));
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("usage: bsqsurvey [--json]", 0), 0U);
    const test::Outcome version = run(survey("--version"));
    EXPECT_EQ(version.out, std::string("bsqsurvey ") + BSQLIST_VERSION_TEXT + "\n");
}

TEST_F(Survey, JsonIsReadByPythonAndHoldsToItsSchema) {
    write_known();
    // With && the checker runs only if the survey succeeds, so status 0 speaks for both. The
    // report goes to a file, which leaves the checker's line alone on standard output.
    const test::Outcome r =
        run(survey("--json -o report.json corpus") + " && $PY $SRC/tests/survey_check.py schema " +
            "$SRC/docs/bsqsurvey.schema.json report.json");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "files 4, rule byte 36 bit 6 is set exactly when chord_latch is ON: 40 of "
                     "40 BSEQs\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Survey, TheCountsOfPartsAddUpToThoseOfTheWhole) {
    write_known();
    // The parts share no file and together make up the corpus: 30 BSEQs in a.json and 10 in b.json
    // against 40 in whole.json.
    const test::Outcome r =
        run(survey("--json -o whole.json corpus") + " && " +
            survey("--json -o a.json corpus/f0.bsq corpus/f1.bsq corpus/f2.bsq") + " && " +
            survey("--json -o b.json corpus/f3.bsq") +
            " && $PY $SRC/tests/survey_check.py sum whole.json a.json b.json");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "the parts add up\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Survey, WritesToPathWholeAndNeverOverAFileItReads) {
    write_known();
    const test::Outcome to_stdout = run(survey("corpus"));
    const test::Outcome to_file = run(survey("-o report.txt corpus"));
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(to_file.err, "");
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(test::read_file(dir + "/report.txt"), to_stdout.out);
    // Without this, two empty reports would pass as equal.
    EXPECT_FALSE(to_stdout.out.empty());
    const std::string before = test::read_file(dir + "/corpus/f0.bsq");
    // The output is named as a file but the input only as its directory, so the refusal must cover
    // files found by the search.
    const test::Outcome over_input = run(survey("-o corpus/f0.bsq corpus"));
    EXPECT_EQ(over_input.out, "");
    EXPECT_EQ(over_input.err, "corpus/f0.bsq: is the input file\n");
    EXPECT_EQ(over_input.status, 1);
    EXPECT_EQ(test::read_file(dir + "/corpus/f0.bsq"), before);
}

TEST_F(Survey, RefusesANamesFileThatNamesAReadField) {
    write_known();
    // Byte 16 is the tempo: a names file may name only bits that no field reads.
    EXPECT_TRUE(bsqb::write_file(dir + "/names.txt",
                                 bsqb::Bytes{'p', 'a', 'r', 'a', 'm', 's', ' ', '1', '6', ' ', 't',
                                             'e', 'm', 'p', 'o', '2', '\n'}));
    const test::Outcome r = run(survey("--names names.txt corpus"));
    EXPECT_EQ(r.out, "");
    // The message gives the names file's line, and the status is 1, not the 2 of a usage error.
    EXPECT_EQ(r.err, "names.txt:1: params 16 is the tempo\n");
    EXPECT_EQ(r.status, 1);
}

// On a terminal (script(1)'s), a progress line past 100 files, none at 100.
TEST_F(Survey, CountsTheFilesDoneOnATerminalPastAHundred) {
    const bsqb::Bytes file = bsqb::build(bsqb::Image{});
    for (int f = 0; f < 101; ++f) {
        write("f" + std::to_string(f) + ".bsq", file);
    }
    // The survey's line is quoted a second time, to reach script as the one argument of -c; -e
    // passes on its exit status. The report goes to /dev/null, so what is caught is what the
    // terminal showed.
    const std::string line =
        "script -qec " + test::shell_quoted(survey("-o /dev/null .")) + " /dev/null";
    const test::Outcome many = run(line);
    EXPECT_EQ(many.status, 0);
    // The terminal turns the closing newline into "\r\n".
    EXPECT_TRUE(holds(many.out, "\rbsqsurvey: 101 of 101 files\r\n")) << many.out;
    EXPECT_TRUE(holds(many.out, "\rbsqsurvey: 1 of 101 files")) << many.out;
    // Leaves f0 to f99, exactly 100 files, the largest number without a progress line.
    EXPECT_EQ(std::system(("rm " + test::shell_quoted(dir + "/f100.bsq")).c_str()), 0);
    const test::Outcome hundred = run(line);
    EXPECT_EQ(hundred.status, 0);
    EXPECT_EQ(hundred.out, "");
    // Not on a terminal: nothing.
    const test::Outcome piped = run(survey("-o /dev/null ."));
    EXPECT_EQ(piped.err, "");
}

TEST_F(Survey, TellsTheTracksWithoutEndTrackThatRunIntoTheNext) {
    bsqb::Image image;
    // KBD's notes run on into CTRL's, whose END TRACK ends both.
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48), bsqb::note(0, 61, 100, 48),
                                        bsqb::note(0, 62, 100, 48), bsqb::note(0, 63, 100, 48)};
    // Four notes of 4 bytes fill KBD's paragraph, so no padding parts them from this track. Its
    // END TRACK takes 4 bytes of 16, hence the 12 bytes after it, in one track.
    image.tracks[0][bsqb::ctrl_track] = {bsqb::end_track()};
    write("run.bsq", bsqb::build(image));
    const test::Outcome r = run(survey("run.bsq"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(holds(r.out, "tracks: 2 read, 1 without END TRACK, 1 run into the next, "
                             "12 bytes after END TRACK (in 1 tracks)\n"))
        << r.out;
}

} // namespace
