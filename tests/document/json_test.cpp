// End-to-end tests of bsq2json: its documents read back by Python's own json
// module and held against bsqlist's listing of the same files.
#include "bench_files.h"
#include "cli_support.h"
#include "demo_image.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Bars of mixed meters named on some tracks only, for BSEQ 0 of Beat 3/4:
// bar 0 3/4 (288 ticks, from the Beat), bar 1 6/8 (288; the chord track's
// 4/4 for it comes after the keyboard track's), bar 2 3/16 (72; the
// keyboard track's code names no meter, EXTRA TRACK 1's first stands), bar
// 3 5/4 (480, from the control track), bar 4 7/16 (168), bar 5 7/16 still.
// So bars 0 to 5 start at 0, 288, 576, 648, 1128, 1296. Notes, a setting
// and a chord at TIE; a note at TIE that goes on with one held, and one that
// does not; EXTRA TRACK 1 has no END TRACK and runs on into the tempo
// track, whose TEMPO events it reads on its own clock.
bsqb::Image clock_image() {
    bsqb::Image image;
    image.params[0].name("Clock  ").byte(bsqb::field::beat, 0x12).byte(bsqb::field::tempo, 90);
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48),   bsqb::note(200, 62, 100, 254),
                                        bsqb::bar(1, 0x25),           bsqb::note(510, 64, 100, 96),
                                        bsqb::note(144, 65, 100, 24), bsqb::bar(2, 0x00),
                                        bsqb::controller(36, 10, 64), bsqb::bar(4, 0x36),
                                        bsqb::note(100, 67, 90, 12),  bsqb::end_track()};
    image.tracks[0][bsqb::ctrl_track] = {bsqb::control(1, 96, 0), bsqb::bar(3, 0x14),
                                         bsqb::control(5, 240, 1), bsqb::end_track()};
    image.tracks[0][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0), bsqb::bar(1, 0x13),
                                          bsqb::chord(510, 13, 9, 3, 0), bsqb::end_track()};
    image.tracks[0][bsqb::extra_track_1] = {
        bsqb::bar(2, 0x32), bsqb::bar(2, 0x13),          bsqb::note(48, 69, 80, 510),
        bsqb::bar(3, 0x00), bsqb::note(510, 69, 80, 24), bsqb::note(510, 71, 80, 24),
        bsqb::bar(5, 0x00), bsqb::note(0, 72, 80, 12)};
    image.tracks[0][bsqb::tempo_track] = {bsqb::tempo(120), bsqb::bar(3, 0x00), bsqb::tempo(150),
                                          bsqb::end_track()};
    return image;
}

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
    write("clock.bsq", bsqb::build(clock_image()));
    const Outcome r = run(std::string(check) + "events \"$J\" demo.bsq kinds.bsq clock.bsq");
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

// all_kinds_image() with every track ended but the last in file order
// (BSEQ 2's tempo track), which runs on to the end of the file: the tracks
// lie in directory order and none runs into another.
bsqb::Image ended_kinds_image() {
    bsqb::Image image = all_kinds_image();
    image.tracks[1][bsqb::extra_track_1].push_back(bsqb::end_track());
    image.tracks[2][bsqb::tempo_track].pop_back();
    return image;
}

// A parameter block whose every byte differs, as in
// ParameterFieldsAreTheirBytesAndTheListingsTexts, so that every bit that no
// field reads is set in some block and clear in another.
bsqb::Image varied_params_image(bsqb::Image image) {
    for (std::size_t n = 0; n < image.params.size(); ++n) {
        for (std::size_t offset = bsqb::field::arrangement; offset < bsqb::params_size; ++offset) {
            image.params[n].byte(offset, static_cast<std::uint8_t>((offset + 97 * n) & 0xFFU));
        }
    }
    return image;
}

constexpr const char* coverage = "\"$PY\" \"$SRC/tests/coverage_check.py\" \"$J\" ";

