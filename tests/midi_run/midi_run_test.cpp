// bsq2mid's run after its command line, in process: the names of its files,
// and the check of every target before any file is written.
#include "support.h"

#include "io/bsq_file.h"
#include "io/input.h"
#include "midi_run/midi_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// BSEQs 0, 2 and 5 used, each by one note.
bsqb::Bytes three_used() {
    bsqb::Image image;
    for (const std::size_t bseq : {0U, 2U, 5U}) {
        image.tracks[bseq][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    }
    return bsqb::build(image);
}

TEST(MidiFiles, TargetsAreNamedByTheInputsStemAndTheBseqNumbers) {
    std::FILE* stream = test::open_bytes(three_used());
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "test.bsq");
    auto file = std::make_unique<bsq::BsqFile>();
    ASSERT_EQ(bsq::read_bsq_file(*input, *file), bsq::ReadStatus::ok);
    (void)std::fclose(stream);
    struct Case {
        const char* name;
        bsq::MidiRequest request;
        std::vector<std::string> targets; // "N PATH"
    };
    const Case cases[] = {
        {"songs/SET1.BSQ", {}, {"0 SET1-0.mid", "2 SET1-2.mid", "5 SET1-5.mid"}},
        // Only the base name's last extension goes; a dot in a folder's name
        // or at the start of the base name starts none.
        {"v1.2/take", {}, {"0 take-0.mid", "2 take-2.mid", "5 take-5.mid"}},
        {"song.tar.gz", {}, {"0 song.tar-0.mid", "2 song.tar-2.mid", "5 song.tar-5.mid"}},
        {"../.hidden", {}, {"0 .hidden-0.mid", "2 .hidden-2.mid", "5 .hidden-5.mid"}},
        // -d's folder, with or without its slash.
        {"a.bsq", {.dir = "out"}, {"0 out/a-0.mid", "2 out/a-2.mid", "5 out/a-5.mid"}},
        {"a.bsq", {.dir = "out/"}, {"0 out/a-0.mid", "2 out/a-2.mid", "5 out/a-5.mid"}},
        {"a.bsq", {.dir = "/"}, {"0 /a-0.mid", "2 /a-2.mid", "5 /a-5.mid"}},
        // -b: its BSEQ only, when used; -o names its file.
        {"a.bsq", {.only = 2}, {"2 a-2.mid"}},
        {"a.bsq", {.out_path = "-", .only = 5}, {"5 -"}},
        {"a.bsq", {.out_path = "x.mid", .only = 3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> targets;
        for (const bsq::MidiTarget& t : bsq::midi_targets(file->directory, c.name, c.request)) {
            targets.push_back(std::to_string(t.bseq) + " " + t.path);
        }
        EXPECT_EQ(targets, c.targets) << c.name << " -d " << c.request.dir;
    }
}

class MidiRun : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/bsqlist-midi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::create_directory(dir + "/out");
        ASSERT_TRUE(bsqb::write_file(dir + "/in.bsq", three_used()));
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
    }

    // The names in out/, each with its first four bytes.
    std::set<std::string> out_folder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/out")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string head(4, '\0');
            in.read(head.data(), 4);
            names.insert(entry.path().filename().string() + " " + head);
        }
        return names;
    }

    std::string dir;
};

TEST_F(MidiRun, ATargetThatExistsStopsTheRunBeforeAnyFileIsWritten) {
    // The last of the three exists: the files before it are not written
    // either, though they would be written before it or beside it.
    ASSERT_TRUE(bsqb::write_file(dir + "/out/in-5.mid", {'o', 'l', 'd', '!'}));
    const bsq::MidiRequest request{.dir = dir + "/out"};
    const std::string in = dir + "/in.bsq";
    const char* const names[] = {in.c_str()};
    testing::internal::CaptureStderr();
    const int status = bsq::write_midi_files(names, request);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), dir + "/out/in-5.mid: File exists\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out_folder(), (std::set<std::string>{"in-5.mid old!"}));

    // With -f it is replaced, and the others are written beside it.
    const bsq::MidiRequest replacing{.dir = dir + "/out", .replace = true};
    testing::internal::CaptureStderr();
    EXPECT_EQ(bsq::write_midi_files(names, replacing), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out_folder(),
              (std::set<std::string>{"in-0.mid MThd", "in-2.mid MThd", "in-5.mid MThd"}));
}

} // namespace
