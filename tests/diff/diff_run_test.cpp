// bsqdiff's run on files read through streams that fail: the listing's
// message of each file's failure, and diff's status of trouble, 2, with
// nothing written.
#include "demo_image.h"
#include "diff/run.h"
#include "support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using test::Faults;

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// Both streams hold the same built bytes, so the two files can differ through their faults alone.
// With none the run finds no difference and ends with status 0.
Outcome diff_run(Faults old_faults, Faults new_faults) {
    const bsqb::Bytes bytes = bsqb::build(bsqb::demo_image());
    std::FILE* old_stream = test::open_bytes(bytes, old_faults);
    std::FILE* new_stream = test::open_bytes(bytes, new_faults);
    const auto old_in = std::make_unique<bsq::Input>();
    const auto new_in = std::make_unique<bsq::Input>();
    bsq::input_open(*old_in, old_stream, "old.bsq");
    bsq::input_open(*new_in, new_stream, "new.bsq");
    Outcome run{};
    // The capture has to be running before diff_inputs is called and is read after it returns, or
    // the messages would go to the test's own stderr and run.err would stay empty.
    testing::internal::CaptureStderr();
    // The text written to out comes back as capture's result, while the status leaves the lambda
    // through its reference to run.
    run.out = test::capture(
        [&](bsq::Output& out) { run.status = bsq::diff_inputs(*old_in, *new_in, out, {}); });
    run.err = testing::internal::GetCapturedStderr();
    (void)std::fclose(old_stream);
    (void)std::fclose(new_stream);
    return run;
}

TEST(DiffRun, EachFilesReadErrorIsReportedWithStatus2) {
    const Faults fine{};
    const Faults in_the_events{2400, false}; // past the directory, in the first track
    const Faults in_the_header{8, false};
    const Faults unseekable{-1, true};
    // The fourth row has both files fail: OLD's error does not stop NEW's from being reported, and
    // OLD's line comes first.
    const struct {
        Faults old_faults;
        Faults new_faults;
        const char* err;
        int status;
    } cases[] = {
        {fine, fine, "", 0},
        {in_the_events, fine, "old.bsq: Input/output error\n", 2},
        {fine, in_the_header, "new.bsq: Input/output error\n", 2},
        {in_the_header, in_the_events, "old.bsq: Input/output error\nnew.bsq: Input/output error\n",
         2},
        {unseekable, fine, "old.bsq: Illegal seek\n", 2},
    };
    for (const auto& c : cases) {
        const Outcome run = diff_run(c.old_faults, c.new_faults);
        EXPECT_EQ(run.out, "") << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status) << c.err;
    }
}

} // namespace
