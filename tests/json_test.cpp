// End-to-end tests of bsq2json: its documents read back by Python's own json
// module and held against bsqlist's listing of the same files.
#include "cli_support.h"
#include "demo_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bsqb::raw;
using test::Cli;
using test::Outcome;

// Every kind of event, on the tracks where its reading changes: the keyboard,
// control and chord tracks of BSEQ 0, a BSEQ 1 track without END TRACK that
// runs on through the tracks after it, and BSEQ 2's tempo track.
bsqb::Image all_kinds_image() {
    bsqb::Image image;
    image.params[0].name("Kinds");
    image.params[0].word(bsqb::field::style, 0x0011).byte(bsqb::field::tempo, 90);
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48),
                                        bsqb::note(510, 1, 126, 254),
                                        bsqb::bend(24, -8192),
                                        bsqb::aftertouch(48, 0xFFFF),
                                        bsqb::program_change(96, 0x8001),
                                        bsqb::controller(0, 7, 100),
                                        bsqb::tempo(120),
                                        bsqb::bar(3, 0x13),
                                        raw(0x00, 0x12, 0x01, 0x02),
                                        raw(0x00, 0x50, 0x00, 0x00),
                                        bsqb::end_track(0xFFFF)};
    image.tracks[0][bsqb::ctrl_track] = {bsqb::control(0, 0, 3),
                                         bsqb::control(1, 96, 60),
                                         bsqb::control(7, 0, 0xFE),
                                         bsqb::control(10, 0, 2),
                                         bsqb::control(15, 0, 0x01, 0x02),
                                         bsqb::control(18, 0, 0x80),
                                         bsqb::control(19, 510, 1),
                                         bsqb::control(31, 0, 0xFF),
                                         bsqb::note(0, 64, 100, 12),
                                         bsqb::bar(0, 0x22),
                                         bsqb::end_track()};
    image.tracks[0][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0),
                                          bsqb::chord(240, 10, 6, 6, 0x0A),
                                          bsqb::chord(352, 31, 3, 15, 0xFF),
                                          bsqb::note(0, 48, 40, 96),
                                          bsqb::bar(1, 0x13),
                                          bsqb::end_track()};
    image.tracks[1][bsqb::extra_track_1] = {bsqb::note(0, 36, 64, 24), bsqb::controller(0, 10, 64)};
    image.tracks[2][bsqb::tempo_track] = {bsqb::tempo(90), bsqb::tempo(285), bsqb::end_track()};
    return image;
}

constexpr const char* check = "\"$PY\" \"$SRC/tests/json_check.py\" ";

TEST_F(Cli, EveryEventsTextAndOffsetAreTheListings) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    const Outcome r = run(std::string(check) + "agree \"$P\" \"$J\" demo.bsq kinds.bsq");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, FilesCutAtEveryRegionBoundaryStillParse) {
    const bsqb::Bytes whole = bsqb::build(all_kinds_image());
    std::string names;
    // The header, each parameter block, the directory, and into the events.
    std::vector<std::size_t> cuts = {16, 17, 1965, 1966, 1967, 2307, 2308, 2310, whole.size() - 2};
    for (std::size_t block = 1; block < 10; ++block) {
        cuts.push_back(16 + 195 * block);
    }
    for (const std::size_t size : cuts) {
        const std::string name = "cut-" + std::to_string(size) + ".bsq";
        write(name, bsqb::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        names += " " + name;
    }
    const Outcome r = run(std::string(check) + "agree \"$P\" \"$J\"" + names);
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
    // The document of a file cut in the directory says so.
    const Outcome cut = run("\"$J\" cut-2307.bsq");
    EXPECT_NE(cut.out.find("\"directory\": null,"), std::string::npos);
    EXPECT_NE(cut.out.find("\"used\": null,"), std::string::npos);
    EXPECT_NE(cut.out.find("\"truncated\": true}\n"), std::string::npos);
    EXPECT_EQ(cut.status, 0);
}

TEST_F(Cli, EveryEventsFieldsAreWhatItsBytesHold) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    const Outcome r = run(std::string(check) + "events \"$J\" demo.bsq kinds.bsq");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Each parameter block holds bytes that differ from one offset to the next,
// so that a field read at another offset, in another width or with another
// sign shows another value; from one block to the next they move by 97, so
// that every signed field is negative in some blocks and not in others.
TEST_F(Cli, ParameterFieldsAreTheirBytesAndTheListingsTexts) {
    bsqb::Image image;
    for (std::size_t n = 0; n < image.params.size(); ++n) {
        bsqb::Params& block = image.params[n];
        block.name("Fields " + std::to_string(n));
        for (std::size_t offset = bsqb::field::arrangement; offset < bsqb::params_size; ++offset) {
            block.byte(offset, static_cast<std::uint8_t>((offset + 97 * n) & 0xFFU));
        }
    }
    write("fields.bsq", bsqb::build(image));
    const Outcome r =
        run(std::string(check) + "params \"$P\" \"$J\" fields.bsq \"$SRC/examples/demo.bsq\"");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, NameBytesAreEscapedSoThatTheDocumentIsUtf8) {
    bsqb::Image image = all_kinds_image();
    const std::uint8_t name[10] = {0x22, 0x5C, 0x7F, 0x80, 0xFF, 0x00, 0x01, 'A', 0x1F, 0xE9};
    for (std::size_t i = 0; i < 10; ++i) {
        image.params[3].byte(bsqb::field::name + i, name[i]);
        image.params[4].byte(bsqb::field::name + i, name[9 - i]);
    }
    write("names.bsq", bsqb::build(image));
    const Outcome r = run("\"$J\" names.bsq");
    EXPECT_NE(r.out.find(R"("name": "\"\\)"
                         "\x7F"
                         R"(\u0080\u00FF\u0000\u0001A\u001F\u00E9", "name_bytes": )"
                         "[34, 92, 127, 128, 255, 0, 1, 65, 31, 233]"),
              std::string::npos);
    const Outcome agree = run(std::string(check) + "agree \"$P\" \"$J\" names.bsq");
    EXPECT_EQ(agree.out, "ok\n");
}

