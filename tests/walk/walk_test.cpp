// The walk of a file: which regions it visits, in which order, and how a
// file cut short or a read error ends it, told by a visitor that writes
// down each visit.
#include "support.h"

#include "walk/walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using bsqb::Image;

const char* use_name(bsq::BseqUse use) {
    switch (use) {
    case bsq::BseqUse::no_directory: return "no directory";
    case bsq::BseqUse::unused: return "unused";
    case bsq::BseqUse::used: return "used";
    }
    return "";
}

// Every visit as a line; the events as their offsets and places.
struct Recorder {
    std::string log;

    void add(const std::string& line) {
        log += line + "\n";
    }
    void header(const bsq::BsqHeader& /*header*/) {
        add("header");
    }
    void params(std::int16_t bseq, const bsq::BseqParams& /*params*/) {
        add("params " + std::to_string(bseq));
    }
    void directory(const bsq::TrackDirectory& /*directory*/) {
        add("directory");
    }
    bool fixed_end(const bsq::FixedRegions& r, bool read_ok) {
        add("fixed " + std::to_string(r.blocks) + (read_ok ? "" : " error"));
        return true;
    }
    void bseq(std::int16_t bseq, const bsq::BseqParams& /*params*/, bsq::BseqUse use) {
        add("bseq " + std::to_string(bseq) + " " + use_name(use));
    }
    void track(std::int16_t bseq, std::int16_t track, std::uint32_t start) {
        add("track " + std::to_string(bseq) + " " + std::to_string(track) + " at " +
            std::to_string(start));
    }
    void event(std::uint64_t offset, const bsq::EventWord& /*e*/, std::int16_t /*track*/,
               bsq::EventPlace place) {
        add("  " + std::to_string(offset) + " bar " + std::to_string(place.bar) + " tick " +
            std::to_string(place.tick));
    }
    void events_end(bool read_ok) {
        add(read_ok ? "events end" : "events end, error");
    }
    void track_end() {
        add("track end");
    }
    void bseq_end(std::int16_t bseq) {
        add("bseq end " + std::to_string(bseq));
    }
    void file_end() {
        add("file end");
    }
};

struct Walked {
    bsq::ReadStatus status;
    std::string log;
};

Walked walk(const bsqb::Bytes& bytes, test::Faults faults = {}) {
    std::FILE* stream = test::open_bytes(bytes, faults);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "walked.bsq");
    Recorder recorder;
    testing::internal::CaptureStderr();
    const bsq::ReadStatus status = bsq::walk_file(*input, recorder);
    (void)testing::internal::GetCapturedStderr();
    (void)std::fclose(stream);
    return {status, recorder.log};
}

// Used BSEQ 1: its KBD track with a note and END TRACK; its tempo track
// with the BAR of bar 1 (3/4, after bar 0 of 4/4: it starts at tick 384),
// a note in bar 1 and no END TRACK, so that it runs on through the zero
// bytes that pad it to its paragraph, to the end of the file. The note of
// the KBD track, listed first, is placed by the BAR of the tempo track's.
Image one_used() {
    Image image;
    image.tracks[1][bsqb::kbd_track] = {bsqb::note(5, 60, 72, 48), bsqb::end_track()};
    image.tracks[1][bsqb::tempo_track] = {bsqb::bar(1, 0x12), bsqb::note(7, 62, 72, 48)};
    return image;
}

TEST(Walk, VisitsTheRegionsInTheListingsOrderWithEachEventsPlace) {
    const Walked w = walk(bsqb::build(one_used()));
    EXPECT_EQ(w.status, bsq::ReadStatus::ok);
    std::string expected = "header\n";
    for (int n = 0; n < 10; ++n) {
        expected += "params " + std::to_string(n) + "\n";
    }
    expected += "directory\nfixed 10\nbseq 0 unused\nbseq end 0\nbseq 1 used\n"
                "track 1 0 at 2308\n"
                "  2308 bar 0 tick 5\n"
                "  2312 bar 0 tick 0\n"
                "events end\ntrack end\n"
                "track 1 16 at 2324\n"
                "  2324 bar 1 tick 384\n"
                "  2328 bar 1 tick 391\n"
                "  2332 bar 1 tick 384\n" // the padding: events of time 0
                "  2336 bar 1 tick 384\n"
                "events end\ntrack end\nbseq end 1\n";
    for (int n = 2; n < 10; ++n) {
        expected += "bseq " + std::to_string(n) + " unused\nbseq end " + std::to_string(n) + "\n";
    }
    expected += "file end\n";
    EXPECT_EQ(w.log, expected);
}

TEST(Walk, AFileCutInTheDirectoryVisitsItsBseqsWithoutTracks) {
    bsqb::Bytes bytes = bsqb::build(one_used());
    bytes.resize(bsq::directory_start + 1);
    const Walked w = walk(bytes);
    EXPECT_EQ(w.status, bsq::ReadStatus::ok);
    EXPECT_EQ(w.log.find("\ndirectory\n"), std::string::npos);
    EXPECT_NE(w.log.find("fixed 10\nbseq 0 no directory\nbseq end 0\n"), std::string::npos);
    EXPECT_NE(w.log.find("bseq 9 no directory\nbseq end 9\nfile end\n"), std::string::npos);

    bytes.resize(bsq::params_start + 3 * bsq::params_size - 1); // in BSEQ 2's block
    const Walked in_block = walk(bytes);
    EXPECT_EQ(in_block.status, bsq::ReadStatus::ok);
    EXPECT_EQ(in_block.log, "header\nparams 0\nparams 1\nfixed 2\nbseq 0 no directory\n"
                            "bseq end 0\nbseq 1 no directory\nbseq end 1\nfile end\n");
}

TEST(Walk, AReadErrorInATrackClosesWhatIsOpenAndEndsTheWalk) {
    test::Faults faults;
    faults.fail_reads_at = 2308 + 4; // after the KBD track's first event
    const Walked w = walk(bsqb::build(one_used()), faults);
    EXPECT_EQ(w.status, bsq::ReadStatus::read_failed);
    const std::size_t at = w.log.find("bseq 1 used\n");
    ASSERT_NE(at, std::string::npos);
    // The clock's pass meets the error and forgets it; the events' pass
    // meets it again after the first event.
    EXPECT_EQ(w.log.substr(at), "bseq 1 used\ntrack 1 0 at 2308\n"
                                "  2308 bar 0 tick 5\n"
                                "events end, error\ntrack end\nbseq end 1\nfile end\n");
}

} // namespace

namespace {

// Events without their places: the walk reads no clock for them.
struct Offsets {
    std::string log;
    void event(std::uint64_t offset, const bsq::EventWord& /*e*/, std::int16_t track) {
        log += std::to_string(track) + "@" + std::to_string(offset) + " ";
    }
};

} // namespace

TEST(Walk, AVisitorOfEventsWithoutTheirPlacesIsGivenEachEvent) {
    const bsqb::Bytes bytes = bsqb::build(one_used());
    std::FILE* stream = test::open_bytes(bytes, {});
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "walked.bsq");
    Offsets offsets;
    EXPECT_EQ(bsq::walk_file(*input, offsets), bsq::ReadStatus::ok);
    (void)std::fclose(stream);
    EXPECT_EQ(offsets.log, "0@2308 0@2312 16@2324 16@2328 16@2332 16@2336 ");
}
