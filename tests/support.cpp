#include "support.h"

#include "driver/stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace test {

namespace {

struct Cookie {
    bsqb::Bytes bytes;
    long position = 0;
    Faults faults;
};

ssize_t cookie_read(void* c, char* buf, size_t size) {
    auto* cookie = static_cast<Cookie*>(c);
    long available = static_cast<long>(cookie->bytes.size()) - cookie->position;
    if (cookie->faults.fail_reads_at >= 0) {
        if (cookie->position >= cookie->faults.fail_reads_at) {
            errno = EIO;
            return -1;
        }
        available = std::min(available, cookie->faults.fail_reads_at - cookie->position);
    }
    if (available <= 0) {
        return 0;
    }
    const size_t n = std::min(size, static_cast<size_t>(available));
    std::memcpy(buf, cookie->bytes.data() + cookie->position, n);
    cookie->position += static_cast<long>(n);
    return static_cast<ssize_t>(n);
}

int cookie_seek(void* c, off64_t* offset, int whence) {
    auto* cookie = static_cast<Cookie*>(c);
    if (cookie->faults.unseekable) {
        errno = ESPIPE;
        return -1;
    }
    long base = 0;
    if (whence == SEEK_CUR) {
        base = cookie->position;
    } else if (whence == SEEK_END) {
        base = static_cast<long>(cookie->bytes.size());
    }
    cookie->position = base + static_cast<long>(*offset);
    *offset = cookie->position;
    return 0;
}

int cookie_close(void* c) {
    delete static_cast<Cookie*>(c);
    return 0;
}

} // namespace

std::FILE* open_bytes(const bsqb::Bytes& bytes, Faults faults) {
    auto* cookie = new Cookie{bytes, 0, faults};
    const cookie_io_functions_t functions{cookie_read, nullptr, cookie_seek, cookie_close};
    return fopencookie(cookie, "rb", functions);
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

std::string event_line(std::uint32_t offset, const bsqb::Event& event, std::int16_t track) {
    bsqb::Bytes bytes(offset, 0);
    bytes.insert(bytes.end(), event.begin(), event.end());
    std::FILE* input = open_bytes(bytes);
    bsq::input_open(input, "event");
    const std::string text = capture([offset, track] {
        bsq::input_seek(offset);
        bsq::list_track_events(track);
    });
    std::fclose(input);
    return text;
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
