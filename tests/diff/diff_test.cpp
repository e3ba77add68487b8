// End-to-end tests of bsqdiff: built pairs of files that differ in one
// thing each, its text compared exactly, its JSON document read back by
// Python's json module against its schema and against bsq2json's documents
// of the two files, and its messages and exit statuses.
#include "cli_support.h"
#include "demo_image.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bsqb::note;
using test::Cli;
using test::Outcome;

namespace field = bsqb::field;

// BSEQ 0 "Song" at 120 BPM, its third track control record's volume 100;
// a keyboard track of exactly one paragraph, so that an event more moves
// every track after it, and EXTRA TRACK 1 at 0x914, padded with 8 zero
// bytes to 0x934, the end of the file.
bsqb::Image base_image() {
    bsqb::Image image;
    // The tempo byte holds the tempo less 30: 90 is listed as 120, and the 66 of a later pair as
    // 96.
    image.params[0].name("Song").byte(field::tempo, 90);
    // Records count from 0 here and from 1 in the listing, so track_control(2) is shown as TRACK
    // 3.
    image.params[0].byte(field::track_control(2) + field::tc_volume, 100);
    image.params[0].byte(field::track_control(0) + field::tc_velocity_high, 127);
    // An event is 4 bytes and a paragraph 16, so these four events fill 0x0904 to 0x0913 with no
    // padding. A fifth event needs a second paragraph, while a track of three is padded back to
    // the same size. The inserted and removed event pairs rely on both.
    image.tracks[0][bsqb::kbd_track] = {note(0, 60, 72, 48),        // 0904:    1.00 C4   V072  0.48
                                        note(48, 64, 64, 48),       // 0908:    1.48 E4   V064  0.48
                                        note(96, 67, 126, 96),      // 090C:    2.00 G4   V126  1.00
                                        bsqb::end_track()};         // 0910: END TRACK 0
    // Six events are 24 bytes, 0x0914 to 0x092B, and the padding to two whole paragraphs ends at
    // 0x0934, which is the 2356 bytes of same_size. Changing the number of events here changes the
    // offsets and sizes written out in the expected texts below.
    image.tracks[0][bsqb::extra_track_1] = {bsqb::bar(0, 0x13),     // 0914: BAR 1 4/4
                                            note(0, 36, 100, 90),   // 0918:    1.00 C2   V100  0.90
                                            note(96, 36, 90, 90),   // 091C:    2.00 C2   V090  0.90
                                            note(192, 38, 100, 90), // 0920:    3.00 D2   V100  0.90
                                            note(288, 36, 90, 90),  // 0924:    4.00 C2   V090  0.90
                                            bsqb::end_track()};     // 0928: END TRACK 0
    return image;
}

// Gives BSEQ 0's keyboard track by reference, so an edit through it changes the caller's image.
// Edits have to come before bsqb::build, which turns the image into bytes.
auto& kbd(bsqb::Image& image) {
    return image.tracks[0][bsqb::kbd_track];
}
// The same for BSEQ 0's EXTRA TRACK 1, which is slot 8 in the JSON documents.
auto& extra(bsqb::Image& image) {
    return image.tracks[0][bsqb::extra_track_1];
}

// The summary's lines of the sizes of two files of the base's size.
const std::string same_size = "OLD old.bsq: 2356 bytes\nNEW new.bsq: 2356 bytes\n";

// A pair of files: the base and the base with one thing changed.
struct Pair {
    const char* name;
    // Whole file bytes and not an Image, so that a pair can also hold a change made after the
    // build, such as trailing bytes or a patched header.
    bsqb::Bytes changed;
    std::string summary;  // the lines before the "---" and "+++" lines
    std::string expected; // the text after them
};

