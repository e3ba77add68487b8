// bsq2mid's and bsqdiff's memory, end to end: under a limit of address
// space (prlimit --as), a conversion that needs more fails with a message
// naming the file and the BSEQ, and exit status 1, a comparison with one
// naming the file, and exit status 2, never an abort; a file far larger
// than what its used BSEQs hold converts within a small limit, since only
// their tracks are read; and bsqdiff compares files far larger than the
// memory it may write to (prlimit --data), which they are mapped, not
// read into. Without prlimit, or in a build with AddressSanitizer (which
// reserves address space beyond any such limit), the tests are skipped.
#include "bench_files.h"
#include "cli_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define BSQLIST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BSQLIST_ASAN 1
#endif
#endif

namespace {

using test::Cli;
using test::Outcome;

class Memory : public Cli {
  protected:
    void SetUp() override {
#ifdef BSQLIST_ASAN
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#endif
        if (access("/usr/bin/prlimit", X_OK) != 0) {
            GTEST_SKIP() << "no /usr/bin/prlimit (Debian: util-linux)";
        }
        Cli::SetUp();
    }

    // A file of `size` bytes, sparse past `bytes`, its last byte `last`;
    // false when /tmp cannot hold such a file sparse.
    bool write_sparse(const std::string& name, const bsqb::Bytes& bytes, off_t size,
                      std::uint8_t last) {
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            return false;
        }
        const bool made =
            ftruncate(fd, size) == 0 &&
            pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
            pwrite(fd, &last, 1, size - 1) == 1;
        struct stat st {};
        const bool sparse =
            fstat(fd, &st) == 0 && st.st_blocks * 512 < std::int64_t{64} * 1024 * 1024;
        close(fd);
        return made && sparse;
    }

    // The files in `folder`, hidden ones too, one name a line.
    std::string files_in(const std::string& folder) {
        return run("ls -A " + folder).out;
    }
};

// Every BSEQ's KBD track starts with a note and has no END TRACK: each runs
// on through 4 MiB of notes after the last track, 2^20 notes, whose MIDI
// events alone take 24 MiB, and the room to sort them as much again.
bsqb::Bytes notes_without_end() {
    bsqb::Image image;
    for (auto& bseq : image.tracks) {
        bseq[bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48)};
    }
    bsqb::Bytes file = bsqb::build(image);
    for (unsigned i = 0; i < (1U << 20U); ++i) {
        const bsqb::Event e = bsqb::note(i % 384, 36 + i % 60, 64, 24);
        file.insert(file.end(), e.begin(), e.end());
    }
    return file;
}

constexpr const char* limit = "prlimit --as=60000000 ";

TEST_F(Memory, RunningOutIsAMessageForEachBseqAndExitStatusOne) {
    write("big.bsq", notes_without_end());
    ASSERT_EQ(run("mkdir out").status, 0);
    std::string all;
    for (int bseq = 0; bseq < 10; ++bseq) {
        all += "big.bsq: BSEQ " + std::to_string(bseq) + ": Cannot allocate memory\n";
    }
    expect_cases({
        {(std::string(limit) + "\"$M\" -d out big.bsq").c_str(), "", all, 1},
        {(std::string(limit) + "\"$M\" -b 3 -o - big.bsq").c_str(), "",
         "big.bsq: BSEQ 3: Cannot allocate memory\n", 1},
        {(std::string(limit) + "\"$M\" -b 3 -o out/three.mid big.bsq").c_str(), "",
         "big.bsq: BSEQ 3: Cannot allocate memory\n", 1},
    });
    // Nothing written, not even a temporary file.
    EXPECT_EQ(files_in("out"), "");
    // Without the limit the same file converts.
    const Outcome r = run("\"$M\" -b 3 -o out/three.mid big.bsq && midicsv out/three.mid | grep -c "
                          "Note_on_c");
    EXPECT_EQ(r.err, "");
    // The notes at the start of BSEQ 3's to BSEQ 9's tracks, and those
    // after, all in one bar: those of one pitch and tick are one note, and
    // the ticks 0 to 383 and the pitches 36 to 95 repeat together every
    // lcm(384, 60) = 1920 notes; the first notes, pitch 60 at tick 0, are
    // among them.
    EXPECT_EQ(r.out, "1920\n");
}

TEST_F(Memory, TheConversionsSideBySideStayWithinTheirBudget) {
    // The bench's file of 4 MiB without END TRACK: its ten BSEQs make MIDI
    // files of 86 to 110 MB, each conversion taking about twice that, so
    // that they go two at a time, each on a thread of its own, within the
    // budget of 512 MiB; what each thread keeps of its conversion once it
    // has written its file must not add up past it. The peak resident
    // memory of the run, as /usr/bin/time measures it. (Written to
    // /dev/null, the conversions keep another pace, and what the threads
    // kept stayed under the budget even when it was not counted.)
    if (access("/usr/bin/time", X_OK) != 0) {
        GTEST_SKIP() << "no /usr/bin/time (Debian: time)";
    }
    write("long.bsq", bsqb::long_no_end_file(4));
    const Outcome r = run("mkdir out && /usr/bin/time -f %M -o peak \"$M\" -d out long.bsq && "
                          "ls out | wc -l && cat peak && rm -r out");
    ASSERT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out.substr(0, 3), "10\n");
    const long peak_kib = std::stol(r.out.substr(3));
    EXPECT_LE(peak_kib, 512L * 1024) << peak_kib << " KiB at most resident";
}

