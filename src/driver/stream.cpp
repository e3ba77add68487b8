#include "driver/stream.h"

#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

// Errors of the host that leave errno at 0 are still errors.
int last_error_number() {
    return errno != 0 ? errno : EIO;
}

// ---- input -----------------------------------------------------------------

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

// ---- output ----------------------------------------------------------------

struct OutputState {
    std::FILE* sink = nullptr;
    int error = 0;
    char buffer[output_buffer_size];
};

OutputState output;

// The whole buffer, empty.
constexpr OutputCursor empty_buffer() noexcept {
    return {output.buffer, output.buffer + sizeof output.buffer};
}

// Hands the written part of the buffer to the sink and empties the buffer.
void output_flush_buffer() {
    const auto length = static_cast<std::size_t>(output_free.at - output.buffer);
    if (output.sink != nullptr && output.error == 0 && length > 0) {
        errno = 0;
        if (std::fwrite(output.buffer, 1, length, output.sink) != length) {
            output.error = last_error_number();
        }
    }
    output_free = empty_buffer();
}

} // namespace

constinit OutputCursor output_free = empty_buffer();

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

std::size_t input_read(void* dest, std::size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    std::size_t done = 0;
    while (done < count) {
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

int input_error() {
    return input.error;
}

void output_open(std::FILE* sink) {
    output.sink = sink;
    output.error = 0;
    output_free = empty_buffer();
}

int output_close() {
    output_flush_buffer();
    if (output.sink != nullptr) {
        errno = 0;
        if (std::fflush(output.sink) != 0 && output.error == 0) {
            output.error = last_error_number();
        }
        if (std::ferror(output.sink) != 0 && output.error == 0) {
            output.error = EIO;
        }
    }
    return output.error;
}

void output_drain(OutputCursor& cursor) {
    output_advance(cursor);
    output_flush_buffer();
    cursor = output_free;
}

} // namespace bsq