// Builds the list of small changes, with base_image() as the old side of each. The order matters
// in one place: DiffWriteErrorHelpAndVersion takes the first pair as a file that differs from the
// base.
std::vector<Pair> pairs() {
    std::vector<Pair> list;
    const auto add = [&list](const char* name, bsqb::Bytes changed, std::string summary,
                             std::string expected) {
        list.push_back({name, std::move(changed), std::move(summary), std::move(expected)});
    };
    {
        bsqb::Image image = base_image();
        // The listing's text shows the tempo in BPM, 120 and 96, while the note in parentheses
        // gives the stored bytes, 90 → 66.
        image.params[0].byte(field::tempo, 66);
        add("tempo", bsqb::build(image), same_size + "BSEQ 0: fields 1 changed\n",
            "@@ -0020 +0020 @@ BSEQ0       Song\n"
            "-0020 0020: Tempo 120\n"
            "+0020 0020: Tempo 96  (tempo 90 → 66)\n");
    }
    {
        bsqb::Image image = base_image();
        image.params[0].byte(field::track_control(2) + field::tc_volume, 96);
        add("volume", bsqb::build(image), same_size + "BSEQ 0: fields 1 changed\n",
            "@@ -005E +005E @@ BSEQ0       Song\n"
            "-005E 005E: TRACK 3 CONTROL DATA Volume: 100\n"
            "+005E 005E: TRACK 3 CONTROL DATA Volume: 96  (volume 100 → 96)\n");
    }
    {
        // Fields in the order of their offsets, the name first: a range's
        // end with its range, both ends of one on one line, a keyboard
        // part's signed octave, a chord switch and the bits beside it that
        // no field shows, and a byte that is not interpreted.
        bsqb::Image image = base_image();
        // 0x21 sets two bits of one byte: one is the Chord scan low switch, the other belongs to
        // no field. Offset 0x0022 therefore gets a field's pair of lines and a raw pair with the
        // whole byte, 00 and 21. Byte 35 lies at 0x10 + 35 = 0x0033 and is the second raw run. The
        // hunk's heading keeps OLD's name, Song, although the name changes too.
        image.params[0].name("Tune").byte(field::chord_flags, 0x21).byte(35, 7);
        // Read as signed, 0xFF is -1. The listing shows the octave plus one, so 0 → -1 appears as
        // Octave 1 and Octave 0.
        image.params[0].byte(field::kbd2 + 2, 0xFF);
        // The line stands at the offset of the range's low end, 0x004A, and shows both ends, but
        // the parentheses name just the end that changed.
        image.params[0].byte(field::track_control(0) + field::tc_velocity_high, 100);
        // Both ends of this range change, which gives one line and two counted fields. With the
        // name, the switch, the octave and velocity_high that makes the summary's 6 fields. Key 36
        // is listed as C2, 96 as C7 and 0 as C-1.
        image.params[0].byte(field::track_control(1) + field::tc_key_low, 36);
        image.params[0].byte(field::track_control(1) + field::tc_key_high, 96);
        add("block", bsqb::build(image), same_size + "BSEQ 0: fields 6 changed; bytes 2 runs\n",
            "@@ -0010 +0010 @@ BSEQ0       Song\n"
            "-0010 0010: BSEQ0       Song\n"
            "+0010 0010: BSEQ0       Tune\n"
            "-0022 0022: Chord scan low: OFF\n"
            "+0022 0022: Chord scan low: ON   (chord_scan_low 0 → 1)\n"
            "-0022 0022: not interpreted 00\n"
            "+0022 0022: not interpreted 21\n"
            "-0028 0028: KBD2 Octave: 1\n"
            "+0028 0028: KBD2 Octave: 0  (octave 0 → -1)\n"
            "-0033 0033: not interpreted 00\n"
            "+0033 0033: not interpreted 07\n"
            "-004A 004A: TRACK 1 CONTROL DATA Velocity: 0-127\n"
            "+004A 004A: TRACK 1 CONTROL DATA Velocity: 0-100  (velocity_high 127 → 100)\n"
            "-005A 005A: TRACK 2 CONTROL DATA Keys: C-1-C-1\n"
            "+005A 005A: TRACK 2 CONTROL DATA Keys: C2-C7  (key_low 0 → 36, key_high 0 → 96)\n");
    }
    {
        // Alike up to the zero byte that ends them.
        bsqb::Image image = base_image();
        // The last of the name's ten bytes. The listed name stops at the first zero byte, so both
        // lines read Song, and the ten raw bytes are given in parentheses to show what differs (X
        // is 58).
        image.params[0].byte(field::name + 9, 'X');
        add("name bytes", bsqb::build(image), same_size + "BSEQ 0: fields 1 changed\n",
            "@@ -0010 +0010 @@ BSEQ0       Song\n"
            "-0010 0010: BSEQ0       Song\n"
            "+0010 0010: BSEQ0       Song  (name_bytes 53 6F 6E 67 00 00 00 00 00 00 → 53 6F 6E "
            "67 00 00 00 00 00 58)\n");
    }
    {
        // The keyboard track grows by a paragraph and EXTRA TRACK 1 moves
        // to 0x924: its events, its padding and the directory's last word
        // are no difference.
        bsqb::Image image = base_image();
        // Time 72 puts the note between those at 48 and 96. Five events are 20 bytes, padded to
        // 32, so NEW is 16 bytes longer. The events after the note match by content, although
        // their offsets differ: 090C in OLD is 0910 in NEW.
        kbd(image).insert(kbd(image).begin() + 2, note(72, 62, 80, 24));
        add("inserted note", bsqb::build(image),
            "OLD old.bsq: 2356 bytes, 16 shorter: it ends at 0x0934, inside BSEQ 0's EXTRA "
            "TRACK 1\n"
            "NEW new.bsq: 2372 bytes\n"
            "BSEQ 0: events 1 inserted\n",
            "@@ -0904 +0904 @@ BSEQ 0  Track KBD TRACK\n"
            " 0904 0904:    1.00 C4   V072  0.48\n"
            " 0908 0908:    1.48 E4   V064  0.48\n"
            "+     090C:    1.72 D4   V080  0.24\n"
            " 090C 0910:    2.00 G4   V126  1.00\n"
            " 0910 0914: END TRACK 0\n");
    }
    {
        bsqb::Image image = base_image();
        // Three events are 12 bytes, and the padding brings the track back to one paragraph. EXTRA
        // TRACK 1 stays at 0x0914 and the file keeps its size, so one removed event is the whole
        // difference.
        kbd(image).erase(kbd(image).begin() + 1);
        add("removed event", bsqb::build(image), same_size + "BSEQ 0: events 1 removed\n",
            "@@ -0904 +0904 @@ BSEQ 0  Track KBD TRACK\n"
            " 0904 0904:    1.00 C4   V072  0.48\n"
            "-0908     :    1.48 E4   V064  0.48\n"
            " 090C 0908:    2.00 G4   V126  1.00\n"
            " 0910 090C: END TRACK 0\n");
    }
    {
        bsqb::Image image = base_image();
        // Time, key and length are those of the base's note and the velocity alone goes from 126
        // to 96. The events pair up as one change, not as a removal and an insertion.
        kbd(image)[2] = note(96, 67, 96, 96);
        add("changed velocity", bsqb::build(image), same_size + "BSEQ 0: events 1 changed\n",
            "@@ -0904 +0904 @@ BSEQ 0  Track KBD TRACK\n"
            " 0904 0904:    1.00 C4   V072  0.48\n"
            " 0908 0908:    1.48 E4   V064  0.48\n"
            "-090C 090C:    2.00 G4   V126  1.00\n"
            "+090C 090C:    2.00 G4   V096  1.00  (velocity 126 → 96)\n"
            " 0910 0910: END TRACK 0\n");
    }
    {
        // A BAR's bar number is its time field.
        bsqb::Image image = base_image();
        // The text counts bars from 1 and the field from 0, so BAR 2 is bar 1. The meter is shown
        // decoded in the line and in decimal in the parentheses: 0x13 is 19 and 4/4, 0x22 is 34
        // and 3/8. Three events of context follow, the default, so the hunk stops at 0x0920.
        extra(image)[0] = bsqb::bar(1, 0x22);
        add("changed bar", bsqb::build(image), same_size + "BSEQ 0: events 1 changed\n",
            "@@ -0914 +0914 @@ BSEQ 0  Track EXTRA TRACK 1\n"
            "-0914 0914: BAR 1 4/4\n"
            "+0914 0914: BAR 2 3/8  (bar 0 → 1, meter 19 → 34)\n"
            " 0918 0918:    1.00 C2   V100  0.90\n"
            " 091C 091C:    2.00 C2   V090  0.90\n"
            " 0920 0920:    3.00 D2   V100  0.90\n");
    }
    {
        bsqb::Image image = base_image();
        // An empty slot takes no room in the file, so NEW ends at 0x0914, where the track began.
        // With no place for it in NEW the heading says +none and the NEW column is blank. The BAR
        // and END TRACK count among the 6 removed events.
        extra(image).clear();
        add("emptied track", bsqb::build(image),
            "OLD old.bsq: 2356 bytes\n"
            "NEW new.bsq: 2324 bytes, 32 shorter: it ends at 0x0914, at the start of BSEQ 0's "
            "EXTRA TRACK 1\n"
            "BSEQ 0: events 6 removed\n",
            "@@ -0914 +none @@ BSEQ 0  Track EXTRA TRACK 1\n"
            "-0914     : BAR 1 4/4\n"
            "-0918     :    1.00 C2   V100  0.90\n"
            "-091C     :    2.00 C2   V090  0.90\n"
            "-0920     :    3.00 D2   V100  0.90\n"
            "-0924     :    4.00 C2   V090  0.90\n"
            "-0928     : END TRACK 0\n");
    }
    {
        bsqb::Bytes bytes = bsqb::build(base_image());
        // Added after the build, so no directory word accounts for them. They follow the last
        // track's padding, at 0x0934, and are shown as bytes, not as events.
        bytes.insert(bytes.end(), {0x01, 0x02, 0x03});
        add("trailing bytes", bytes,
            "OLD old.bsq: 2356 bytes, 3 shorter: it ends at 0x0934, in the bytes after BSEQ "
            "0's EXTRA TRACK 1\n"
            "NEW new.bsq: 2359 bytes\n"
            "BSEQ 0: bytes 1 run\n",
            "@@ -0934 +0934 @@ bytes after BSEQ 0  Track EXTRA TRACK 1\n"
            "+     0934: 01 02 03\n");
    }
    {
        bsqb::Bytes bytes = bsqb::build(base_image());
        // Two neighbouring bytes make one run, shown from the offset of the first.
        bytes[4] = 0x01;
        bytes[5] = 0x02;
        add("header", bytes, same_size + "header: bytes 1 run\n",
            "@@ -0004 +0004 @@ header\n"
            "-0004 0004: 00 00\n"
            "+0004 0004: 01 02\n");
    }
    {
        // E(0, 0) one paragraph on, and every entry after it: the tracks'
        // offsets are the same.
        bsqb::Image image = base_image();
        // The expected text has one directory word changed, 256 → 257, although the words after it
        // hold other values as well: those are compared by the track offsets they give.
        image.first_entry = 0x0101;
        add("first entry", bsqb::build(image), same_size + "directory: words 1 changed\n",
            "@@ -07AE +07AE @@ directory\n"
            "-07AE 07AE: E(0, 0) 0100\n"
            "+07AE 07AE: E(0, 0) 0101  (directory 256 → 257)\n");
    }
    {
        bsqb::Bytes bytes = bsqb::build(base_image());
        // Word 170 is the directory's last, at 0x07AE + 2 * 170 = 0x0902. It holds 0x0103 in the
        // base, three paragraphs past E(0, 0), and 0x0904 + 3 * 16 = 0x0934 is the end of the
        // file. Set to 0x0104 it no longer matches that end, and the word itself is the
        // difference.
        bsqb::set_directory_word(bytes, 170, 0x0104);
        add("last word", bytes, same_size + "directory: words 1 changed\n",
            "@@ -0902 +0902 @@ directory\n"
            "-0902 0902: word 170 0103\n"
            "+0902 0902: word 170 0104  (directory 259 → 260)\n");
    }
    return list;
}

// bsqdiff's text of old.bsq and new.bsq: the summary, then the differences.
std::string headed(const std::string& summary, const std::string& text) {
    // The file names are fixed, so a test that compares with this text has to write its files as
    // old.bsq and new.bsq.
    return summary + "--- old.bsq\n+++ new.bsq\n" + text;
}

