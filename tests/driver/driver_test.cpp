// Whole listings of files made by the builder: the driver's order, the
// directory rules, short files and read failures.
#include "support.h"

#include <gtest/gtest.h>

namespace {

using bsqb::Bytes;
using bsqb::Image;
using test::list_image;

// The offset table: the header line and ten rows, as the listing shows it.
std::vector<std::string> table_of(const std::string& out) {
    // Splitting first lets the search look at line starts, so "KBD" inside other text cannot match
    // by accident.
    const std::vector<std::string> lines = test::lines_of(out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The six leading spaces stand over the "BSEQn " of the rows below, and the first line
        // that begins this way is taken as the header.
        if (lines[i].rfind("      KBD", 0) == 0) {
            // Header plus ten rows makes eleven lines. The end is clamped to the lines there are,
            // so a listing cut short gives fewer; callers therefore assert the size before they
            // index the table.
            return {lines.begin() + static_cast<std::ptrdiff_t>(i),
                    lines.begin() + static_cast<std::ptrdiff_t>(std::min(i + 11, lines.size()))};
        }
    }
    // Without a header the result is empty, and the callers' size check fails instead of an index
    // running out of range.
    return {};
}

// Everything after the offset table and its empty line.
std::string tracks_of(const std::string& out) {
    // The search starts at the table header because BSEQ 9's parameter block has a "BSEQ9 "
    // heading too, further up. If there is no header, the inner find gives npos, the outer search
    // from there finds nothing, and the result is empty.
    const std::size_t row9 = out.find("\nBSEQ9 ", out.find("      KBD"));
    if (row9 == std::string::npos) {
        return "";
    }
    // row9 is the newline before the row, so the search for the one that ends it starts a
    // character later. Adding 2 then steps over that newline and over the empty line's own.
    return out.substr(out.find('\n', row9 + 1) + 2);
}

// A table row from 17 cells, "-" standing for an empty track.
std::string row(int bseq, const std::vector<std::string>& cells) {
    // Each cell is at least five characters wide: "  -  ", or four hex digits and a space. A
    // longer offset is not cut and moves the cells after it to the right. The space after the last
    // cell stays, as the comparison is exact.
    std::string text = "BSEQ" + std::to_string(bseq) + " ";
    for (const std::string& cell : cells) {
        text += cell == "-" ? "  -  " : cell + " ";
    }
    return text;
}

// One entry per track of a BSEQ, from KBD at 0 to TEMPO at 16. Tests copy it and fill in the
// tracks they expect.
const std::vector<std::string> all_empty(17, "-");

// The directory words of a built file, all set to `value`.
Bytes with_equal_directory(Bytes file, std::uint16_t value) {
    // 171 is 10 BSEQs of 17 tracks and one closing word. Track t of BSEQ b starts at word b * 17 +
    // t and ends where the next word points, so the last track needs a word after it. With equal
    // words every track has length zero, and a test then sets just the words it is about.
    for (int k = 0; k < 171; ++k) {
        bsqb::set_directory_word(file, k, value);
    }
    return file;
}

// Names are right-aligned in ten columns: "Ballad 1" gets two spaces beyond the separator,
// "SwingTen10" none, and an empty name shows as ten spaces.
TEST(Driver, TitleHeadingsAndTableHeader) {
    Image image;
    image.params[0].name("Ballad 1");
    image.params[1].name("SwingTen10"); // ten characters, no terminator
    image.params[2].name("");
    image.params[3].bytes[0] = 0;
    image.params[3].bytes[1] = 'x'; // after a zero byte: not shown
    const auto listing = list_image(bsqb::build(image), "dir/my file.bsq");
    EXPECT_EQ(listing.result, bsq::ReadStatus::ok);
    EXPECT_EQ(listing.err, "");
    // 45 characters cover the first newline, 41 of title text and three newlines: the title's own,
    // its empty line, and the one that opens BSEQ 0's block.
    EXPECT_EQ(listing.out.substr(0, 45), "\nKORG BACKINGSEQUENCE file dir/my file.bsq\n\n\n");
    const std::string out = listing.out;
    EXPECT_NE(out.find("\n\nBSEQ0   Ballad 1\nArrangement "), std::string::npos);
    EXPECT_NE(out.find("\n\nBSEQ1 SwingTen10\nArrangement "), std::string::npos);
    EXPECT_NE(out.find("\n\nBSEQ2           \nArrangement "), std::string::npos);
    EXPECT_NE(out.find("\n\nBSEQ3           \nArrangement "), std::string::npos);

    // The 25 spaces are five unnamed columns of five, tracks 3 to 7. Together with the three names
    // before them and the nine after, they make 17 columns.
    const std::string header = std::string(6, ' ') + "KBD  CTRL CHORD" + std::string(25, ' ') +
                               "ET1  ET2  ET3  ET4  ET5  ET6  ET7  ET8  TEMPO";
    const auto table = table_of(out);
    ASSERT_EQ(table.size(), 11U);
    EXPECT_EQ(table[0], header);
    // The table follows BSEQ 9's last parameter line directly.
    EXPECT_NE(out.find("EFFECT PARAMETERS (not visible)\n" + header + "\n"), std::string::npos);
}

TEST(Driver, AllEqualDirectoryLeavesEveryBseqUnused) {
    // The value itself has no effect on the result, since offsets and lengths come from
    // differences between the words.
    const auto listing = list_image(with_equal_directory(bsqb::build(Image{}), 0x1234));
    const auto table = table_of(listing.out);
    ASSERT_EQ(table.size(), 11U);
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(table[static_cast<std::size_t>(b) + 1], row(b, all_empty));
    }
    EXPECT_EQ(tracks_of(listing.out), "BSEQ 0 not used\nBSEQ 1 not used\nBSEQ 2 not used\n"
                                      "BSEQ 3 not used\nBSEQ 4 not used\nBSEQ 5 not used\n"
                                      "BSEQ 6 not used\nBSEQ 7 not used\nBSEQ 8 not used\n"
                                      "BSEQ 9 not used\n");
    // The last 17 characters are this line with the newline before it, which shows that nothing,
    // not even an empty line, follows BSEQ 9.
    EXPECT_EQ(listing.out.substr(listing.out.size() - 17), "\nBSEQ 9 not used\n");
}

