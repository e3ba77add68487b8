#include "input/input.h"

#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

struct InputState {
    std::FILE* file = nullptr;
    const char* name = "";
    // buffer[begin, end) holds the file's bytes from offset `window` + begin on.
    std::uint32_t window = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool at_end = false;
    int error = 0;
    unsigned char buffer[64 * 1024];
};

InputState input;

// Reads the next block of the file into the buffer; false when nothing more
// can be read.
bool input_fill() {
    if (input.at_end || input.error != 0 || input.file == nullptr) {
        return false;
    }
    input.window += static_cast<std::uint32_t>(input.end);
    input.begin = 0;
    errno = 0;
    input.end = std::fread(input.buffer, 1, sizeof input.buffer, input.file);
    if (input.end < sizeof input.buffer) {
        if (std::ferror(input.file) != 0) {
            input.error = last_error_number();
        } else {
            input.at_end = true;
        }
    }
    return input.end > 0;
}

// Reads up to `count` bytes straight into `dest`, past the buffer, which
// holds nothing unread: a large read is not copied twice.
std::size_t input_read_through(unsigned char* dest, std::size_t count) {
    if (input.at_end || input.error != 0 || input.file == nullptr) {
        return 0;
    }
    input.window += static_cast<std::uint32_t>(input.end);
    input.begin = 0;
    input.end = 0;
    errno = 0;
    const std::size_t done = std::fread(dest, 1, count, input.file);
    input.window += static_cast<std::uint32_t>(done);
    if (done < count) {
        if (std::ferror(input.file) != 0) {
            input.error = last_error_number();
        } else {
            input.at_end = true;
        }
    }
    return done;
}

} // namespace

int last_error_number() {
    return errno != 0 ? errno : EIO;
}

void input_open(std::FILE* file, const char* name) {
    input.file = file;
    input.name = name;
    input.window = 0;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    input.error = 0;
}

const char* input_name() {
    return input.name;
}

bool input_seek(std::uint32_t offset) {
    // A position inside the bytes already buffered needs no call of the
    // host; bytes read before a read error are still listed.
    if (input.end > 0 && offset >= input.window && offset - input.window <= input.end) {
        input.begin = offset - input.window;
        return true;
    }
    if (input.error != 0) {
        return false;
    }
    errno = 0;
    if (input.file == nullptr || std::fseek(input.file, static_cast<long>(offset), SEEK_SET) != 0) {
        input.error = last_error_number();
        return false;
    }
    input.window = offset;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    return true;
}

std::size_t input_buffered(const unsigned char*& bytes) {
    bytes = input.buffer + input.begin;
    return input.end - input.begin;
}

void input_skip(std::size_t count) {
    input.begin += count < input.end - input.begin ? count : input.end - input.begin;
}

std::size_t input_read(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t done = 0;
    while (done < count) {
        if (input.begin == input.end && count - done >= sizeof input.buffer) {
            return done + input_read_through(out + done, count - done);
        }
        if (input.begin == input.end && !input_fill()) {
            break;
        }
        std::size_t take = input.end - input.begin;
        if (take > count - done) {
            take = count - done;
        }
        std::memcpy(out + done, input.buffer + input.begin, take);
        input.begin += take;
        done += take;
    }
    return done;
}

std::uint32_t input_offset() {
    return input.window + static_cast<std::uint32_t>(input.begin);
}

bool input_size(std::uint64_t& size) {
    if (input.error != 0) {
        return false;
    }
    errno = 0;
    long end = -1;
    if (input.file != nullptr && std::fseek(input.file, 0, SEEK_END) == 0) {
        end = std::ftell(input.file);
    }
    // The buffered bytes no longer follow the stream's position.
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    if (end < 0) {
        input.error = last_error_number();
        return false;
    }
    size = static_cast<std::uint64_t>(end);
    return true;
}

int input_error() {
    return input.error;
}

} // namespace bsq