// Each event line of a diff, held against the listings of the two files:
// "OLD NEW: TEXT" is the line "OLD: TEXT" of OLD's listing (' ' and '-'
// lines) and "NEW: TEXT" of NEW's (' ' and '+' lines, less the changes at
// the end of a '+' line).
void expect_listing_lines(const std::string& diff, const std::string& old_listing,
                          const std::string& new_listing) {
    const std::vector<std::string> old_lines = test::lines_of(old_listing);
    const std::vector<std::string> new_lines = test::lines_of(new_listing);
    // Looks for the whole line, offset included, so that a right text under a wrong offset fails
    // too.
    const auto listed = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The groups are the mark, OLD's offset, NEW's offset and the text. An offset is four hex
    // digits, or four blanks where the event is missing from that file.
    const std::regex event_line("([ +-])([0-9A-F]{4}|    ) ([0-9A-F]{4}|    ): (.*)");
    bool in_track = false;
    for (const std::string& line : test::lines_of(diff)) {
        if (line.rfind("@@", 0) == 0) {
            // Set anew at each hunk's heading. Headings of parameter blocks, the header and the
            // directory have no "  Track ", and those of bytes after a track have it but hold no
            // events, hence the second test. Without it a line such as "+     0934: 01 02 03"
            // would be looked up as an event.
            in_track = line.find("  Track ") != std::string::npos &&
                       line.find("bytes after") == std::string::npos;
            continue;
        }
        std::smatch m;
        if (!in_track || !std::regex_match(line, m, event_line)) {
            continue;
        }
        std::string text = m[4];
        if (m[1] == "+") {
            // Takes off the list of changes, as in "V096  1.00  (velocity 126 → 96)". Where a '+'
            // line has none, as for an inserted event, find gives npos and substr keeps the whole
            // text.
            text = text.substr(0, text.find("  ("));
        }
        // A context line passes through both this check and the next, so its text has to be in
        // both listings, under OLD's offset in one and NEW's in the other.
        if (m[1] != "+") {
            EXPECT_TRUE(listed(old_lines, m[2].str() + ": " + text)) << line;
        }
        if (m[1] != "-") {
            EXPECT_TRUE(listed(new_lines, m[3].str() + ": " + text)) << line;
        }
    }
}

TEST_F(Cli, DiffShowsEachChangeAsThatOneChange) {
    // OLD is the same for the whole list and is written once; new.bsq is overwritten for each
    // pair.
    write("old.bsq", bsqb::build(base_image()));
    for (const Pair& pair : pairs()) {
        if (pair.expected.empty()) {
            continue;
        }
        write("new.bsq", pair.changed);
        const Outcome r = run("\"$D\" old.bsq new.bsq");
        EXPECT_EQ(r.out, headed(pair.summary, pair.expected)) << pair.name;
        EXPECT_EQ(r.err, "") << pair.name;
        // Status 1 says that the files differ, as with diff: 0 is for files alike and 2 for
        // trouble.
        EXPECT_EQ(r.status, 1) << pair.name;
        // The expected text is written by hand, so its event lines are also held against what the
        // listing program prints for the same two files.
        expect_listing_lines(r.out, run("\"$P\" old.bsq").out, run("\"$P\" new.bsq").out);
    }
}

TEST_F(Cli, DiffShowsBytesOfAnEventThatDifferInNoField) {
    bsqb::Image old_image = base_image();
    // The one chord event is padded to a paragraph at 0x0914, between the keyboard track and EXTRA
    // TRACK 1, which makes the file 2356 + 16 = 2372 bytes. The two images differ in the last
    // argument alone, 0x00 and 0x80, so no field differs and the diff falls back to the event's
    // four bytes.
    old_image.tracks[0][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0x00)};
    bsqb::Image new_image = base_image();
    new_image.tracks[0][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0x80)};
    write("old.bsq", bsqb::build(old_image));
    write("new.bsq", bsqb::build(new_image));
    // Bit 7 of a chord's b3 is none of its tensions. The chord track,
    // without END TRACK, runs on through its padding.
    const Outcome r = run("\"$D\" -U 1 old.bsq new.bsq");
    EXPECT_EQ(r.out, headed("OLD old.bsq: 2372 bytes\nNEW new.bsq: 2372 bytes\n"
                            "BSEQ 0: events 1 changed\n",
                            "@@ -0914 +0914 @@ BSEQ 0  Track CHORD TRACK\n"
                            "-0914 0914:    1.00 C Maj  /G\n"
                            "+0914 0914:    1.00 C Maj  /G  (bytes 00 C2 70 00 → 00 C2 70 80)\n"
                            " 0918 0918: unknown event: 00 00 00 00\n"));
    EXPECT_EQ(r.status, 1);
}

TEST_F(Cli, DiffContextIsDashU) {
    bsqb::Image image = base_image();
    // Events 1 and 4 change in velocity, with events 2 and 3 left alike between them.
    extra(image)[1] = note(0, 36, 98, 90);
    extra(image)[4] = note(288, 36, 80, 90);
    write("old.bsq", bsqb::build(base_image()));
    write("new.bsq", bsqb::build(image));
    const std::string first = "-0918 0918:    1.00 C2   V100  0.90\n"
                              "+0918 0918:    1.00 C2   V098  0.90  (velocity 100 → 98)\n";
    const std::string second = "-0924 0924:    4.00 C2   V090  0.90\n"
                               "+0924 0924:    4.00 C2   V080  0.90  (velocity 90 → 80)\n";
    // Two changes two events apart: one hunk from one event of context on.
    const std::string two_changed = same_size + "BSEQ 0: events 2 changed\n";
    // One event of context already reaches the BAR before the first change and END TRACK after the
    // second. That is the whole track, so -U 1, -U 3 and the default print the same text.
    const std::string merged = headed(two_changed, "@@ -0914 +0914 @@ BSEQ 0  Track EXTRA TRACK 1\n"
                                                   " 0914 0914: BAR 1 4/4\n" +
                                                       first +
                                                       " 091C 091C:    2.00 C2   V090  0.90\n"
                                                       " 0920 0920:    3.00 D2   V100  0.90\n" +
                                                       second + " 0928 0928: END TRACK 0\n");
    // The c_str() pointers of the temporary strings stay valid until the full expression ends,
    // which covers the call to expect_cases. Kept in a table built beforehand, they would need
    // strings that outlive it.
    expect_cases({
        {"\"$D\" -U 0 old.bsq new.bsq",
         headed(two_changed, "@@ -0918 +0918 @@ BSEQ 0  Track EXTRA TRACK 1\n" + first +
                                 "@@ -0924 +0924 @@ BSEQ 0  Track EXTRA TRACK 1\n" + second)
             .c_str(),
         "", 1},
        {"\"$D\" -U 1 old.bsq new.bsq", merged.c_str(), "", 1},
        {"\"$D\" old.bsq new.bsq", merged.c_str(), "", 1},
        {"\"$D\" -U3 old.bsq new.bsq", merged.c_str(), "", 1},
    });
}

TEST_F(Cli, DiffShowsTheChangesOfTwoTracksFoundInOneComparison) {
    // The keyboard track's change ends at its event 3, where EXTRA TRACK 1's
    // starts: each track keeps its own.
    bsqb::Image image = base_image();
    // As half-open ranges of event numbers the two changes are 2 to 3 and 3 to 4. They touch by
    // number, though they are in different tracks, and have to come out as two hunks with a
    // heading each, even with no context.
    kbd(image)[2] = note(96, 67, 96, 96);
    extra(image)[3] = note(192, 38, 80, 90);
    write("old.bsq", bsqb::build(base_image()));
    write("new.bsq", bsqb::build(image));
    expect_cases({
        {"\"$D\" -U 0 old.bsq new.bsq",
         headed(same_size + "BSEQ 0: events 2 changed\n",
                "@@ -090C +090C @@ BSEQ 0  Track KBD TRACK\n"
                "-090C 090C:    2.00 G4   V126  1.00\n"
                "+090C 090C:    2.00 G4   V096  1.00  (velocity 126 → 96)\n"
                "@@ -0920 +0920 @@ BSEQ 0  Track EXTRA TRACK 1\n"
                "-0920 0920:    3.00 D2   V100  0.90\n"
                "+0920 0920:    3.00 D2   V080  0.90  (velocity 100 → 80)\n")
             .c_str(),
         "", 1},
    });
}