TEST(Driver, EntriesCountParagraphsFromTheFirstEntry) {
    Bytes file = with_equal_directory(bsqb::build(Image{}), 0x2000);
    // Word 0 is the base for all offsets: a track starts at 0x904 + (word - word 0) * 16. Word 3
    // at 0x1005 would start track 3 at 0x954, but word 4 is lower, so that track counts as empty.
    bsqb::set_directory_word(file, 0, 0x1000);
    bsqb::set_directory_word(file, 1, 0x1000); // track 0 empty
    bsqb::set_directory_word(file, 2, 0x1003); // track 1 is 3 paragraphs
    bsqb::set_directory_word(file, 3, 0x1005); // track 2 is 2 paragraphs
    bsqb::set_directory_word(file, 4, 0x0FFF); // track 3 runs backwards: empty
    // This word ends track 4 and starts track 5. Track 4 runs from 0x0FFF to 0x1FFF and so is not
    // empty, although it starts below the base; track 5 runs on to the 0x2000 in word 6.
    bsqb::set_directory_word(file, 5, 0x1FFF); // 0xFFF paragraphs on
    const auto listing = list_image(file);
    const auto table = table_of(listing.out);
    ASSERT_EQ(table.size(), 11U);
    std::vector<std::string> cells = all_empty;
    cells[1] = "0904";
    // 0x1003 - 0x1000 is 3 paragraphs, or 0x30 bytes: 0x904 + 0x30 = 0x934.
    cells[2] = "0934";
    cells[4] = "1008F4"; // 0x0FFF - 0x1000 wraps to 65535 paragraphs
    // 0xFFF paragraphs are 0xFFF0 bytes, and 0x904 + 0xFFF0 = 0x108F4. The offset is computed in
    // more than 16 bits.
    cells[5] = "108F4";
    EXPECT_EQ(table[1], row(0, cells));
    // Tracks starting at or past the end of a 2308-byte file list nothing.
    EXPECT_EQ(tracks_of(listing.out), "BSEQ 0  Track CTRL TRACK\n\n"
                                      "BSEQ 0  Track CHORD TRACK\n\n"
                                      "BSEQ 0  Track ??? TRACK\n\n"
                                      "BSEQ 0  Track ??? TRACK\n\n"
                                      "BSEQ 1 not used\nBSEQ 2 not used\nBSEQ 3 not used\n"
                                      "BSEQ 4 not used\nBSEQ 5 not used\nBSEQ 6 not used\n"
                                      "BSEQ 7 not used\nBSEQ 8 not used\nBSEQ 9 not used\n");
    // 16 header bytes, ten blocks of 195 and 171 directory words of 2 give 2308, or 0x904, which
    // is where the first track begins.
    EXPECT_EQ(file.size(), 2308U);
}

