// Files past 4 GiB: a track's events are read and listed with their 64-bit
// offsets, from the bytes at their place in the file. The file is sparse,
// a little over 4 GiB long, and only a few of its blocks are written; the
// listing is taken in process from a little before the 4 GiB mark, since
// the whole program would list some 10^9 events of zeros to get there.
#include "support.h"

#include "io/bsq_file.h"
#include "io/input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t four_gib = std::uint64_t{1} << 32U;
// Events that every track lists as unknown, so that the listing shows their
// bytes: b1 0x50 is a general event of no known selector. The other bytes
// tell where the event stands.
constexpr std::uint64_t marked_from = four_gib - 64;
constexpr std::uint64_t marked_to = four_gib + 64; // then END TRACK
constexpr std::uint64_t file_size = four_gib + 4096;

std::uint8_t byte_of(std::uint64_t value, unsigned shift) {
    return static_cast<std::uint8_t>(value >> shift & 0xFFU);
}

bsqb::Event marked_event(std::uint64_t offset) {
    return {byte_of(offset, 0), 0x50, byte_of(offset, 8), byte_of(offset, 32)};
}

class LargeFile : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/bsqlist-large-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/large.bsq";
        // BSEQ 0's KBD track starts in the event area and has no END TRACK
        // before the marked events: it runs on through the zeros to them.
        bsqb::Image image;
        image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48)};
        const bsqb::Bytes head = bsqb::build(image);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        bsqb::Bytes marked;
        for (std::uint64_t at = marked_from; at < marked_to; at += 4) {
            const bsqb::Event e = marked_event(at);
            marked.insert(marked.end(), e.begin(), e.end());
        }
        const bsqb::Event end = bsqb::end_track();
        marked.insert(marked.end(), end.begin(), end.end());
        // Where the file system cannot hold it sparse, the test is skipped.
        const bool made =
            ftruncate(fd, static_cast<off_t>(file_size)) == 0 &&
            pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            pwrite(fd, marked.data(), marked.size(), static_cast<off_t>(marked_from)) ==
                static_cast<ssize_t>(marked.size());
        const int error = errno;
        struct stat st {};
        const bool sparse =
            fstat(fd, &st) == 0 && st.st_blocks * 512 < std::int64_t{64} * 1024 * 1024;
        close(fd);
        if (!made) {
            GTEST_SKIP() << "cannot make a file of " << file_size
                         << " bytes in /tmp: " << std::strerror(error);
        }
        if (!sparse) {
            GTEST_SKIP() << "the file system of /tmp keeps no sparse files";
        }
        stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        input = std::make_unique<bsq::Input>();
        bsq::input_open(*input, stream, path.c_str());
    }
    void TearDown() override {
        if (stream != nullptr) {
            (void)std::fclose(stream);
        }
        (void)std::remove(path.c_str());
        rmdir(dir.c_str());
    }

    // The listing's lines from `from` to the END TRACK after the marked
    // events, made here from what the file holds at each place.
    static std::string expected_listing(std::uint64_t from) {
        std::string text;
        char line[64];
        for (std::uint64_t at = from; at < marked_to; at += 4) {
            const bsqb::Event e = at >= marked_from ? marked_event(at) : bsqb::Event{0, 0, 0, 0};
            (void)std::snprintf(line, sizeof line, "%04lX: unknown event: %02X %02X %02X %02X\n",
                                at, e[0], e[1], e[2], e[3]);
            text += line;
        }
        (void)std::snprintf(line, sizeof line, "%04lX: END TRACK 0\n", marked_to);
        return text + line;
    }

    std::string dir;
    std::string path;
    std::FILE* stream = nullptr;
    std::unique_ptr<bsq::Input> input;
};

TEST_F(LargeFile, ATrackIsListedFromItsBytesAcrossTheFourGibMark) {
    // From 1 MiB and an odd event before the mark, so that the reads that
    // fill the buffer run across it too.
    for (const std::uint64_t from :
         {four_gib - 0x100000 - 4, marked_from - 4, four_gib, four_gib + 12}) {
        std::string listing;
        bool ended = false;
        listing = test::capture([&](bsq::Output& out) {
            ASSERT_TRUE(bsq::input_seek(*input, from));
            ended = bsq::list_track_events(*input, out, bsqb::kbd_track);
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(input->error, 0);
        ASSERT_EQ(listing, expected_listing(from)) << std::hex << from;
    }
}

TEST_F(LargeFile, TheConvertersTrackReaderTakesTheBytesAcrossTheMark) {
    std::uint64_t expected = four_gib - 0x10000 - 4;
    bsq::TrackReader reader(*input, expected);
    for (const bsq::TrackEvent& e : reader) {
        const bsqb::Event at = expected >= marked_to     ? bsqb::end_track()
                               : expected >= marked_from ? marked_event(expected)
                                                         : bsqb::Event{0, 0, 0, 0};
        ASSERT_EQ(e.offset, expected);
        ASSERT_EQ((bsqb::Event{e.word.b0, e.word.b1, e.word.b2, e.word.b3}), at)
            << std::hex << expected;
        expected += 4;
    }
    EXPECT_EQ(input->error, 0);
    EXPECT_EQ(expected, marked_to + 4); // and with END TRACK
}

TEST_F(LargeFile, OffsetsPastFourGibAreCountedInSixtyFourBits) {
    // The input's own count of where it is, after reading across the mark.
    ASSERT_TRUE(bsq::input_seek(*input, four_gib - 8));
    unsigned char bytes[16];
    ASSERT_EQ(bsq::input_read(*input, bytes, sizeof bytes), sizeof bytes);
    EXPECT_EQ(bsq::input_offset(*input), four_gib + 8);
    const bsqb::Event e = marked_event(four_gib + 4);
    EXPECT_EQ(std::memcmp(bytes + 12, e.data(), e.size()), 0);
    std::uint64_t size = 0;
    ASSERT_TRUE(bsq::input_size(*input, size));
    EXPECT_EQ(size, file_size);
}

} // namespace