// The lines of a diff as GNU diff -u writes them of two listings, less its
// "---" and "+++" lines and with each hunk's head as "@@": of bsqdiff's
// (`ours`), less the summary before them, the event line "C OLD NEW: TEXT"
// is "C OLD: TEXT" (' ' and '-') or "+NEW: TEXT", less the changes that
// end a '+' line.
std::vector<std::string> as_listing_diff(const std::string& diff, bool ours) {
    const std::regex event_line("([ +-])([0-9A-F]{4}|    ) ([0-9A-F]{4}|    ): (.*)");
    std::vector<std::string> lines;
    // In bsqdiff's output the summary comes first and is skipped until the "---" line. GNU diff
    // has no summary, so its lines count from the start.
    bool in_hunks = !ours;
    for (const std::string& line : test::lines_of(diff)) {
        std::smatch m;
        if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) {
            in_hunks = true;
            continue;
        }
        if (!in_hunks) {
            continue;
        }
        // GNU diff's headings give line numbers and bsqdiff's give offsets and a track. Cut down
        // to "@@" they still show where a hunk begins and how many there are.
        if (line.rfind("@@", 0) == 0) {
            lines.emplace_back("@@");
        } else if (!ours) {
            lines.push_back(line);
        } else if (std::regex_match(line, m, event_line)) {
            const std::string text = m[4];
            // A '+' line takes NEW's offset and loses its list of changes; the other lines take
            // OLD's offset. For a context line that is enough only while the event has the same
            // offset in both files, as it does in the test below.
            lines.push_back(m[1] == "+" ? "+" + m[3].str() + ": " + text.substr(0, text.find("  ("))
                                        : m[1].str() + m[2].str() + ": " + text);
        } else {
            // A line of an unexpected form is kept under a mark that GNU diff does not use, so the
            // comparison fails and shows it, where dropping it would hide it.
            lines.push_back("? " + line);
        }
    }
    return lines;
}

TEST_F(Cli, DiffContextJoinsHunksAsGnuDiffDoesOfTheListings) {
    // Two changed notes of a track of 40, with `gap` events between them:
    // with N events of context, one hunk up to a gap of 2N, two from 2N + 1.
    bsqb::Image old_image;
    auto& old_track = old_image.tracks[0][bsqb::extra_track_1];
    for (unsigned i = 0; i < 40; ++i) {
        // Each note has its own time and key, so no two lines of the listing are alike and the two
        // diffs have a single way to align the events.
        old_track.push_back(note(8 * i, 40 + i, 100, 8));
    }
    old_track.push_back(bsqb::end_track());
    write("old.bsq", bsqb::build(old_image));
    // The pipeline's status is grep's, so a system without diff and one with another diff both
    // skip the test. Other programs may join hunks by other rules.
    if (std::system("diff --version 2>/dev/null | grep -q GNU") != 0) {
        GTEST_SKIP() << "no GNU diff";
    }
    for (unsigned context = 0; context <= 3; ++context) {
        // The last gap that joins and the first that splits. For a context of 1 these are 2 and 3:
        // two events between the changes are covered by one from each side, and three leave one
        // event uncovered.
        for (const unsigned gap : {2 * context, 2 * context + 1}) {
            if (gap == 0) {
                continue; // two changes side by side are one change of two events
            }
            bsqb::Image new_image = old_image;
            auto& track = new_image.tracks[0][bsqb::extra_track_1];
            // Event 10 has time 8 * 10 = 80 and key 40 + 10 = 50 as before, and its velocity alone
            // goes from 100 to 60. The count of events is unchanged, so the offsets stay the same,
            // which as_listing_diff needs.
            track[10] = note(80, 50, 60, 8);
            // With `gap` events left between, the second change is event 11 + gap: for a gap of 3,
            // events 11 to 13 are alike and 14 changes. The largest gap, 7, gives event 18, so
            // three events of context stay inside the 40 notes.
            track[11 + gap] = note(8 * (11 + gap), 51 + gap, 60, 8);
            write("new.bsq", bsqb::build(new_image));
            const std::string u = std::to_string(context);
            const Outcome ours = run("\"$D\" -U " + u + " old.bsq new.bsq");
            const Outcome gnu =
                // The listings less their first two lines: a blank one and the one
                // that names the file.
                run("\"$P\" old.bsq | tail -n +3 >old.txt && \"$P\" new.bsq | tail -n +3 >new.txt "
                    "&& diff -U " +
                    u + " old.txt new.txt");
            const std::string what = "-U " + u + ", " + std::to_string(gap) + " events apart";
            EXPECT_EQ(ours.status, 1) << what;
            EXPECT_EQ(gnu.status, 1) << what;
            const std::vector<std::string> lines = as_listing_diff(ours.out, true);
            EXPECT_EQ(lines, as_listing_diff(gnu.out, false)) << what;
            // Checks the number of hunks by itself, so that the rule of 2N is tested and not just
            // the agreement of the two programs.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "@@"), gap <= 2 * context ? 1 : 2)
                << what;
        }
    }
}

// The base with a second BSEQ "Two" of one note.
bsqb::Image two_bseqs() {
    // The second BSEQ differs from the first in name, tempo and track, so a moved or copied one
    // has a single source in OLD. Its two events are padded to one paragraph at 0x0934, and the
    // file ends at 0x0944, 2372 bytes.
    bsqb::Image image = base_image();
    image.params[1].name("Two").byte(field::tempo, 80);
    image.tracks[1][bsqb::kbd_track] = {note(0, 62, 80, 48), bsqb::end_track()};
    return image;
}

// A pair of files of a larger change and bsqdiff's whole text of it.
struct LargePair {
    const char* name;
    bsqb::Bytes old_bytes;
    bsqb::Bytes new_bytes;
    // The lines before "---", which are also the whole output under -q.
    std::string summary;
    std::string hunks; // after "---" and "+++"; none when empty
};

