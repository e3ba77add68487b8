// The whole-file model of the converters: where each track's events end.
#include "support.h"

#include "io/bsq_file.h"
#include "io/input.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The file read as the converters read it.
std::unique_ptr<bsq::BsqFile> read_image(const bsqb::Bytes& bytes) {
    std::FILE* stream = test::open_bytes(bytes);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "test.bsq");
    auto file = std::make_unique<bsq::BsqFile>();
    EXPECT_EQ(bsq::read_bsq_file(*input, *file), bsq::ReadStatus::ok);
    (void)std::fclose(stream);
    return file;
}

std::vector<bsqb::Event> notes(std::size_t count) {
    return std::vector<bsqb::Event>(count, bsqb::note(0, 60, 72, 48));
}

TEST(BsqFile, ATrackEndsWithItsEndTrack) {
    // END TRACK before, at and after the places where the search takes
    // sixteen events at a time; the events after it are not the track's.
    for (const std::size_t before : {0U, 1U, 14U, 15U, 16U, 17U, 31U, 32U, 33U, 100U}) {
        bsqb::Image image;
        image.tracks[0][bsqb::kbd_track] = notes(before);
        image.tracks[0][bsqb::kbd_track].push_back(bsqb::end_track());
        for (int i = 0; i < 40; ++i) {
            image.tracks[0][bsqb::kbd_track].push_back(bsqb::tempo(120));
        }
        const auto file = read_image(bsqb::build(image));
        const bsq::TrackEvents& track = file->tracks[0][bsq::kbd_track];
        EXPECT_EQ(track.size(), before + 1) << before << " events before END TRACK";
    }
}

TEST(BsqFile, ATrackWithoutEndTrackRunsToTheFilesLastWholeEvent) {
    // The last track of the file (BSEQ 9 slot 15: the tempo track after it,
    // with no slot after it, is empty), padded with zero bytes to whole paragraphs
    // of four events, then two bytes that make no whole event.
    for (const std::size_t count : {1U, 4U, 15U, 16U, 17U, 64U, 99U}) {
        bsqb::Image image;
        image.tracks[9][15] = notes(count);
        bsqb::Bytes bytes = bsqb::build(image);
        bytes.push_back(0x00);
        bytes.push_back(0x70);
        const auto file = read_image(bytes);
        EXPECT_EQ(file->tracks[9][15].size(), (count + 3) / 4 * 4) << count << " events";
    }
}

} // namespace
