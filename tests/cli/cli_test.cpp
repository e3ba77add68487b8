// End-to-end: the built program on real files, its standard output,
// standard error and exit status compared exactly.
#include "cli_support.h"
#include "demo_image.h"
#include "support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

namespace {

using test::Cli;
using test::Outcome;
using test::read_file;
using test::shell_quoted;

// Commands run in the test's own folder, where write() puts files that are then named without a
// path. The checked-in examples are therefore reached through the source tree's path, fixed when
// the test is built.
const std::string source_dir = BSQLIST_SOURCE_DIR;

TEST_F(Cli, NoArgumentEndsSilentlyWithStatus2) {
    const Outcome r = run("\"$P\"");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
}

// The host's text is the C library's message for ENOENT, so the expected line holds only where
// messages are in English.
TEST_F(Cli, AMissingFileIsReportedWithTheHostsText) {
    const Outcome r = run("\"$P\" no-such.bsq");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "no-such.bsq: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

// The quotes pass an argument of no characters. That counts as a file name and ends with status 1,
// unlike a call without arguments, which ends with 2.
TEST_F(Cli, AnEmptyNameIsReportedWithItsColon) {
    const Outcome r = run("\"$P\" ''");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ": No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Cli, ADirectoryFailsAtItsFirstRead) {
    // Linux lets a directory be opened for reading and fails only the read, with EISDIR, so the
    // message comes from the reading and not from the opening.
    ASSERT_EQ(std::system(("mkdir " + shell_quoted(dir + "/songs")).c_str()), 0);
    const Outcome r = run("\"$P\" songs");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "songs: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Cli, FilesThatAreNotBsqFiles) {
    bsqb::Bytes lower = bsqb::build(bsqb::Image{});
    // One changed byte in an otherwise well-formed image shows that the signature's case counts.
    lower[0] = 'k';
    write("empty.bsq", {});
    write("two.bsq", {'K', 'O'});
    write("fifteen.bsq", bsqb::Bytes(lower.begin() + 0, lower.begin() + 15));
    write("lower.bsq", lower);
    for (const char* name : {"empty.bsq", "two.bsq", "fifteen.bsq", "lower.bsq"}) {
        const Outcome r = run(std::string("\"$P\" ") + name);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(name) + " is not a KORG bsq file\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(Cli, TheDemoListingIsTheCheckedInOne) {
    const Outcome r = run("\"$P\" " + shell_quoted(source_dir + "/examples/demo.bsq"));
    const std::string expected = read_file(source_dir + "/examples/demo.txt");
    ASSERT_FALSE(expected.empty());
    // The title names the file as typed; the checked-in listing names it
    // examples/demo.bsq.
    const std::string typed = source_dir + "/examples/demo.bsq";
    std::string out = r.out;
    const std::size_t at = out.find(typed);
    // Without the name in the title, `at` would be npos and the replace below would throw; the
    // assertion ends the test with a plain failure instead.
    ASSERT_NE(at, std::string::npos);
    out.replace(at, typed.size(), "examples/demo.bsq");
    EXPECT_EQ(out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, TheBundledExampleIsWhatTheBuilderMakes) {
    // The builder's bytes become a std::string with its length, so NUL bytes are compared too.
    EXPECT_EQ(read_file(source_dir + "/examples/demo.bsq"), [] {
        const bsqb::Bytes bytes = bsqb::build(bsqb::demo_image());
        return std::string(bytes.begin(), bytes.end());
    }()) << "run make_examples examples to write it again";
}

TEST_F(Cli, FurtherArgumentsAreIgnored) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    const Outcome one = run("\"$P\" demo.bsq");
    // other.bsq is never written, so an attempt to open it would show in the error text or the
    // status.
    const Outcome three = run("\"$P\" demo.bsq other.bsq --help");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(three.out, one.out);
    EXPECT_EQ(three.err, "");
    EXPECT_EQ(three.status, 0);
}

TEST_F(Cli, AShortFileListsUpToItsEndWithStatus0) {
    const bsqb::Bytes whole = bsqb::build(bsqb::demo_image());
    // The cut falls at byte 16 + 780 + 100 = 896: past the 16-byte header and four blocks of 195
    // bytes, 100 bytes into the fifth. BSEQ0 to BSEQ3 are thus held whole and listed, and BSEQ4 is
    // left out.
    write("cut.bsq", bsqb::Bytes(whole.begin(), whole.begin() + 16 + 195 * 4 + 100));
    const Outcome r = run("\"$P\" cut.bsq");
    // rfind() from position 0 can match only at the start, which makes this a test of the prefix.
    EXPECT_EQ(r.out.rfind("\nKORG BACKINGSEQUENCE file cut.bsq\n\n\nBSEQ0 ", 0), 0U);
    // With four BSEQs this comes to 3 + 180 = 183 lines.
    EXPECT_EQ(test::lines_of(r.out).size(), 3 + 4 * 45U); // title; blank, heading, 43 lines each
    EXPECT_EQ(r.out.substr(r.out.size() - 32), "EFFECT PARAMETERS (not visible)\n");
    EXPECT_NE(r.out.find("\nBSEQ3 "), std::string::npos);
    EXPECT_EQ(r.out.find("\nBSEQ4 "), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, AFullDiskIsAWriteError) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    // /dev/full opens normally and fails each write with ENOSPC. Buffered output may meet that
    // only when it is flushed, so the status must take the last flush into account.
    const Outcome r = run("\"$P\" demo.bsq >/dev/full");
    EXPECT_EQ(r.err, "write error: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Cli, AStreamThatCannotSeekIsReported) {
    write("demo.bsq", bsqb::build(bsqb::demo_image()));
    // A pipeline's status is that of its last command, here the program's and not cat's.
    const Outcome r = run("cat demo.bsq | \"$P\" /dev/stdin");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "/dev/stdin: Illegal seek\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Cli, AFifoWithoutAWriterIsReportedAtOnceAsAPipeIs) {
    // Opened without waiting for a writer, it is refused where it cannot be
    // positioned; timeout's 124 would tell a run that waited.
    ASSERT_EQ(mkfifo((dir + "/p").c_str(), 0600), 0);
    // The closing ls shows that the refused -o run made no p.json and that the FIFO is still
    // there.
    expect_cases({
        {"timeout 10 \"$P\" p", "", "p: Illegal seek\n", 1},
        {"timeout 10 \"$J\" p", "", "p: Illegal seek\n", 1},
        {"timeout 10 \"$J\" -o p.json p", "", "p: Illegal seek\n", 1},
        {"timeout 10 \"$M\" p", "", "p: Illegal seek\n", 1},
        {"ls -A", ".err\n.out\np\n", "", 0},
    });
}

TEST_F(Cli, EveryPrefixOfTheDemoListsWithoutAFault) {
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());
    // Every prefix is written under this same name, since the title line holds the name and must
    // match the whole listing's.
    write("p.bsq", demo);
    const Outcome whole = run("\"$P\" p.bsq");
    ASSERT_EQ(whole.status, 0);
    const std::vector<std::string> whole_lines = test::lines_of(whole.out);
    // Membership in a set checks neither the order of lines nor how often one occurs, only that a
    // cut never yields a line of its own.
    const std::set<std::string> known(whole_lines.begin(), whole_lines.end());
    // The upper bound is included, so the last round lists the complete file again.
    for (std::size_t size = 0; size <= demo.size(); ++size) {
        write("p.bsq", bsqb::Bytes(demo.begin(), demo.begin() + static_cast<std::ptrdiff_t>(size)));
        const Outcome r = run("\"$P\" p.bsq");
        // Below 16 bytes the header is incomplete and the file is refused; from 16 on, even with
        // nothing after the header, it counts as a listing with status 0.
        if (size < 16) {
            EXPECT_EQ(r.out, "") << size;
            EXPECT_EQ(r.err, "p.bsq is not a KORG bsq file\n") << size;
            EXPECT_EQ(r.status, 1) << size;
            continue;
        }
        EXPECT_EQ(r.err, "") << size;
        EXPECT_EQ(r.status, 0) << size;
        // back() on an empty string is undefined, so this has to stop the test first.
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), '\n') << size;
        // A cut file lists each track up to the cut: every line it shows is
        // a line of the whole file's listing.
        for (const std::string& line : test::lines_of(r.out)) {
            ASSERT_EQ(known.count(line), 1U) << "size " << size << ": " << line;
        }
        // Ends at the first failing size, as one fault would likely repeat for each longer prefix
        // and bury the first report.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
