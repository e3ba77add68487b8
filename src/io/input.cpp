#include "io/input.h"

#include "output/output.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>

namespace bsq {

namespace {

// Reads the next block of the file into the buffer; false when nothing more
// can be read.
bool input_fill(Input& input) {
    if (input.at_end || input.error != 0 || input.file == nullptr) {
        return false;
    }
    input.window += input.end;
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
std::size_t input_read_through(Input& input, unsigned char* dest, std::size_t count) {
    if (input.at_end || input.error != 0 || input.file == nullptr) {
        return 0;
    }
    input.window += input.end;
    input.begin = 0;
    input.end = 0;
    errno = 0;
    const std::size_t done = std::fread(dest, 1, count, input.file);
    input.window += done;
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

void input_open(Input& input, std::FILE* file, const char* name) {
    input.file = file;
    input.name = name;
    input.window = 0;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    input.error = 0;
}

bool input_seek(Input& input, std::uint64_t offset) {
    // A position inside the bytes already buffered needs no call of the
    // host; bytes read before a read error are still listed.
    if (input.end > 0 && offset >= input.window && offset - input.window <= input.end) {
        input.begin = static_cast<std::size_t>(offset - input.window);
        return true;
    }
    if (input.error != 0) {
        return false;
    }
    errno = 0;
    // fseeko: a long may be too narrow for the offset (32 bits in the page).
    if (input.file == nullptr || fseeko(input.file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        input.error = last_error_number();
        return false;
    }
    input.window = offset;
    input.begin = 0;
    input.end = 0;
    input.at_end = false;
    return true;
}

std::size_t input_read(Input& input, void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t done = 0;
    while (done < count) {
        if (input.begin == input.end && count - done >= sizeof input.buffer) {
            return done + input_read_through(input, out + done, count - done);
        }
        if (input.begin == input.end && !input_fill(input)) {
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

void input_forget_error(Input& input) {
    if (input.error != 0 && input.file != nullptr) {
        std::clearerr(input.file);
    }
    input.error = 0;
}

bool input_size(Input& input, std::uint64_t& size) {
    if (input.error != 0) {
        return false;
    }
    errno = 0;
    off_t end = -1;
    if (input.file != nullptr && fseeko(input.file, 0, SEEK_END) == 0) {
        end = ftello(input.file);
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

} // namespace bsq