// Each entry carries both files, since the old side is not the same throughout. Where `hunks` is
// empty, the summary is expected to tell the whole change.
std::vector<LargePair> large_pairs() {
    std::vector<LargePair> list;
    {
        // 0x934: BSEQ 1's keyboard track, one paragraph; the file ends at
        // 0x944 in both.
        bsqb::Image swapped = two_bseqs();
        // The parameters and the tracks are swapped together, so that each BSEQ is whole in its
        // new place. The tracks then lie at other offsets and the names at other blocks, yet no
        // hunk is expected.
        std::swap(swapped.params[0], swapped.params[1]);
        std::swap(swapped.tracks[0], swapped.tracks[1]);
        list.push_back({"BSEQ 0 and 1 swapped", bsqb::build(two_bseqs()), bsqb::build(swapped),
                        "OLD old.bsq: 2372 bytes\n"
                        "NEW new.bsq: 2372 bytes\n"
                        "BSEQ 0 of NEW is BSEQ 1 of OLD, moved\n"
                        "BSEQ 1 of NEW is BSEQ 0 of OLD, moved\n",
                        ""});
    }
    {
        // BSEQ 3's keyboard track follows BSEQ 1's, at 0x944, where OLD ends.
        bsqb::Image copied = two_bseqs();
        // Parameters and tracks are both copied, which makes BSEQ 3 equal to BSEQ 1 as a whole.
        // The source is still in its place in NEW, hence "a copy of" where the swapped pair says
        // "moved".
        copied.params[3] = copied.params[1];
        copied.tracks[3] = copied.tracks[1];
        list.push_back({"BSEQ 1 copied into 3", bsqb::build(two_bseqs()), bsqb::build(copied),
                        "OLD old.bsq: 2372 bytes, 16 shorter: it ends at 0x0944, at the start of "
                        "BSEQ 3's KBD TRACK\n"
                        "NEW new.bsq: 2388 bytes\n"
                        "BSEQ 3 of NEW is a copy of BSEQ 1 of OLD\n",
                        ""});
    }
    {
        // Cut inside the note at 0x918: the BAR is left, then two bytes of
        // the note, 00 E4 (time 0, bit 7 and velocity 100).
        const bsqb::Bytes whole = bsqb::build(base_image());
        // The directory is left as it was and still gives the track's full extent, so the track is
        // known but its end is missing. The first 0x91A bytes hold one whole event of the six, so
        // 5 are removed, and the two bytes left over are shown as bytes after the track.
        list.push_back({"file cut inside its event area", whole,
                        bsqb::Bytes(whole.begin(), whole.begin() + 0x91A),
                        "OLD old.bsq: 2356 bytes\n"
                        "NEW new.bsq: 2330 bytes, 26 shorter: it ends at 0x091A, inside BSEQ 0's "
                        "EXTRA TRACK 1\n"
                        "BSEQ 0: events 5 removed; bytes 1 run\n",
                        "@@ -0914 +0914 @@ BSEQ 0  Track EXTRA TRACK 1\n"
                        " 0914 0914: BAR 1 4/4\n"
                        "-0918     :    1.00 C2   V100  0.90\n"
                        "-091C     :    2.00 C2   V090  0.90\n"
                        "-0920     :    3.00 D2   V100  0.90\n"
                        "-0924     :    4.00 C2   V090  0.90\n"
                        "-0928     : END TRACK 0\n"
                        "@@ -0934 +0918 @@ bytes after BSEQ 0  Track EXTRA TRACK 1\n"
                        "+     0918: 00 E4\n"});
    }
    {
        // CTRL 60 48 at 2.00 (60 40 3C 30) with bit 7 of its second byte
        // set: a note, C1 at velocity 64, 60 ticks long.
        bsqb::Image with_ctrl = base_image();
        extra(with_ctrl)[2] = bsqb::controller(96, 60, 48);
        bsqb::Image with_note = base_image();
        // The same place in the track as the controller, event 2 at 0x091C. The pair counts as one
        // changed event although its kind changes. A controller's fields and a note's do not
        // correspond, so the bytes are given in the parentheses.
        extra(with_note)[2] = note(96, 24, 64, 60);
        list.push_back({"a class bit flipped", bsqb::build(with_ctrl), bsqb::build(with_note),
                        same_size + "BSEQ 0: events 1 changed\n",
                        "@@ -0914 +0914 @@ BSEQ 0  Track EXTRA TRACK 1\n"
                        " 0914 0914: BAR 1 4/4\n"
                        " 0918 0918:    1.00 C2   V100  0.90\n"
                        "-091C 091C:    2.00 CTRL 060 048\n"
                        "+091C 091C:    2.00 C1   V064  0.60  (bytes 60 40 3C 30 → 60 C0 3C 30)\n"
                        " 0920 0920:    3.00 D2   V100  0.90\n"
                        " 0924 0924:    4.00 C2   V090  0.90\n"
                        " 0928 0928: END TRACK 0\n"});
    }
    {
        // EXTRA TRACK 1 ends at 0x92C; its padding runs to 0x934.
        bsqb::Bytes padded = bsqb::build(base_image());
        // One of the padding bytes after END TRACK. Padding that is all zero is passed over in the
        // other pairs, even where its length changes; a byte that is not zero is reported.
        padded[0x92F] = 0x20;
        list.push_back({"a padding byte set", bsqb::build(base_image()), padded,
                        same_size + "BSEQ 0: bytes 1 run\n",
                        "@@ -092F +092F @@ bytes after BSEQ 0  Track EXTRA TRACK 1\n"
                        "-092F 092F: 00\n"
                        "+092F 092F: 20\n"});
    }
    {
        // Block byte 32 at 0x30: bit 0 is the switch, bit 3 is read by no
        // field.
        bsqb::Image on = base_image();
        on.params[0].byte(field::dynamic_velocity, 1);
        bsqb::Image bit_3 = base_image();
        // 9 is 1 with bit 3 added, so the switch reads the same in both files and no field
        // changes. The raw lines show the whole byte, 01 and 09, and it counts as a run of bytes.
        bit_3.params[0].byte(field::dynamic_velocity, 9);
        list.push_back({"dynamic_velocity bit 3 set", bsqb::build(on), bsqb::build(bit_3),
                        same_size + "BSEQ 0: bytes 1 run\n",
                        "@@ -0030 +0030 @@ BSEQ0       Song\n"
                        "-0030 0030: not interpreted 01\n"
                        "+0030 0030: not interpreted 09\n"});
    }
    {
        // Slot 4, between the keyboard track and EXTRA TRACK 1, at 0x914.
        bsqb::Image slot_4 = base_image();
        slot_4.tracks[0][4] = {note(0, 60, 72, 48), bsqb::end_track()};
        bsqb::Image louder = slot_4;
        louder.tracks[0][4][0] = note(0, 60, 96, 48);
        list.push_back({"a change in slot 4", bsqb::build(slot_4), bsqb::build(louder),
                        "OLD old.bsq: 2372 bytes\nNEW new.bsq: 2372 bytes\n"
                        "BSEQ 0: events 1 changed\n",
                        "@@ -0914 +0914 @@ BSEQ 0  Track ??? TRACK 4\n"
                        "-0914 0914:    1.00 C4   V072  0.48\n"
                        "+0914 0914:    1.00 C4   V096  0.48  (velocity 72 → 96)\n"
                        " 0918 0918: END TRACK 0\n"});
    }
    {
        // EXTRA TRACK 1's events in EXTRA TRACK 2, at the same offset: the
        // emptied slot is OLD's alone.
        bsqb::Image moved = base_image();
        // The copy has to be made before the next line empties the source. Slot 8 then takes no
        // room, so slot 9 starts at the same 0x0914 and the file's size does not change.
        moved.tracks[0][bsqb::extra_track_1 + 1] = extra(moved);
        extra(moved).clear();
        // The move is told in the summary, and EXTRA TRACK 2's events are not listed as inserted.
        // EXTRA TRACK 1 is empty in NEW, so its 6 events are still listed as removed.
        list.push_back(
            {"a track moved to another slot", bsqb::build(base_image()), bsqb::build(moved),
             same_size + "BSEQ 0's EXTRA TRACK 2 of NEW is its EXTRA TRACK 1 of OLD, moved\n"
                         "BSEQ 0: events 6 removed\n",
             "@@ -0914 +none @@ BSEQ 0  Track EXTRA TRACK 1\n"
             "-0914     : BAR 1 4/4\n"
             "-0918     :    1.00 C2   V100  0.90\n"
             "-091C     :    2.00 C2   V090  0.90\n"
             "-0920     :    3.00 D2   V100  0.90\n"
             "-0924     :    4.00 C2   V090  0.90\n"
             "-0928     : END TRACK 0\n"});
    }
    return list;
}

TEST_F(Cli, DiffTellsLargeChangesAsWhatChanged) {
    for (const LargePair& pair : large_pairs()) {
        write("old.bsq", pair.old_bytes);
        write("new.bsq", pair.new_bytes);
        const std::string text =
            pair.hunks.empty() ? pair.summary : headed(pair.summary, pair.hunks);
        const Outcome r = run("\"$D\" old.bsq new.bsq");
        EXPECT_EQ(r.out, text) << pair.name;
        EXPECT_EQ(r.err, "") << pair.name;
        EXPECT_EQ(r.status, 1) << pair.name;
        expect_listing_lines(r.out, run("\"$P\" old.bsq").out, run("\"$P\" new.bsq").out);
        // With -q the hunks are left out, and the status still tells that the files differ.
        const Outcome q = run("\"$D\" -q old.bsq new.bsq");
        EXPECT_EQ(q.out, pair.summary) << pair.name;
        EXPECT_EQ(q.status, 1) << pair.name;
        // The same, read back in the JSON document, against the schema and
        // bsq2json's documents.
        const Outcome checked = run(R"("$PY" "$SRC/tests/diff_check.py" "$D" "$J" )"
                                    R"("$SRC/docs/bsqdiff.schema.json" old.bsq new.bsq)");
        EXPECT_EQ(checked.out, "ok\n") << pair.name;
    }
}

