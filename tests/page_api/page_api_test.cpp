// The page's entry into the core, run natively: it lists what bsqlist
// lists, says what bsqlist says, and gives a roll for each used BSEQ of
// every cut of the example, whole or not. Its JSON texts are read by
// Python's own json module (tests/json_check.py page), which holds them
// against the listing.
#include "demo_image.h"
#include "page_api/bsqview.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// What `fn` writes to standard error, caught as the listing tests catch it.
template <typename Fn> std::string standard_error_of(Fn&& fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

std::string listing() {
    return {bsqview_listing(), bsqview_listing_size()};
}

void hand_text(std::FILE* check, const char* bytes, std::size_t size) {
    (void)std::fprintf(check, "%zu\n", size);
    (void)std::fwrite(bytes, 1, size, check);
}

// Hands the entry's texts for the file it has open, named `name`, to the
// check; `used` lists the BSEQs known to be used ("[0, 1]"), or is "-".
void hand_opened(std::FILE* check, const std::string& name, const std::string& used) {
    (void)std::fprintf(check, "%s %s\n", name.c_str(), used.c_str());
    hand_text(check, bsqview_listing(), bsqview_listing_size());
    const std::string bseqs = bsqview_bseqs();
    hand_text(check, bseqs.data(), bseqs.size());
    for (int n = 0; n < 10; ++n) {
        const std::string roll = bsqview_bseq(n);
        hand_text(check, roll.data(), roll.size());
    }
    const std::string listed = bsqview_listed_tracks();
    hand_text(check, listed.data(), listed.size());
}

// Runs json_check.py's page check on what `hand` writes to it, with the
// entry's division and CHORDS slot; yields what it prints ("ok\n" when
// everything agrees) and, after a failed run, its exit status.
template <typename Hand> std::string page_check(Hand&& hand) {
    char out[] = "/tmp/bsqlist-page-check-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0 || close(fd) != 0) {
        return "no scratch file";
    }
    const std::string command = "/usr/bin/python3 '" BSQLIST_SOURCE_DIR
                                "/tests/json_check.py' page " +
                                std::to_string(bsqview_division()) + " " +
                                std::to_string(bsqview_chords_slot()) + " >" + out + " 2>&1";
    // A check that stops early closes the pipe: the writes fail, and the
    // status says why.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::FILE* check = popen(command.c_str(), "w");
    if (check != nullptr) {
        hand(check);
    }
    const int status = check != nullptr ? pclose(check) : -1;
    (void)std::signal(SIGPIPE, previous);
    std::ifstream printed(out, std::ios::binary);
    std::ostringstream text;
    text << printed.rdbuf();
    (void)unlink(out);
    return text.str() + (status == 0 ? "" : "exit status " + std::to_string(status) + "\n");
}

// The BSEQs of an image that hold events, as a JSON list.
std::string bseqs_with_events(const bsqb::Image& image) {
    std::string list = "[";
    for (std::size_t n = 0; n < image.tracks.size(); ++n) {
        for (const std::vector<bsqb::Event>& track : image.tracks[n]) {
            if (!track.empty()) {
                list += (list.size() > 1 ? ", " : "") + std::to_string(n);
                break;
            }
        }
    }
    return list + "]";
}

TEST(WebEntry, EveryCutOfTheExampleIsListedAsBsqlistListsIt) {
    const bsqb::Image image = bsqb::demo_image();
    const bsqb::Bytes whole = bsqb::build(image);
    const std::string used = bseqs_with_events(image);
    ASSERT_EQ(used, "[0, 1, 5]") << "the example uses BSEQs 0, 1 and 5";
    const std::string printed = page_check([&](std::FILE* check) {
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            const bsqb::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const test::Listing expected = test::list_image(cut, "demo.bsq");
            int status = -1;
            const std::string err = standard_error_of(
                [&] { status = bsqview_open(cut.data(), cut.size(), "demo.bsq"); });
            ASSERT_EQ(listing(), expected.out) << size << " bytes";
            ASSERT_EQ(err, expected.err) << size << " bytes";
            ASSERT_EQ(status, expected.result == bsq::ReadStatus::ok ? 0 : 1) << size;
            // The list of BSEQs and a roll for each used one, and for no
            // other, as the listing's directory has them.
            hand_opened(check, "cut-" + std::to_string(size), size == whole.size() ? used : "-");
        }
    });
    EXPECT_EQ(printed, "ok\n");
}

// bsqview_bseq(n)'s text made from bsqview_roll(n)'s and its table of
// notes: the "notes" member written back in, one [...] a note.
std::string with_notes_written(const std::string& roll, const std::uint32_t* table,
                               std::size_t count) {
    const std::string marks = "],\n\"marks\": [";
    const std::size_t at = roll.find(marks);
    if (at == std::string::npos) {
        return roll;
    }
    std::string notes = "],\n\"notes\": [";
    for (std::size_t i = 0; i < count; ++i) {
        notes.append(i == 0 ? "\n[" : ",\n[");
        for (std::size_t f = 0; f < bsqview_roll_note_fields; ++f) {
            notes.append(f == 0 ? "" : ",");
            notes.append(std::to_string(table[f * count + i]));
        }
        notes.append("]");
    }
    std::string text = roll;
    text.insert(at, notes);
    return text;
}