TEST(Driver, TempoTrackOfBseq9IsNeverListed) {
    Image image;
    // Track 16 of BSEQ 9 is word 9 * 17 + 16 = 169, the last track the directory describes. Its
    // length is not zero, yet both the table and the track list are expected to treat it as empty.
    image.tracks[9][16] = {bsqb::tempo(120), bsqb::end_track()};
    const Bytes file = bsqb::build(image); // word 170 > word 169
    const auto listing = list_image(file);
    const auto table = table_of(listing.out);
    ASSERT_EQ(table.size(), 11U);
    EXPECT_EQ(table[10], row(9, all_empty));
    EXPECT_EQ(listing.out.find("TEMPO 120"), std::string::npos);
    EXPECT_NE(listing.out.find("BSEQ 9 not used\n"), std::string::npos);
}

TEST(Driver, ABseqWithOnlyItsTempoTrackIsListed) {
    Image image;
    // This is word 84, and the word that ends it, 85, already belongs to BSEQ 5's keyboard track.
    // The length has to be taken across that border for the track to be found.
    image.tracks[4][16] = {bsqb::tempo(120), bsqb::end_track()};
    const auto listing = list_image(bsqb::build(image));
    const std::string tracks = tracks_of(listing.out);
    EXPECT_NE(tracks.find("BSEQ 3 not used\n"
                          "BSEQ 4  Track TEMPO TRACK\n"
                          "0904: TEMPO 120\n"
                          "0908: END TRACK 0\n"
                          "\n"
                          "BSEQ 5 not used\n"),
              std::string::npos)
        << tracks;
}

TEST(Driver, TracksInDirectoryOrderWithTheirFirstOffsetsFromTheTable) {
    Image image;
    // Two events are 8 bytes, padded to a paragraph of 16, so the next track with events starts at
    // 0x914 and not at 0x90C. Track 1 between them has no events and takes no space.
    image.tracks[0][0] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    image.tracks[0][2] = {bsqb::chord(0, 1, 0, 7, 0), bsqb::end_track()};
    image.tracks[2][8] = {bsqb::bar(0, 19), bsqb::end_track()};
    // A lone END TRACK still fills a paragraph, so the track counts as used. Its number is data
    // that the line prints.
    image.tracks[2][15] = {bsqb::end_track(5)};
    const auto listing = list_image(bsqb::build(image));
    std::vector<std::string> row0 = all_empty;
    row0[0] = "0904";
    row0[2] = "0914";
    std::vector<std::string> row2 = all_empty;
    row2[8] = "0924";
    row2[15] = "0934";
    const auto table = table_of(listing.out);
    ASSERT_EQ(table.size(), 11U);
    EXPECT_EQ(table[1], row(0, row0));
    EXPECT_EQ(table[2], row(1, all_empty));
    EXPECT_EQ(table[3], row(2, row2));
    EXPECT_EQ(tracks_of(listing.out), "BSEQ 0  Track KBD TRACK\n"
                                      "0904:    1.00 C4   V072  0.48\n"
                                      "0908: END TRACK 0\n"
                                      "\n"
                                      "BSEQ 0  Track CHORD TRACK\n"
                                      "0914:    1.00 C Maj  /G\n"
                                      "0918: END TRACK 0\n"
                                      "\n"
                                      "BSEQ 1 not used\n"
                                      "BSEQ 2  Track EXTRA TRACK 1\n"
                                      "0924: BAR 1 4/4\n"
                                      "0928: END TRACK 0\n"
                                      "\n"
                                      "BSEQ 2  Track EXTRA TRACK 8\n"
                                      "0934: END TRACK 5\n"
                                      "\n"
                                      "BSEQ 3 not used\nBSEQ 4 not used\nBSEQ 5 not used\n"
                                      "BSEQ 6 not used\nBSEQ 7 not used\nBSEQ 8 not used\n"
                                      "BSEQ 9 not used\n");
}