TEST_F(Cli, DiffJsonTellsMovesCopiesAndTheEnd) {
    // The images of this test repeat four of large_pairs' cases, this time for the exact values in
    // the JSON document.
    bsqb::Image swapped = two_bseqs();
    std::swap(swapped.params[0], swapped.params[1]);
    std::swap(swapped.tracks[0], swapped.tracks[1]);
    bsqb::Image copied = two_bseqs();
    copied.params[3] = copied.params[1];
    copied.tracks[3] = copied.tracks[1];
    bsqb::Image kind = base_image();
    // Event 2 of slot 8, which is the path bseqs 0, tracks 8, events 2 in the last case.
    extra(kind)[2] = bsqb::controller(96, 60, 48);
    bsqb::Image note_kind = base_image();
    extra(note_kind)[2] = note(96, 24, 64, 60);
    write("two.bsq", bsqb::build(two_bseqs()));
    write("swapped.bsq", bsqb::build(swapped));
    write("copied.bsq", bsqb::build(copied));
    write("ctrl.bsq", bsqb::build(kind));
    write("note.bsq", bsqb::build(note_kind));
    const bsqb::Bytes whole = bsqb::build(base_image());
    write("old.bsq", whole);
    write("cut.bsq", bsqb::Bytes(whole.begin(), whole.begin() + 0x91A));
    // Each command ends in jq, whose status the shell returns, so 0 is expected although the files
    // differ. In a move, bseq is the number in NEW and from_bseq the one in OLD, and a null slot
    // means the whole BSEQ. For a changed kind the fields are an empty list and the bytes of both
    // sides carry the change, in decimal: 96, 64, 60, 48 are 60 40 3C 30.
    expect_cases({
        {R"("$D" --json two.bsq swapped.bsq | jq -c '[.summary.moves, .differences]')",
         R"([[{"bseq":0,"slot":null,"from_bseq":1,"from_slot":null,"copy":false},)"
         R"({"bseq":1,"slot":null,"from_bseq":0,"from_slot":null,"copy":false}],[]])"
         "\n",
         "", 0},
        {R"("$D" --json two.bsq copied.bsq | jq -c '.summary')",
         R"({"end":{"offset":2372,"shorter":"old","region":"track","outside":false,"bseq":3,)"
         R"("slot":0},"moves":[{"bseq":3,"slot":null,"from_bseq":1,"from_slot":null,"copy":true}],)"
         R"("parts":[]})"
         "\n",
         "", 0},
        {R"("$D" --json old.bsq cut.bsq | jq -c '.summary.end, .summary.parts')",
         R"({"offset":2330,"shorter":"new","region":"track","outside":false,"bseq":0,"slot":8})"
         "\n"
         R"([{"part":"bseq","bseq":0,"fields":{"changed":0,"inserted":0,"removed":0},)"
         R"("events":{"changed":0,"inserted":0,"removed":5},"byte_runs":1}])"
         "\n",
         "", 0},
        {R"("$D" --json ctrl.bsq note.bsq | jq -c '.differences[] | )"
         R"([.change, .old.kind, .old.bytes, .new.kind, .new.bytes, .new.slot_path, .fields]')",
         R"(["changed","controller",[96,64,60,48],"note",[96,192,60,48],)"
         R"(["bseqs",0,"tracks",8,"events",2],[]])"
         "\n",
         "", 0},
    });
}

TEST_F(Cli, DiffNamesTheNamesFilesPiecesByTheirNames) {
    // Block byte 38 at 0x36, bit 6; track control record 2's byte 5 at 0x61,
    // bits 3 and 4 (0x10: 2); header bytes 4 to 7, 01 02 00 00: 513.
    const auto text = [](std::string_view lines) {
        return bsqb::Bytes(lines.begin(), lines.end());
    };
    // A line gives the region, the byte with its bits or a range of bytes, the name, and
    // optionally the texts for its values. 38.6 is bit 6 of byte 38, and 5.3-4 is bits 3 and 4 of
    // byte 5 in a track control record.
    write("names.txt", text("# a researcher's guesses\n"
                            "params    38.6   fill_in        0=OFF 1=ON\n"
                            "control   5.3-4  status_extra\n"
                            "header    4-7    file_stamp\n"));
    // Byte 16 of the block already has a name, the tempo. The first line is a good one, so the
    // expected message, bad.txt:2, also shows that lines are counted from 1.
    write("bad.txt", text("params 38.6 fill_in\nparams 16 tempo_again\n"));
    bsqb::Image image = base_image();
    image.params[0].byte(38, 0x40);
    image.params[0].byte(field::track_control(2) + field::tc_track_status, 0x10);
    bsqb::Bytes changed = bsqb::build(image);
    // The header is patched after the build. Read with the low byte first, the four bytes 01 02 00
    // 00 are 1 + 2 * 256 = 513.
    changed[4] = 0x01;
    changed[5] = 0x02;
    write("old.bsq", bsqb::build(base_image()));
    write("new.bsq", changed);
    // Named pieces count as fields in the summary and not as runs of bytes, and the value in
    // parentheses uses the names file's texts where it has them, OFF → ON. status_extra has none
    // and is shown as a number.
    const std::string named =
        headed(same_size + "header: fields 1 changed\nBSEQ 0: fields 2 changed\n",
               "@@ -0004 +0004 @@ header\n"
               "-0004 0004: file_stamp 0\n"
               "+0004 0004: file_stamp 513  (file_stamp 0 → 513)\n"
               "@@ -0036 +0036 @@ BSEQ0       Song\n"
               "-0036 0036: fill_in OFF\n"
               "+0036 0036: fill_in ON  (fill_in OFF → ON)\n"
               "-0061 0061: TRACK 3 CONTROL DATA status_extra 0\n"
               "+0061 0061: TRACK 3 CONTROL DATA status_extra 2  (status_extra 0 → 2)\n");
    // The same two files without the names: the same three places, now as raw bytes. The header's
    // line gives the two bytes that differ, where file_stamp covers four.
    const std::string unnamed = headed(same_size + "header: bytes 1 run\nBSEQ 0: bytes 2 runs\n",
                                       "@@ -0004 +0004 @@ header\n"
                                       "-0004 0004: 00 00\n"
                                       "+0004 0004: 01 02\n"
                                       "@@ -0036 +0036 @@ BSEQ0       Song\n"
                                       "-0036 0036: not interpreted 00\n"
                                       "+0036 0036: not interpreted 40\n"
                                       "-0061 0061: not interpreted 00\n"
                                       "+0061 0061: not interpreted 10\n");
    // The option is taken before or after the files and with a space or "=". A names file that is
    // wrong or missing ends the run with status 2 before any difference is written. In JSON a
    // header piece has no path, and the text is null where the names file gives no text for the
    // value.
    expect_cases({
        {"\"$D\" --names names.txt old.bsq new.bsq", named.c_str(), "", 1},
        {"\"$D\" old.bsq new.bsq --names=names.txt", named.c_str(), "", 1},
        {"\"$D\" old.bsq new.bsq", unnamed.c_str(), "", 1},
        {"\"$D\" --names bad.txt old.bsq new.bsq", "", "bad.txt:2: params 16 is the tempo\n", 2},
        {"\"$D\" --names no-such.txt old.bsq new.bsq", "",
         "no-such.txt: No such file or directory\n", 2},
        {R"("$D" --json --names names.txt old.bsq new.bsq | jq -c '.differences[] | )"
         R"([.region, .record, .name, .path, .old, .new]')",
         R"(["header",null,"file_stamp",null,{"offset":4,"value":0,"text":null},)"
         R"({"offset":4,"value":513,"text":null}])"
         "\n"
         R"(["params",null,"fill_in",["bseqs",0,"params","fill_in"],)"
         R"({"offset":54,"value":0,"text":"OFF"},{"offset":54,"value":1,"text":"ON"}])"
         "\n"
         R"(["params","TRACK 3 CONTROL DATA","status_extra",)"
         R"(["bseqs",0,"params","track_control",2,"status_extra"],)"
         R"({"offset":97,"value":0,"text":null},{"offset":97,"value":2,"text":null}])"
         "\n",
         "", 0},
    });
}