TEST_F(Memory, OnlyTheTracksOfTheBseqsConvertedAreRead) {
    // BSEQs 0 and 4 end their tracks early in a file of 5 GiB, sparse but
    // for them; each is converted as from the file of them alone.
    bsqb::Image image;
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    image.tracks[4][bsqb::chord_track] = {bsqb::chord(0, 1, 0, 7, 0), bsqb::end_track()};
    const bsqb::Bytes small = bsqb::build(image);
    write("small.bsq", small);
    const std::string path = dir + "/large.bsq";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const bool made =
        ftruncate(fd, off_t{5} << 30U) == 0 &&
        pwrite(fd, small.data(), small.size(), 0) == static_cast<ssize_t>(small.size());
    const int error = errno;
    struct stat st {};
    const bool sparse = fstat(fd, &st) == 0 && st.st_blocks * 512 < std::int64_t{64} * 1024 * 1024;
    close(fd);
    if (!made || !sparse) {
        GTEST_SKIP() << "cannot make a sparse file of 5 GiB in /tmp: "
                     << (made ? "not sparse" : std::strerror(error));
    }
    ASSERT_EQ(run("mkdir a b").status, 0);
    expect_cases({
        {"\"$M\" -d a small.bsq", "", "", 0},
        {(std::string(limit) + "\"$M\" -d b large.bsq").c_str(), "", "", 0},
    });
    EXPECT_EQ(files_in("b"), "large-0.mid\nlarge-4.mid\n");
    EXPECT_EQ(run("cmp a/small-0.mid b/large-0.mid && cmp a/small-4.mid b/large-4.mid").status, 0);
}

// The file of full_size_image(true) with every other note's velocity
// changed: compared by place with it, a run of edits for every other event.
bsqb::Bytes every_other_note_changed() {
    bsqb::Image image = bsqb::full_size_image(true);
    for (auto& bseq : image.tracks) {
        for (auto& track : bseq) {
            for (std::size_t i = 0; i < track.size(); i += 2) {
                if ((track[i][1] & 0x80U) != 0) {
                    track[i][2] ^= 0x02U;
                }
            }
        }
    }
    return bsqb::build(image);
}

// Two files of about 1 MiB, every other note changed: their comparison does
// not fit in 14 MB of address space, and is told as memory running out, of
// OLD, with exit status 2 and nothing written; a file of 64 MiB, which
// cannot even be mapped within 60 MB, is told by its own name.
TEST_F(Memory, BsqdiffRunningOutIsAMessageAndExitStatusTwo) {
    write("full.bsq", bsqb::build(bsqb::full_size_image(true)));
    write("other.bsq", every_other_note_changed());
    if (!write_sparse("large.bsq", bsqb::build(bsqb::Image{}), off_t{64} << 20U, 0)) {
        GTEST_SKIP() << "cannot make a sparse file of 64 MiB in /tmp";
    }
    expect_cases({
        {"prlimit --as=14000000 \"$D\" full.bsq other.bsq", "",
         "full.bsq: Cannot allocate memory\n", 2},
        {"prlimit --as=14000000 \"$D\" --json other.bsq full.bsq", "",
         "other.bsq: Cannot allocate memory\n", 2},
        {"prlimit --as=60000000 \"$D\" full.bsq large.bsq", "",
         "large.bsq: Cannot allocate memory\n", 2},
        // Without the limit, the same files compare.
        {"\"$D\" full.bsq other.bsq >/dev/null", "", "", 1},
    });
}

// Two files of 256 MiB, sparse but for a file of no tracks and their last
// byte, 00 in one and 01 in the other, compared with 60 MB of memory to
// write to: read into it, either would take more. Every byte is compared:
// the last one differs, after the last region, the directory.
TEST_F(Memory, BsqdiffHoldsNeitherFileInItsMemory) {
    const bsqb::Bytes small = bsqb::build(bsqb::Image{});
    constexpr off_t size = off_t{256} << 20U;
    if (!write_sparse("old.bsq", small, size, 0) || !write_sparse("new.bsq", small, size, 1)) {
        GTEST_SKIP() << "cannot make sparse files of 256 MiB in /tmp";
    }
    expect_cases({
        {"prlimit --data=60000000 \"$D\" old.bsq old.bsq", "", "", 0},
        {"prlimit --data=60000000 \"$D\" old.bsq new.bsq",
         "OLD old.bsq: 268435456 bytes\n"
         "NEW new.bsq: 268435456 bytes\n"
         "directory: bytes 1 run\n"
         "--- old.bsq\n"
         "+++ new.bsq\n"
         "@@ -FFFFFFF +FFFFFFF @@ bytes after directory\n"
         // Offsets as wide as that of the end, 10000000.
         "-0FFFFFFF 0FFFFFFF: 00\n"
         "+0FFFFFFF 0FFFFFFF: 01\n",
         "", 1},
    });
}

} // namespace