TEST(WebEntry, TheRollsNumbersAreTheNotesOfItsText) {
    const bsqb::Bytes whole = bsqb::build(bsqb::demo_image());
    std::size_t notes = 0;
    // The whole example, and cuts of it in the events, where BSEQs end early.
    for (std::size_t size = whole.size(); size > 2000; size -= 97) {
        const std::string err =
            standard_error_of([&] { (void)bsqview_open(whole.data(), size, "demo.bsq"); });
        for (int n = -1; n <= 10; ++n) {
            const std::string text = bsqview_bseq(n);
            const std::string roll = bsqview_roll(n);
            const std::size_t count = bsqview_roll_note_count();
            notes += count;
            EXPECT_EQ(roll.find("\"notes\""), std::string::npos) << size << " bytes, BSEQ " << n;
            EXPECT_EQ(with_notes_written(roll, bsqview_roll_notes(), count), text)
                << size << " bytes, BSEQ " << n;
        }
    }
    EXPECT_GT(notes, 0U);
}

TEST(WebEntry, NotABsqFileGivesBsqlistsMessageAndNoBseq) {
    const std::string text = "These are not the bytes of a BSQ file.\n";
    int status = -1;
    const std::string err = standard_error_of([&] {
        status = bsqview_open(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              "notes.txt");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "notes.txt is not a KORG bsq file\n");
    EXPECT_EQ(listing(), "");
    EXPECT_EQ(page_check([](std::FILE* check) { hand_opened(check, "notes.txt", "[]"); }), "ok\n");
    EXPECT_STREQ(bsqview_bseq(-1), "null");
    EXPECT_STREQ(bsqview_bseq(10), "null");
    EXPECT_STREQ(bsqview_roll(0), "null");
    EXPECT_EQ(bsqview_roll_note_count(), 0U);
}

// The program map: once read, the roll's notes (in its text and in its
// columns) and the mixer's rows go on the channel it gives; a map with a
// bad line says so as bsq2mid does and leaves the map in use; an empty map
// is the default rule again.
TEST(WebEntry, AMapIsReadAsBsq2midReadsItAndABadOneLeavesTheMapInUse) {
    bsqb::Image image;
    image.params[0].word(bsqb::field::kbd1, 0x0000); // KBD1 A11
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48), bsqb::end_track()};
    const bsqb::Bytes bytes = bsqb::build(image);
    ASSERT_EQ(bsqview_open(bytes.data(), bytes.size(), "one.bsq"), 0);
    const auto map = [](const std::string& text, const char* name) {
        int status = -1;
        const std::string err =
            standard_error_of([&] { status = bsqview_map(text.data(), text.size(), name); });
        return std::to_string(status) + " " + err;
    };
    // The note [slot, channel, ...]: KBD TRACK's own channel 1, or 10; in
    // the roll's columns the channel is the second, after the slots. The
    // mixer is asked first, so that its rows are not the ones the roll
    // writes with its own.
    const auto on_channel = [](int channel) {
        const bool mixed = std::string(bsqview_mixer(0))
                               .find("\"channel\": " + std::to_string(channel) +
                                     ", \"program\": \"A11\"") != std::string::npos;
        const bool rolled = std::string(bsqview_roll(0)) != "null" &&
                            bsqview_roll_note_count() == 1 &&
                            bsqview_roll_notes()[1] == static_cast<std::uint32_t>(channel);
        return mixed && rolled &&
               std::string(bsqview_bseq(0)).find("[0," + std::to_string(channel) + ",60,") !=
                   std::string::npos;
    };
    EXPECT_TRUE(on_channel(1));
    EXPECT_EQ(map("A11 drums\n", "kit.map"), "0 ");
    EXPECT_TRUE(on_channel(10));
    EXPECT_EQ(
        map("A11 7\nA11 drums\nZ99 1\n", "bad.map"),
        "1 bad.map:2: A11 is mapped on line 1 already\nbad.map:3: Z99 is not a program name\n");
    EXPECT_TRUE(on_channel(10));
    // The map's bytes quoted printable, as bsq2mid quotes them (Mid,
    // AMapsMessagesShowItsBytesPrintable).
    EXPECT_EQ(map(std::string("ZZ\0Q 1\nA12 \x1b[31mred\nA13 1 \xc3\n", 28), "esc.map"),
              "1 esc.map:1: ZZ\\x00Q is not a program name\n"
              "esc.map:2: \\x1b[31mred is neither drums nor a program 1 to 128\n"
              "esc.map:3: bank MSB \\xc3 is not 0 to 127\n");
    EXPECT_TRUE(on_channel(10));
    // As large a map as bsq2mid reads, and a byte more.
    std::string large(std::size_t{4} * 1024 * 1024 - 1, '#');
    large += '\n';
    EXPECT_EQ(map(large, "at.map"), "0 ");
    EXPECT_TRUE(on_channel(1));
    EXPECT_EQ(map("A11 drums\n", "kit.map"), "0 ");
    EXPECT_EQ(map(large + "A11 1\n", "over.map"), "1 over.map: larger than a map may be (4 MiB)\n");
    EXPECT_TRUE(on_channel(10));
    EXPECT_EQ(map("", "MAP"), "0 ");
    EXPECT_TRUE(on_channel(1));
    // Another file's rows, though the last one's were asked for last.
    image.params[0].word(bsqb::field::kbd1, 0x004A); // KBD1 B23
    const bsqb::Bytes other = bsqb::build(image);
    ASSERT_EQ(bsqview_open(other.data(), other.size(), "other.bsq"), 0);
    EXPECT_NE(std::string(bsqview_mixer(0)).find("\"program\": \"B23\""), std::string::npos);
}

} // namespace