TEST_F(Cli, DiffOfASeriesComparesEachFileWithTheOneBefore) {
    bsqb::Image image = base_image();
    image.params[0].byte(field::tempo, 66);
    write("a.bsq", bsqb::build(base_image()));
    write("b.bsq", bsqb::build(image));
    write("c.bsq", bsqb::build(image));
    // Builds the whole expected text for two files that differ in tempo. The stored bytes are
    // chosen by the first digit of `from`, which works for the two values used here: 120 begins
    // with 1 and goes 90 → 66, 96 does not and goes 66 → 90.
    const auto section = [](const char* old_name, const char* new_name, const char* from,
                            const char* to) {
        return std::string("OLD ") + old_name + ": 2356 bytes\nNEW " + new_name +
               ": 2356 bytes\nBSEQ 0: fields 1 changed\n--- " + old_name + "\n+++ " + new_name +
               "\n@@ -0020 +0020 @@ BSEQ0       Song\n-0020 0020: Tempo " + from +
               "\n+0020 0020: Tempo " + to + "  (tempo " +
               (from[0] == '1' ? "90 → 66" : "66 → 90") + ")\n";
    };
    const std::string a_b = section("a.bsq", "b.bsq", "120", "96");
    const std::string b_a = section("b.bsq", "a.bsq", "96", "120");
    // The status is the gravest of the pairs', 2 before 1 before 0. no-such.bsq is named twice
    // since it is NEW in one pair and OLD in the next, and the last pair, b with a, is still
    // compared and printed. With --json each pair gives a document of its own, also where nothing
    // differs.
    expect_cases({
        // b and c are alike: their section is empty.
        {"\"$D\" a.bsq b.bsq c.bsq", a_b.c_str(), "", 1},
        {"\"$D\" a.bsq b.bsq a.bsq", (a_b + b_a).c_str(), "", 1},
        {"\"$D\" b.bsq c.bsq c.bsq", "", "", 0},
        {"\"$D\" -q a.bsq b.bsq c.bsq",
         "OLD a.bsq: 2356 bytes\nNEW b.bsq: 2356 bytes\nBSEQ 0: fields 1 changed\n", "", 1},
        // Trouble with a pair outweighs a difference, and the pairs after
        // it are compared.
        {"\"$D\" a.bsq no-such.bsq b.bsq a.bsq", b_a.c_str(),
         "no-such.bsq: No such file or directory\nno-such.bsq: No such file or directory\n", 2},
        {R"("$D" --json a.bsq b.bsq c.bsq | jq -c '[.old.file, .new.file, (.differences | length)]')",
         "[\"a.bsq\",\"b.bsq\",1]\n[\"b.bsq\",\"c.bsq\",0]\n", "", 0},
    });
}

TEST_F(Cli, TheExamplePairIsTheBuildersAndDiffsAsTheDocsShow) {
    const std::string source = BSQLIST_SOURCE_DIR;
    // The bytes become a std::string so that they can be compared with what read_file returns.
    const auto as_text = [](const bsqb::Image& image) {
        const bsqb::Bytes bytes = bsqb::build(image);
        return std::string(bytes.begin(), bytes.end());
    };
    // The example files are kept in the source tree and also made by the builder. This catches a
    // change to the builder after which the files were not written again.
    EXPECT_EQ(test::read_file(source + "/examples/set1.bsq"), as_text(bsqb::set1_image()))
        << "run make_examples examples to write it again";
    EXPECT_EQ(test::read_file(source + "/examples/set1-tempo.bsq"),
              as_text(bsqb::set1_tempo_image()))
        << "run make_examples examples to write it again";
    // The README's example, from its command line to the end of its block,
    // run as written from the source tree; docs/tools.md shows the same.
    const std::string command = "bsqdiff examples/set1.bsq examples/set1-tempo.bsq\n";
    const std::string readme = test::read_file(source + "/README.md");
    const std::size_t at = readme.find("$ " + command);
    // Has to stop the test here: the offsets below are counted from `at` and mean nothing if the
    // command is not in the README.
    ASSERT_NE(at, std::string::npos);
    // Skips the two characters of the prompt and the command with its newline, which leads to the
    // first character of the output shown. The output runs to the fence that closes the block.
    const std::size_t from = at + 2 + command.size();
    const std::string shown = readme.substr(from, readme.find("```", from) - from);
    // Run from the source tree, because the output repeats the file names as they were given, and
    // the README shows them with examples/ in front.
    const Outcome r = run("cd \"$SRC\" && \"$D\" examples/set1.bsq examples/set1-tempo.bsq");
    EXPECT_EQ(r.out, shown);
    EXPECT_EQ(r.status, 1);
    const std::string tools = test::read_file(source + "/docs/tools.md");
    // In this document the command has a block of its own, without the prompt, and the output
    // follows in a second block.
    EXPECT_NE(tools.find("```sh\n" + command + "```\n\n```\n" + shown + "```\n"),
              std::string::npos);
}

// Files alike give no output at all, not even the summary's two lines of sizes, and status 0. The
// copy shows that the contents decide and not the name.
TEST_F(Cli, DiffOfAFileAndItselfOrACopyIsSilent) {
    write("old.bsq", bsqb::build(base_image()));
    write("copy.bsq", bsqb::build(base_image()));
    expect_cases({
        {"\"$D\" old.bsq old.bsq", "", "", 0},
        {"\"$D\" old.bsq copy.bsq", "", "", 0},
        {"\"$D\" -U 0 copy.bsq old.bsq", "", "", 0},
    });
}

// Every BSEQ's keyboard track and EXTRA TRACK 1 filled with 1500 notes
// drawn from `seed`.
bsqb::Image unrelated_image(std::uint32_t seed) {
    bsqb::Image image;
    // The generator is a plain recurrence on 32 unsigned bits, where overflow wraps by definition.
    // A seed therefore gives the same notes on each platform and run, which the expected counts
    // rely on.
    std::uint32_t state = seed;
    for (auto& row : image.tracks) {
        for (int slot : {bsqb::kbd_track, bsqb::extra_track_1}) {
            auto& track = row[static_cast<std::size_t>(slot)];
            for (int i = 0; i < 1500; ++i) {
                state = state * 1103515245U + 12345U;
                // The fields are cut from higher bits, since the lowest bits of such a generator
                // repeat after few steps. Times fall in 0 to 383, which is four beats of 96 ticks,
                // keys in 36 to 95, and velocities are even, from 0 to 126.
                track.push_back(note((state >> 8U) % 384, 36 + (state >> 16U) % 60,
                                     2 * ((state >> 24U) % 64), 48));
            }
            track.push_back(bsqb::end_track());
        }
    }
    return image;
}

TEST_F(Cli, UnrelatedFilesAreComparedByPlaceAndSaySo) {
    // Different seeds give tracks of equal length with hardly a note in common, so an alignment
    // would find next to nothing to hold on to.
    write("a.bsq", bsqb::build(unrelated_image(1)));
    write("b.bsq", bsqb::build(unrelated_image(2)));
    const Outcome r = run("\"$D\" -U 0 a.bsq b.bsq");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    // 20 tracks, each of 1500 notes, each pair of them changed; the hunks
    // are split where two notes happen to be alike.
    const std::regex heading("@@ -([0-9A-F]+) \\+([0-9A-F]+) @@ BSEQ [0-9]  Track (KBD|EXTRA) "
                             "TRACK( 1)? \\(too different to align: compared by place\\)");
    std::size_t headings = 0;
    std::size_t changed = 0;
    for (const std::string& line : test::lines_of(r.out)) {
        if (line.rfind("@@", 0) == 0) {
            ++headings;
            EXPECT_TRUE(std::regex_match(line, heading)) << line;
        }
        // A changed event is counted once, by its '+' line with a list of changes. The "+++" line
        // has no such list and adds nothing.
        changed += line.rfind('+', 0) == 0 && line.find("  (") != std::string::npos ? 1U : 0U;
    }
    // Ten BSEQs with two filled tracks each give 20 tracks, and a track has at least one hunk.
    EXPECT_GE(headings, 20U);
    // At most 20 * 1500 = 30000 pairs can change, since the END TRACK events are alike. Pairs that
    // happen to be equal lower the count, and the bound of 28000 leaves room for them.
    EXPECT_GT(changed, 20 * 1400U);
    EXPECT_LE(changed, 20 * 1500U);
}

TEST_F(Cli, DiffJsonAgreesWithBsq2jsonAndItsSchema) {
    const bsqb::Bytes old_bytes = bsqb::build(base_image());
    write("old.bsq", old_bytes);
    // Gathers the arguments for one run of the script: file names in twos, OLD then NEW.
    std::string names;
    int n = 0;
    for (const Pair& pair : pairs()) {
        // Each pair gets a file name of its own, since the script reads the files after the loop
        // and a shared name would leave just the last one.
        const std::string name = "new-" + std::to_string(n++) + ".bsq";
        write(name, pair.changed);
        names += " old.bsq " + name;
    }
    // Files cut short in the parameter blocks and in the directory, both
    // ways; two tracks too different to be aligned.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{2000}}) {
        const std::string name = "cut-" + std::to_string(size) + ".bsq";
        write(name, bsqb::Bytes(old_bytes.begin(), old_bytes.begin() + static_cast<long>(size)));
        names += " old.bsq " + name + " " + name + " old.bsq";
    }
    bsqb::Image far = base_image();
    bsqb::Image apart = base_image();
    kbd(far) = unrelated_image(1).tracks[0][bsqb::kbd_track];
    kbd(apart) = unrelated_image(2).tracks[0][bsqb::kbd_track];
    // Leaves 600 notes and drops the END TRACK. 600 events are 2400 bytes, exactly 150 paragraphs,
    // so no padding follows that could be read as further events.
    kbd(far).resize(600);
    kbd(apart).resize(600);
    write("far.bsq", bsqb::build(far));
    write("apart.bsq", bsqb::build(apart));
    names += " far.bsq apart.bsq";
    const Outcome r = run(R"("$PY" "$SRC/tests/diff_check.py" "$D" "$J" )"
                          R"("$SRC/docs/bsqdiff.schema.json")" +
                          names);
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const Outcome by_place =
        run(R"("$D" --json far.bsq apart.bsq | jq '[.differences[].aligned] | unique')");
    // The two files differ in this track alone, so the one distinct value of `aligned` has to be
    // false. jq runs without -c here, which is why the expected text is spread over lines.
    EXPECT_EQ(by_place.out, "[\n  false\n]\n");
}