// The header, the name bytes, every field, every piece not interpreted, the
// directory, every event and the bytes after each track cover the file
// once, every bit of it: on the example, the benchmark's file, a file of
// every kind of event whose last track has no END TRACK, and that file cut
// short in its last track (on an event's boundary and inside one), in an
// earlier track, in the directory and in a block.
TEST_F(Cli, EveryByteAndBitOfTheFileIsTheDocumentsOnce) {
    const bsqb::Bytes whole = bsqb::build(varied_params_image(ended_kinds_image()));
    write("kinds.bsq", whole);
    std::string names = " \"$SRC/examples/demo.bsq\" kinds.bsq bench.bsq";
    write("bench.bsq", bsqb::build(bsqb::full_size_image(true)));
    // 2708 is inside BSEQ 0's keyboard track, 2000 in the directory, 500 in
    // block 2.
    for (const std::size_t size : {whole.size() - 4, whole.size() - 6, whole.size() - 7,
                                   std::size_t{2708}, std::size_t{2000}, std::size_t{500}}) {
        const std::string name = "cut-" + std::to_string(size) + ".bsq";
        write(name, bsqb::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        names += " " + name;
    }
    const Outcome r = run(std::string(coverage) + names);
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A named piece is a field of its record and no longer a piece not
// interpreted: the file is still covered once, the pieces of "control" in
// each of the eight records, the header's under "header_fields".
TEST_F(Cli, NamedPiecesAreFieldsAndLeaveTheBytesNotInterpreted) {
    write("kinds.bsq", bsqb::build(varied_params_image(ended_kinds_image())));
    const std::string names_file = dir + "/names.txt";
    {
        std::FILE* f = std::fopen(names_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        (void)std::fputs("params 38.6 fill_in 0=OFF 1=ON\n"
                         "params 33-34 unknown_word\n"
                         "params 32.7 velocity_top\n"
                         "params 194 last_byte 194=\"five\\ 5=x\n"
                         "control 5.3-4 status_extra\n"
                         "header 4-7 file_stamp\n",
                         f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const Outcome r = run(std::string(coverage) + "--names names.txt kinds.bsq");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
    // The document fits its schema.
    const Outcome schema =
        run("\"$J\" --names names.txt kinds.bsq > named.json && \"$PY\" -c 'import json, sys, "
            "jsonschema; jsonschema.validate(json.load(open(\"named.json\")), "
            "json.load(open(sys.argv[1])), jsonschema.Draft202012Validator); print(\"fits\")' "
            "\"$SRC/docs/bsq2json.schema.json\"");
    EXPECT_EQ(schema.out, "fits\n");
    EXPECT_EQ(schema.status, 0);
    // Block n's byte k is (k + 97n) & 255 at 16 + 195n + k: block 0's byte 38
    // is 38 (bit 6 clear), block 2's 232 (set); bytes 33-34 hold 33 + 34 * 256
    // and 227 + 228 * 256; block 2's byte 18 is 212, 32 is 226 (its bit 0
    // dynamic_velocity's, its bit 7 named), 194 is 132, block 0's 194.
    const Outcome fields =
        run("\"$J\" --names names.txt kinds.bsq | jq -c '.header_fields, (.bseqs[0, 2].params "
            "| .fill_in, .unknown_word), .bseqs[2].not_interpreted[0:4][], "
            ".bseqs[0].params.track_control[7].status_extra, .bseqs[0, 2].params.last_byte'");
    EXPECT_EQ(fields.out,
              "{\"file_stamp\":{\"value\":0,\"offset\":4,\"size\":4,\"named\":true}}\n"
              "{\"value\":0,\"text\":\"OFF\",\"offset\":54,\"size\":1,\"mask\":64,\"named\":true}\n"
              "{\"value\":8737,\"offset\":49,\"size\":2,\"named\":true}\n"
              "{\"value\":1,\"text\":\"ON\",\"offset\":444,\"size\":1,\"mask\":64,\"named\":true}\n"
              "{\"value\":58595,\"offset\":439,\"size\":2,\"named\":true}\n"
              "{\"offset\":424,\"mask\":224,\"value\":192}\n"
              "{\"offset\":438,\"mask\":126,\"value\":98}\n"
              "{\"offset\":441,\"size\":3,\"bytes\":[229,230,231]}\n"
              "{\"offset\":444,\"mask\":191,\"value\":168}\n"
              "{\"value\":3,\"offset\":172,\"size\":1,\"mask\":24,\"named\":true}\n"
              "{\"value\":194,\"text\":\"\\\"five\\\\\",\"offset\":210,\"size\":1,\"named\":true}\n"
              "{\"value\":132,\"offset\":600,\"size\":1,\"named\":true}\n");
    EXPECT_EQ(fields.status, 0);
}

TEST_F(Cli, TheDocumentFitsItsSchema) {
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    write("clock.bsq", bsqb::build(clock_image()));
    const Outcome r =
        run(std::string(check) + "schema \"$J\" \"$SRC/docs/bsq2json.schema.json\" kinds.bsq "
                                 "clock.bsq \"$SRC/examples/demo.bsq\"");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, EveryEventsClockIsWhereBsq2midPlacesIt) {
    write("clock.bsq", bsqb::build(clock_image()));
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    const Outcome r = run(std::string(check) + "clock \"$J\" \"$M\" clock.bsq demo.bsq kinds.bsq");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The bars and ticks of clock_image(), worked out by hand from the bar
// starts told there: the track's slot, the event's offset as "at", its bar
// and its tick.
TEST_F(Cli, BarsAndTicksOverMixedMetersAndTies) {
    write("clock.bsq", bsqb::build(clock_image()));
    const Outcome r = run("\"$J\" clock.bsq | jq -r '.bseqs[0] | .title, .params.tempo.bpm, "
                          "(.tracks[] | .slot as $s | .events[] | "
                          "\"\\($s) \\(.at) \\(.clock.bar) \\(.clock.tick)\")'");
    EXPECT_EQ(r.out, "Clock\n"
                     "120\n"
                     "0 0904 0 0\n"      // note
                     "0 0908 0 200\n"    // note held to the end of bar 0
                     "0 090C 1 288\n"    // BAR 2, 6/8
                     "0 0910 1 288\n"    // note at TIE: the start of bar 1
                     "0 0914 1 432\n"    // note at 1.144
                     "0 0918 2 576\n"    // BAR 3 of no meter
                     "0 091C 2 612\n"    // controller at 1.36 of the 3/16 bar
                     "0 0920 4 1128\n"   // BAR 5: bar 3 passed over
                     "0 0924 4 1228\n"   // note at 2.04
                     "0 0928 4 1128\n"   // END TRACK at time 0
                     "1 0934 0 96\n"     // STYLE at 2.00
                     "1 0938 3 648\n"    // BAR 4, 5/4
                     "1 093C 3 888\n"    // Chord Hold at 3.48
                     "1 0940 3 648\n"    // END TRACK
                     "2 0944 0 0\n"      // chord
                     "2 0948 1 288\n"    // BAR 2, whose 4/4 does not stand
                     "2 094C 1 288\n"    // chord at TIE
                     "2 0950 1 288\n"    // END TRACK
                     "8 0954 2 576\n"    // BAR 3, 3/16
                     "8 0958 2 576\n"    // BAR 3 again, whose 4/4 does not stand
                     "8 095C 2 624\n"    // note at 1.48, held to the end of bar 2
                     "8 0960 3 648\n"    // BAR 4 of no meter
                     "8 0964 3 648\n"    // note at TIE that goes on with it
                     "8 0968 3 648\n"    // note at TIE of its own
                     "8 096C 5 1296\n"   // BAR 6
                     "8 0970 5 1296\n"   // note
                     "8 0974 5 1296\n"   // on into the tempo track: TEMPO 120
                     "8 0978 3 648\n"    // its BAR 4
                     "8 097C 3 648\n"    // TEMPO 150
                     "8 0980 3 648\n"    // END TRACK
                     "16 0974 0 0\n"     // TEMPO 120
                     "16 0978 3 648\n"   // BAR 4
                     "16 097C 3 648\n"   // TEMPO 150
                     "16 0980 3 648\n"); // END TRACK
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, TheFuzzersSeedsGiveDocumentsThatParse) {
    const Outcome r = run(std::string(check) + "parse \"$J\" \"$SRC\"/fuzz/corpus/*");
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.status, 0);
}

// Of more than one FILE, one document a line in the order given, each the
// document of its file alone with its line ends removed; a file that
// cannot be opened or is no BSQ file is told and left out, exit 1.
TEST_F(Cli, ManyFilesGiveOneDocumentALine) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("kinds.bsq", bsqb::build(all_kinds_image()));
    write("two.bsq", {'K', 'O'});
    const Outcome r =
        run("\"$J\" kinds.bsq demo.bsq kinds.bsq > lines.json && "
            "\"$J\" kinds.bsq | jq -c . > want.json && "
            "\"$J\" demo.bsq | jq -c . >> want.json && "
            "\"$J\" kinds.bsq | jq -c . >> want.json && "
            "jq -c . lines.json | cmp - want.json && wc -l < lines.json && "
            "sed -n 2p lines.json | tr -d '\\n' > line.json && \"$J\" demo.bsq | tr -d '\\n' | "
            "cmp - line.json 2>&1; echo same");
    EXPECT_EQ(r.out, "3\nsame\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const Outcome bad = run("\"$J\" -o out.json kinds.bsq two.bsq no-such.bsq demo.bsq; echo $?; "
                            "jq -r .file out.json");
    EXPECT_EQ(bad.out, "1\nkinds.bsq\ndemo.bsq\n");
    EXPECT_EQ(bad.err, "no-such.bsq: No such file or directory\n"
                       "two.bsq is not a KORG bsq file\n");
    // The output is none of the inputs.
    const Outcome same = run("cp demo.bsq keep.bsq; \"$J\" -o demo.bsq kinds.bsq demo.bsq; "
                             "echo $?; cmp demo.bsq keep.bsq && echo kept");
    EXPECT_EQ(same.out, "1\nkept\n");
    EXPECT_EQ(same.err, "demo.bsq: is the input file\n");
}

// A bad names file: each bad line told as NAMES:LINE: REASON, exit 2, no
// document written.
TEST_F(Cli, ABadNamesFileIsToldLineByLineAndNothingIsWritten) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    const Outcome r = run("printf 'params 38.6 fill_in\\n\\nparams 16 my_tempo\\nheader 2 x\\n' "
                          "> names.txt; \"$J\" --names names.txt -o out.json demo.bsq; echo $?; "
                          "ls");
    EXPECT_EQ(r.out, "2\ndemo.bsq\nnames.txt\n");
    EXPECT_EQ(r.err, "names.txt:3: params 16 is the tempo\n"
                     "names.txt:4: header 2 is the magic\n");
}

TEST_F(Cli, Bsq2jsonCommandLine) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    write("two.bsq", {'K', 'O'});
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/songs")).c_str()), 0);
    const std::string usage = "usage: bsq2json [-o PATH] [--names NAMES] FILE...\n";
    // A usage error names what is wrong on the line before the usage.
    expect_cases({
        {"\"$J\"", "", "bsq2json: no FILE given\n" + usage, 2},
        {"\"$J\" -x demo.bsq", "", "bsq2json: unknown option -x\n" + usage, 2},
        {"\"$J\" --xml demo.bsq", "", "bsq2json: unknown option --xml\n" + usage, 2},
        {"\"$J\" --help=all", "", "bsq2json: --help takes no argument\n" + usage, 2},
        {"\"$J\" -o", "", "bsq2json: -o wants an argument\n" + usage, 2},
        {"\"$J\" -o '' demo.bsq", "", "bsq2json: -o wants a file name, not ''\n" + usage, 2},
        {"\"$J\" --names", "", "bsq2json: --names wants an argument\n" + usage, 2},
        {"\"$J\" --names=names.txt demo.bsq", "", "names.txt: No such file or directory\n", 2},
        {"\"$J\" no-such.bsq", "", "no-such.bsq: No such file or directory\n", 1},
        {"\"$J\" ''", "", ": No such file or directory\n", 1},
        {"\"$J\" two.bsq", "", "two.bsq is not a KORG bsq file\n", 1},
        {"\"$J\" songs", "", "songs: Is a directory\n", 1},
        {"cat demo.bsq | \"$J\" /dev/stdin", "", "/dev/stdin: Illegal seek\n", 1},
        {"\"$J\" demo.bsq >/dev/full", "", "write error: No space left on device\n", 1},
        {"\"$J\" -o nowhere/x.json demo.bsq", "", "nowhere/x.json: No such file or directory\n", 1},
        // A folder is no file to write, however it is named; nothing is left
        // in it.
        {"\"$J\" -o . demo.bsq", "", ".: Is a directory\n", 1},
        {"\"$J\" -o songs demo.bsq", "", "songs: Is a directory\n", 1},
        {"\"$J\" -o songs/ demo.bsq", "", "songs/: Is a directory\n", 1},
        {"\"$J\" -o songs/.. demo.bsq && ls -A songs", "", "songs/..: Is a directory\n", 1},
        {"ls -A songs", "", "", 0},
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
