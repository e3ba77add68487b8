/*
 * Runs the listing code on bytes held in memory and hands back what it printed. The bytes become a
 * stream and then a bsq::Input, while capture() collects the output in a string. list_image() also
 * catches standard error and keeps the read status; list_track() starts at a given offset.
 */
#include "support.h"

#include "io/input.h"
#include "output/output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test {

std::FILE* open_bytes(const bsqb::Bytes& bytes, Faults faults) {
    return bsq::open_memory_copy(bytes, faults);
}

// The buffer is static and shared, so fn must not call capture() itself.
std::string capture(const std::function<void(bsq::Output&)>& fn) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* sink = open_memstream(&data, &size);
    static char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, sink);
    fn(out);
    const int error = bsq::output_close(out);
    // The sink must be closed before data and size are read: open_memstream sets them on a flush
    // or close. The caller frees data.
    std::fclose(sink);
    std::string text(data, size);
    std::free(data);
    EXPECT_EQ(error, 0);
    return text;
}

Listing list_image(const bsqb::Bytes& bytes, const char* name, Faults faults) {
    std::FILE* stream = open_bytes(bytes, faults);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, name);
    Listing listing{};
    testing::internal::CaptureStderr();
    listing.out =
        capture([&](bsq::Output& out) { listing.result = bsq::dump_bsq_file(*input, out); });
    listing.err = testing::internal::GetCapturedStderr();
    std::fclose(stream);
    return listing;
}

TrackListing list_track(const bsqb::Bytes& bytes, std::uint32_t start, std::int16_t track) {
    std::FILE* stream = open_bytes(bytes);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "track");
    TrackListing listing{};
    listing.out = capture([&](bsq::Output& out) {
        bsq::input_seek(*input, start);
        listing.ended = bsq::list_track_events(*input, out, track);
    });
    std::fclose(stream);
    return listing;
}

// Zero bytes fill the space before the event, so it lies at its real offset.
std::string event_line(std::uint32_t offset, const bsqb::Event& event, std::int16_t track) {
    bsqb::Bytes bytes(offset, 0);
    bytes.insert(bytes.end(), event.begin(), event.end());
    return list_track(bytes, offset, track).out;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb" gives three.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace test