TEST(Driver, ATrackWithoutEndTrackRunsToTheEndOfTheFile) {
    Image image;
    image.tracks[0][0] = {bsqb::controller(0, 7, 1)}; // then 12 padding bytes
    image.tracks[0][1] = {bsqb::control(0, 0, 0)};    // no END TRACK either
    Bytes file = bsqb::build(image);
    // The tracks take two paragraphs, so the file was 2340 bytes and is now 2338. The event at
    // 0x0920 has 2 bytes left and is dropped from both tracks.
    file.resize(file.size() - 2); // the file ends 2 bytes into an event
    // The directory gives the keyboard track one paragraph, but that length does not stop the
    // listing: it goes on until an END TRACK or the end of the file.
    const std::string tracks = tracks_of(list_image(file).out);
    // The keyboard track reads on through the control track's event, which
    // it classifies as a note of its own.
    EXPECT_EQ(tracks.substr(0, tracks.find("BSEQ 1")), "BSEQ 0  Track KBD TRACK\n"
                                                       "0904:    1.00 CTRL 007 001\n"
                                                       "0908: unknown event: 00 00 00 00\n"
                                                       "090C: unknown event: 00 00 00 00\n"
                                                       "0910: unknown event: 00 00 00 00\n"
                                                       "0914:    1.00 C-1  V000  0.00\n"
                                                       "0918: unknown event: 00 00 00 00\n"
                                                       "091C: unknown event: 00 00 00 00\n"
                                                       "\n"
                                                       "BSEQ 0  Track CTRL TRACK\n"
                                                       "0914:    1.00 ARRANGEMENT: 11\n"
                                                       "0918: unknown event: 00 00 00 00\n"
                                                       "091C: unknown event: 00 00 00 00\n"
                                                       "\n");
}

TEST(Driver, ShortFilesEndTheListingSilently) {
    const Bytes whole = bsqb::build(Image{});
    // Cut inside BSEQ 4's parameter block: BSEQ 0 to 3, nothing else.
    const Bytes in_block_4(whole.begin(), whole.begin() + 16 + 195 * 4 + 100);
    // The cut is at byte 896, 100 bytes into a block of 195. A block that is not complete prints
    // nothing, not even its heading, and running out of bytes here is a normal end, not an error.
    const auto cut4 = list_image(in_block_4);
    EXPECT_EQ(cut4.result, bsq::ReadStatus::ok);
    EXPECT_EQ(cut4.err, "");
    EXPECT_NE(cut4.out.find("\nBSEQ3 "), std::string::npos);
    EXPECT_EQ(cut4.out.find("\nBSEQ4 "), std::string::npos);
    EXPECT_EQ(test::lines_of(cut4.out).size(), 3 + 4 * 45U); // title; per BSEQ: blank, heading, 43
    EXPECT_EQ(cut4.out.substr(cut4.out.size() - 32), "EFFECT PARAMETERS (not visible)\n");

    // Cut inside the directory: the ten blocks and no table.
    const Bytes in_directory(whole.begin(), whole.begin() + 2307);
    // 2307 bytes are one short of the whole directory. The table is left out altogether, not
    // printed up to the last complete word.
    const auto cutd = list_image(in_directory);
    EXPECT_EQ(cutd.result, bsq::ReadStatus::ok);
    EXPECT_EQ(test::lines_of(cutd.out).size(), 3 + 10 * 45U);
    EXPECT_EQ(cutd.out.find("KBD  CTRL"), std::string::npos);

    // A header and nothing more: only the title.
    const Bytes header_only(whole.begin(), whole.begin() + 16);
    EXPECT_EQ(list_image(header_only, "h.bsq").out, "\nKORG BACKINGSEQUENCE file h.bsq\n\n");
}