TEST_F(Cli, TheDocumentFitsItsSchema) {
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    const Outcome r =
        run(std::string(check) + "schema \"$J\" \"$SRC/docs/bsq2json.schema.json\" kinds.bsq "
                                 "\"$SRC/examples/demo.bsq\"");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, TheFuzzersSeedsGiveDocumentsThatParse) {
    const Outcome r = run(std::string(check) + "parse \"$J\" \"$SRC\"/fuzz/corpus/*");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, Bsq2jsonCommandLine) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("two.bsq", {'K', 'O'});
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/songs")).c_str()), 0);
    const std::string usage = "usage: bsq2json [-o PATH] FILE\n";
    // A usage error names what is wrong on the line before the usage.
    expect_cases({
        {"\"$J\"", "", "bsq2json: no FILE given\n" + usage, 2},
        {"\"$J\" -x demo.bsq", "", "bsq2json: unknown option -x\n" + usage, 2},
        {"\"$J\" --xml demo.bsq", "", "bsq2json: unknown option --xml\n" + usage, 2},
        {"\"$J\" --help=all", "", "bsq2json: --help takes no argument\n" + usage, 2},
        {"\"$J\" -o", "", "bsq2json: -o wants an argument\n" + usage, 2},
        {"\"$J\" -o '' demo.bsq", "", "bsq2json: -o wants a file name, not ''\n" + usage, 2},
        {"\"$J\" demo.bsq demo.bsq", "", "bsq2json: one FILE at a time, not 2\n" + usage, 2},
        {"\"$J\" no-such.bsq", "", "no-such.bsq: No such file or directory\n", 1},
        {"\"$J\" ''", "", ": No such file or directory\n", 1},
        {"\"$J\" two.bsq", "", "two.bsq is not a KORG bsq file\n", 1},
        {"\"$J\" songs", "", "songs: Is a directory\n", 1},
        {"cat demo.bsq | \"$J\" /dev/stdin", "", "/dev/stdin: Illegal seek\n", 1},
        {"\"$J\" demo.bsq >/dev/full", "", "write error: No space left on device\n", 1},
        {"\"$J\" -o nowhere/x.json demo.bsq", "", "nowhere/x.json: No such file or directory\n", 1},
    });
    const Outcome help = run("\"$J\" --help");
    EXPECT_EQ(help.out.rfind(usage, 0), 0U);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
}

TEST_F(Cli, Bsq2jsonWritesAFileOnlyWhenItIsWhole) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("two.bsq", {'K', 'O'});
    const Outcome to_stdout = run("\"$J\" demo.bsq");
    const Outcome to_file = run("\"$J\" -o demo.json demo.bsq && ls -A");
    EXPECT_EQ(to_file.out, ".err\n.out\ndemo.bsq\ndemo.json\ntwo.bsq\n");
    EXPECT_EQ(test::read_file(dir + "/demo.json"), to_stdout.out);
    EXPECT_EQ(to_file.status, 0);
    // A refused input leaves no file behind, neither the named one nor a
    // temporary one, and an existing one as it was.
    const Outcome refused = run("\"$J\" -o demo.json two.bsq; echo $?; ls -A");
    EXPECT_EQ(refused.out, "1\n.err\n.out\ndemo.bsq\ndemo.json\ntwo.bsq\n");
    EXPECT_EQ(refused.err, "two.bsq is not a KORG bsq file\n");
    EXPECT_EQ(test::read_file(dir + "/demo.json"), to_stdout.out);
    const Outcome dash = run("\"$J\" -o - demo.bsq");
    EXPECT_EQ(dash.out, to_stdout.out);
}

} // namespace
