#include "support.h"

#include "input/input.h"
#include "output/output.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace test {

std::FILE* open_bytes(const bsqb::Bytes& bytes, Faults faults) {
    return bsq::open_memory_copy(bytes, faults);
}

std::string capture(const std::function<void()>& fn) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* sink = open_memstream(&data, &size);
    bsq::output_open(sink);
    fn();
    const int error = bsq::output_close();
    std::fclose(sink);
    std::string text(data, size);
    std::free(data);
    EXPECT_EQ(error, 0);
    return text;
}

Listing list_image(const bsqb::Bytes& bytes, const char* name, Faults faults) {
    std::FILE* input = open_bytes(bytes, faults);
    bsq::input_open(input, name);
    Listing listing{};
    testing::internal::CaptureStderr();
    listing.out = capture([&listing] { listing.result = bsq::dump_bsq_file(); });
    listing.err = testing::internal::GetCapturedStderr();
    std::fclose(input);
    return listing;
}

TrackListing list_track(const bsqb::Bytes& bytes, std::uint32_t start, std::int16_t track) {
    std::FILE* input = open_bytes(bytes);
    bsq::input_open(input, "track");
    TrackListing listing{};
    listing.out = capture([&listing, start, track] {
        bsq::input_seek(start);
        listing.result = bsq::list_track_events(track);
    });
    std::fclose(input);
    return listing;
}

std::string event_line(std::uint32_t offset, const bsqb::Event& event, std::int16_t track) {
    bsqb::Bytes bytes(offset, 0);
    bytes.insert(bytes.end(), event.begin(), event.end());
    return list_track(bytes, offset, track).out;
}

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