TEST(Driver, NotABsqFile) {
    // The file is complete apart from the case of its first four letters, so this case shows that
    // the signature must match exactly.
    Bytes lower = bsqb::build(Image{});
    lower[0] = 'k';
    lower[1] = 'o';
    lower[2] = 'r';
    lower[3] = 'g';
    // The third case has the right signature but 15 bytes, one fewer than the header; the 16 bytes
    // of the test above are enough for a title. In all four cases nothing reaches the normal
    // output.
    const Bytes cases[] = {
        {}, {'K', 'O'}, Bytes{'K', 'O', 'R', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, lower};
    for (const Bytes& bytes : cases) {
        const auto listing = list_image(bytes, "x.bsq");
        EXPECT_EQ(listing.result, bsq::ReadStatus::not_bsq) << bytes.size();
        EXPECT_EQ(listing.out, "");
        EXPECT_EQ(listing.err, "x.bsq is not a KORG bsq file\n");
    }
}

TEST(Driver, AReadErrorIsReportedAfterWhatWasListed) {
    Image image;
    image.tracks[0][0] = {bsqb::note(0, 60, 72, 48), bsqb::note(0, 62, 72, 48),
                          bsqb::note(0, 64, 72, 48), bsqb::end_track()};
    const Bytes file = bsqb::build(image);
    test::Faults faults;
    // The position counts from the start of the file: 2308 bytes come before the tracks, and 8
    // more are two events.
    faults.fail_reads_at = 2308 + 8; // two events, then the error
    const auto listing = list_image(file, "bad.bsq", faults);
    EXPECT_EQ(listing.result, bsq::ReadStatus::read_failed);
    EXPECT_EQ(listing.err, "bad.bsq: Input/output error\n");
    // The listing stops right after the second event, without the empty line that closes a track
    // which ends normally or at the end of the file.
    EXPECT_EQ(tracks_of(listing.out), "BSEQ 0  Track KBD TRACK\n"
                                      "0904:    1.00 C4   V072  0.48\n"
                                      "0908:    1.00 D4   V072  0.48\n");

    // BSEQ 5's block covers bytes 991 to 1185, as 16 + 195 * 5 = 991, so five blocks are printed
    // before the failure. Unlike a short file, this gives read_failed and a message.
    faults.fail_reads_at = 1000; // inside BSEQ 5's block
    const auto in_block = list_image(file, "bad.bsq", faults);
    EXPECT_EQ(in_block.result, bsq::ReadStatus::read_failed);
    EXPECT_EQ(in_block.err, "bad.bsq: Input/output error\n");
    EXPECT_EQ(test::lines_of(in_block.out).size(), 3 + 5 * 45U);
}

TEST(Driver, AStreamThatCannotBePositionedIsReported) {
    test::Faults faults;
    faults.unseekable = true;
    const auto listing = list_image(bsqb::build(Image{}), "/dev/stdin", faults);
    EXPECT_EQ(listing.result, bsq::ReadStatus::read_failed);
    EXPECT_EQ(listing.err, "/dev/stdin: Illegal seek\n");
    // Even the title is missing, so the failure must be noticed before anything is written.
    EXPECT_EQ(listing.out, "");
}

} // namespace