TEST_F(Cli, DiffJsonIsReadByJsonToolAndJq) {
    write("old.bsq", bsqb::build(base_image()));
    bsqb::Image image = base_image();
    // One changed event and one changed field, so that the selections by part below find exactly
    // one difference each.
    kbd(image)[2] = note(96, 67, 96, 96);
    image.params[0].byte(field::tempo, 66);
    write("new.bsq", bsqb::build(image));
    // A parser other than the project's reads the document first. Offsets are decimal in JSON: 32
    // is 0x0020 and 2316 is 0x090C. The last case compares a file with itself: where the text
    // output is silent, the document is still written, with a null end and empty lists.
    expect_cases({
        {R"("$D" --json old.bsq new.bsq | "$PY" -m json.tool >/dev/null && echo parsed)",
         "parsed\n", "", 0},
        {R"("$D" --json old.bsq new.bsq | jq -c '.differences[] | select(.part == "field") | )"
         R"([.path, .old.offset, .old.value, .old.text, .new.value, .new.text]')",
         R"([["bseqs",0,"params","tempo"],32,90,"120",66,"96"])"
         "\n",
         "", 0},
        {R"("$D" --json old.bsq new.bsq | jq -c '.differences[] | select(.part == "event") | )"
         R"([.track, .change, .old.offset, .new.offset, .old.text, .new.text, .fields]')",
         R"(["KBD TRACK","changed",2316,2316,"   2.00 G4   V126  1.00","   2.00 G4   V096  1.00",)"
         R"([{"name":"velocity","old":126,"new":96}]])"
         "\n",
         "", 0},
        {R"("$D" --json old.bsq new.bsq | jq -c '.summary.parts[] | [.part, .bseq, .fields, .events]')",
         R"(["bseq",0,{"changed":1,"inserted":0,"removed":0},{"changed":1,"inserted":0,"removed":0}])"
         "\n",
         "", 0},
        {R"("$D" --json old.bsq old.bsq | jq -c .)",
         R"({"old":{"file":"old.bsq","size":2356},"new":{"file":"old.bsq","size":2356},)"
         R"("summary":{"end":null,"moves":[],"parts":[]},"differences":[]})"
         "\n",
         "", 0},
    });
}

TEST_F(Cli, DiffInputErrorsAreTheListingsMessagesWithStatus2) {
    bsqb::Bytes lower = bsqb::build(base_image());
    // One letter of the signature in lower case is enough for the file to be refused.
    lower[0] = 'k';
    write("old.bsq", bsqb::build(base_image()));
    write("lower.bsq", lower);
    // Two bytes that begin as the signature does: a file that ends inside the signature gets the
    // same message as one with a wrong signature.
    write("short.bsq", {'K', 'O'});
    // Stands in for a file name that opens but cannot be read as a file, for the "Is a directory"
    // case.
    ASSERT_EQ(std::system(("mkdir " + test::shell_quoted(dir + "/songs")).c_str()), 0);
    const std::string usage =
        "usage: bsqdiff [-q] [-U N] [--json] [--names NAMES] OLD NEW [NEWER...]\n";
    // Each usage error names what is wrong on the line before the usage.
    const std::string two_files = "bsqdiff: two files to compare, or more: OLD NEW [NEWER...]\n";
    // The argument is quoted back as given, so "3x" has to be refused as a whole and not read as
    // 3.
    const auto context = [](const std::string& given) {
        return "bsqdiff: -U wants a number of events of context from 0 to 1073741824, not '" +
               given + "'\n";
    };
    // Where both files fail, both are named, OLD first. "-U -1" shows that the word after -U is
    // taken as its argument even with a dash in front. An input error writes nothing to standard
    // output, so with /dev/full no write error follows it. The last case ends in ls, hence its
    // status 0, and the listing shows that a failed run leaves no new file behind.
    expect_cases({
        {"\"$D\" no-such.bsq old.bsq", "", "no-such.bsq: No such file or directory\n", 2},
        {"\"$D\" old.bsq no-such.bsq", "", "no-such.bsq: No such file or directory\n", 2},
        {"\"$D\" gone.bsq no-such.bsq", "",
         "gone.bsq: No such file or directory\nno-such.bsq: No such file or directory\n", 2},
        {"\"$D\" songs old.bsq", "", "songs: Is a directory\n", 2},
        {"\"$D\" old.bsq lower.bsq", "", "lower.bsq is not a KORG bsq file\n", 2},
        {"\"$D\" short.bsq lower.bsq", "",
         "short.bsq is not a KORG bsq file\nlower.bsq is not a KORG bsq file\n", 2},
        {"cat old.bsq | \"$D\" /dev/stdin old.bsq", "", "/dev/stdin: Illegal seek\n", 2},
        {"\"$D\" --json old.bsq short.bsq", "", "short.bsq is not a KORG bsq file\n", 2},
        {"\"$D\"", "", two_files + usage, 2},
        {"\"$D\" old.bsq", "", two_files + usage, 2},
        {"\"$D\" -U x old.bsq old.bsq", "", context("x") + usage, 2},
        {"\"$D\" -U -1 old.bsq old.bsq", "", context("-1") + usage, 2},
        {"\"$D\" -U 3x old.bsq old.bsq", "", context("3x") + usage, 2},
        // The bound, 2^30, is taken; one past it is not.
        {"\"$D\" -U 1073741824 old.bsq old.bsq", "", "", 0},
        {"\"$D\" -U 1073741825 old.bsq old.bsq", "", context("1073741825") + usage, 2},
        {"\"$D\" old.bsq old.bsq -U", "", "bsqdiff: -U wants an argument\n" + usage, 2},
        {"\"$D\" --bogus old.bsq old.bsq", "", "bsqdiff: unknown option --bogus\n" + usage, 2},
        {"\"$D\" --json=1 old.bsq old.bsq", "", "bsqdiff: --json takes no argument\n" + usage, 2},
        {"\"$D\" old.bsq lower.bsq >/dev/full", "", "lower.bsq is not a KORG bsq file\n", 2},
        {"\"$D\" old.bsq short.bsq; ls", "lower.bsq\nold.bsq\nshort.bsq\nsongs\n",
         "short.bsq is not a KORG bsq file\n", 0},
    });
}

TEST_F(Cli, DiffWriteErrorHelpAndVersion) {
    write("old.bsq", bsqb::build(base_image()));
    // The files have to differ here: for files alike nothing is written, and the full device would
    // go unnoticed.
    write("new.bsq", pairs()[0].changed);
    // Writes to /dev/full fail with "No space left on device". The status is then 2 and not the 1
    // of a difference, so a lost output cannot pass for a finished comparison.
    const Outcome full = run("\"$D\" old.bsq new.bsq >/dev/full");
    EXPECT_EQ(full.err, "write error: No space left on device\n");
    EXPECT_EQ(full.status, 2);
    const Outcome help = run("\"$D\" --help");
    // Found at position 0, so the usage comes first; what follows it is left open.
    EXPECT_EQ(help.out.rfind(
                  "usage: bsqdiff [-q] [-U N] [--json] [--names NAMES] OLD NEW [NEWER...]\n", 0),
              0U);
    EXPECT_EQ(help.status, 0);
    const Outcome version = run("\"$D\" --version");
    // The form of the version is checked and not its number, so a release does not change the
    // test.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("bsqdiff [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(version.status, 0);
}

} // namespace
