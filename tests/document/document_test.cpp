// The document written in memory, where a read error can be made to happen:
// the pass over a BSEQ's tracks that makes its clock must not cost the
// document any event that the listing shows before the error.
#include "support.h"

#include "document/document.h"
#include "io/input.h"
#include "json_writer/json_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Document, ATextWantsAnEscapeForAnyByteUpToItsEndAndNoneAfter) {
    // Every length across two runs of sixteen bytes, every place in it; the
    // bytes that stand past the end are any and are not looked at.
    const unsigned char wanting[] = {0x00, 0x1F, '"', '\\', 0x80, 0xFF};
    const unsigned char plain[] = {0x20, 'A', 0x7E, 0x7F};
    for (std::size_t length = 0; length <= 40; ++length) {
        std::vector<char> text(length + 16, 'a');
        const char* const begin = text.data();
        for (const unsigned char byte : wanting) {
            text[length] = static_cast<char>(byte); // just past the end
            EXPECT_TRUE(bsq::is_plain_json(begin, begin + length)) << length;
            text[length] = 'a';
            for (std::size_t at = 0; at < length; ++at) {
                text[at] = static_cast<char>(byte);
                EXPECT_FALSE(bsq::is_plain_json(begin, begin + length))
                    << length << " " << at << " " << unsigned{byte};
                text[at] = 'a';
            }
        }
        for (const unsigned char byte : plain) {
            std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length),
                      static_cast<char>(byte));
            EXPECT_TRUE(bsq::is_plain_json(begin, begin + length)) << length;
        }
    }
}

using bsqb::Bytes;
using bsqb::Image;

test::Listing document_of(const Bytes& bytes, test::Faults faults) {
    std::FILE* stream = test::open_bytes(bytes, faults);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "bad.bsq");
    test::Listing document{};
    testing::internal::CaptureStderr();
    document.out = test::capture(
        [&](bsq::Output& out) { document.result = bsq::write_bsq_json(*input, out); });
    document.err = testing::internal::GetCapturedStderr();
    (void)std::fclose(stream);
    return document;
}

// The "at" of each event of a document, in order.
std::vector<std::string> event_offsets(const std::string& document) {
    std::vector<std::string> offsets;
    for (const std::string& line : test::lines_of(document)) {
        const std::size_t at = line.find(",\"at\":\"");
        if (line.rfind("{\"offset\":", 0) == 0 && at != std::string::npos) {
            offsets.push_back(line.substr(at + 7, line.find('"', at + 7) - at - 7));
        }
    }
    return offsets;
}

// The offsets of the events that a listing shows, in order.
std::vector<std::string> listed_offsets(const std::string& listing) {
    std::vector<std::string> offsets;
    for (const std::string& line : test::lines_of(listing)) {
        const std::size_t colon = line.find(": ");
        if (colon >= 4 && colon != std::string::npos &&
            line.find_first_not_of("0123456789ABCDEF") == colon) {
            offsets.push_back(line.substr(0, colon));
        }
    }
    return offsets;
}

// A keyboard track longer than the input's buffer, so that a read error
// past its first 64 KiB is met only after the document has begun; the tempo
// track after it holds the BAR that the clock's pass looks for.
constexpr std::size_t long_track = 20000;

TEST(Document, AReadErrorInTheClocksPassCostsNoEventBeforeIt) {
    Image image;
    for (std::size_t i = 0; i < long_track; ++i) {
        image.tracks[0][bsqb::kbd_track].push_back(bsqb::note(0, 60, 72, 48));
    }
    image.tracks[0][bsqb::kbd_track].push_back(bsqb::end_track());
    image.tracks[0][bsqb::tempo_track] = {bsqb::tempo(120), bsqb::bar(1, 0x22), bsqb::end_track()};
    const Bytes file = bsqb::build(image);
    // The keyboard track's events and END TRACK, padded to a paragraph.
    const std::uint32_t tempo_start = 2308 + (4 * (long_track + 1) + 15) / 16 * 16;
    struct Case {
        long fault;           // the first byte that cannot be read
        std::size_t at_least; // events that stand before it
    } const cases[] = {
        {tempo_start + 4, long_track + 1}, // in the tempo track: the whole keyboard track
        {2308 + 4 * 17000, 16500},         // in the keyboard track, past the first buffer
    };
    for (const Case& c : cases) {
        test::Faults faults;
        faults.fail_reads_at = c.fault;
        const test::Listing listing = test::list_image(file, "bad.bsq", faults);
        const test::Listing document = document_of(file, faults);
        EXPECT_EQ(document.result, bsq::ReadStatus::read_failed) << c.fault;
        EXPECT_EQ(document.err, "bad.bsq: Input/output error\n") << c.fault;
        EXPECT_EQ(listing.err, document.err) << c.fault;
        // Every event that the listing shows, and the document closed.
        const std::vector<std::string> offsets = event_offsets(document.out);
        EXPECT_GE(offsets.size(), c.at_least) << c.fault;
        EXPECT_EQ(offsets, listed_offsets(listing.out)) << c.fault;
        // The track's end is after its last event read.
        const std::string last_end =
            std::to_string(std::stoul(offsets.empty() ? "0" : offsets.back(), nullptr, 16) + 4);
        EXPECT_TRUE(document.out.ends_with("\"}\n], \"end\": " + last_end +
                                           "}\n]}\n],\n\"truncated\": false}\n"))
            << c.fault;
    }
}

} // namespace
