// The page's entry into the core, run natively: it lists what bsqlist
// lists, says what bsqlist says, and gives a roll for each used BSEQ of
// every cut of the example, whole or not.
#include "demo_image.h"
#include "support.h"
#include "web/bsqview.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(WebEntry, EveryCutOfTheExampleIsListedAsBsqlistListsIt) {
    const bsqb::Bytes whole = bsqb::build(bsqb::demo_image());
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const bsqb::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const test::Listing expected = test::list_image(cut, "demo.bsq");
        int status = -1;
        const std::string err =
            standard_error_of([&] { status = bsqview_open(cut.data(), cut.size(), "demo.bsq"); });
        ASSERT_EQ(listing(), expected.out) << size << " bytes";
        ASSERT_EQ(err, expected.err) << size << " bytes";
        ASSERT_EQ(status, expected.result == bsq::ReadStatus::ok ? 0 : 1) << size;
        const std::string bseqs = bsqview_bseqs();
        ASSERT_EQ(bseqs.front(), '[');
        ASSERT_EQ(bseqs.back(), ']');
        // A roll for each BSEQ that the list calls used, and for no other.
        std::size_t used = 0;
        for (std::size_t at = 0; (at = bseqs.find("\"used\": true", at)) != std::string::npos;
             ++at) {
            ++used;
        }
        std::size_t rolls = 0;
        for (int n = 0; n < 10; ++n) {
            const std::string roll = bsqview_bseq(n);
            if (roll != "null") {
                ++rolls;
                ASSERT_EQ(roll.rfind("{\"end\": ", 0), 0U) << size << " bytes, BSEQ " << n;
                ASSERT_EQ(roll.substr(roll.size() - 3), "]}\n") << size << " bytes, BSEQ " << n;
            }
        }
        ASSERT_EQ(rolls, used) << size << " bytes";
        ASSERT_EQ(used, size == whole.size() ? 3U : used) << "the example uses BSEQs 0, 1 and 5";
    }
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
    EXPECT_EQ(std::string(bsqview_bseqs()).find("\"used\": true"), std::string::npos);
    EXPECT_STREQ(bsqview_bseq(0), "null");
    EXPECT_STREQ(bsqview_bseq(-1), "null");
    EXPECT_STREQ(bsqview_bseq(10), "null");
}

} // namespace