// The owners' classes of the example's bytes (bsqview_owner_classes()),
// worked out from docs/format.md and the example's listing: the header's
// magic and its 12 bytes after, a block's name, its fields and its bytes 33
// to 43, the directory, BSEQ 0's KBD TRACK (a note first, END TRACK at
// 0x934) and the 12 bytes after it, up to its CTRL TRACK at 0x944.
TEST(WebEntry, EachByteOfTheExampleIsTintedByItsOwner) {
    const bsqb::Bytes bytes = bsqb::build(bsqb::demo_image());
    ASSERT_EQ(bsqview_open(bytes.data(), bytes.size(), "demo.bsq"), 0);
    const auto classes = [](std::uint32_t from, std::uint32_t count) {
        const std::uint8_t* at = bsqview_owner_classes(from, count);
        return std::string(at, at + count);
    };
    const auto run = [](std::size_t count, int code) {
        return std::string(count, static_cast<char>(code));
    };
    EXPECT_EQ(classes(0, 16), run(4, 1) + run(12, 3));
    EXPECT_EQ(classes(16, 33 + 11 + 1), run(33, 2) + run(11, 3) + run(1, 2));
    // BSEQ 9's bytes 166 to 194, then the directory to its last word.
    EXPECT_EQ(classes(16 + 9 * 195 + 166, 29 + 342 + 1), run(29, 3) + run(342, 5) + run(1, 7));
    EXPECT_EQ(classes(0x930, 0x948 - 0x930),
              run(4, 7 + 10) + run(4, 7 + 7) + run(12, 6) + run(4, 7 + 8));
    const auto size = static_cast<std::uint32_t>(bytes.size());
    EXPECT_NE(classes(size - 1, 2)[0], 0);
    EXPECT_EQ(classes(size - 1, 2)[1], 0);
    EXPECT_STREQ(bsqview_owner(size), "null");
}

// A names file read by the one reader the tools read it with: its pieces
// own bytes no field reads; a bad one is told line by line and leaves the
// names in use; an empty text clears them.
TEST(WebEntry, ANamesFileNamesBytesAndABadOneLeavesTheNamesInUse) {
    const bsqb::Bytes bytes = bsqb::build(bsqb::demo_image());
    ASSERT_EQ(bsqview_open(bytes.data(), bytes.size(), "demo.bsq"), 0);
    const auto names = [](const std::string& text, const char* name) {
        int status = -1;
        const std::string err =
            standard_error_of([&] { status = bsqview_names(text.data(), text.size(), name); });
        return std::to_string(status) + " " + err;
    };
    const auto class_of = [](std::uint32_t at) { return int{*bsqview_owner_classes(at, 1)}; };
    EXPECT_EQ(class_of(16 + 38), 3);
    EXPECT_EQ(names("params 38.6 fill_in 0=OFF 1=ON\nheader 4-7 file_stamp\n", "n.txt"), "0 ");
    EXPECT_EQ(class_of(16 + 38), 4);
    EXPECT_EQ(class_of(3), 1);
    EXPECT_EQ(class_of(4), 4);
    EXPECT_EQ(class_of(8), 3);
    EXPECT_EQ(names("params 39 other\nparams 16 speed\n", "bad.txt"),
              "1 bad.txt:2: params 16 is the tempo\n");
    EXPECT_EQ(class_of(16 + 38), 4);
    EXPECT_EQ(class_of(16 + 39), 3);
    // Bits 3 and 4 of a track status, beside the bits 0 to 2 it reads: the
    // byte is the field's, and says the piece and the bits neither reads.
    EXPECT_EQ(names("control 5.3-4 status_extra\n", "n.txt"), "0 ");
    const std::string status = bsqview_owner(16 + 195 + 46 + 15 * 7 + 5);
    EXPECT_NE(status.find("\"field\": \"track_status\", \"offset\": 367, \"size\": 1, \"mask\": 7"),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("\"named_piece\": \"status_extra\", \"unread_mask\": 224}"),
              std::string::npos)
        << status;
    EXPECT_EQ(names("", "NAMES"), "0 ");
    EXPECT_EQ(class_of(16 + 38), 3);
}
