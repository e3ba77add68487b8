#include "output/output.h"

#include "input/input.h"

#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

struct OutputState {
    std::FILE* sink = nullptr;
    int error = 0;
    char* capture = nullptr; // the text of the Capture in force, or nullptr
    char buffer[output_buffer_size];
};

OutputState output;

// Makes the free part [at, end).
void set_free(OutputCursor free) {
    output_at = free.at;
    output_end = free.end;
}

// The whole buffer, empty.
constexpr OutputCursor empty_buffer() noexcept {
    return {output.buffer, output.buffer + sizeof output.buffer};
}

// Hands the written part of the buffer to the sink and empties the buffer.
void output_flush_buffer() {
    const auto length = static_cast<std::size_t>(output_at - output.buffer);
    if (output.sink != nullptr && output.error == 0 && length > 0) {
        errno = 0;
        if (std::fwrite(output.buffer, 1, length, output.sink) != length) {
            output.error = last_error_number();
        }
    }
    set_free(empty_buffer());
}

} // namespace

constinit char* output_at = empty_buffer().at;
constinit char* output_end = empty_buffer().end;

void output_open(std::FILE* sink) {
    output.sink = sink;
    output.error = 0;
    output.capture = nullptr;
    set_free(empty_buffer());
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
    if (output.capture != nullptr) {
        // A capture that runs out of room starts again at its beginning.
        cursor = {output.capture, output.capture + capture_size - 1};
        return;
    }
    output_advance(cursor);
    output_flush_buffer();
    cursor = output_cursor();
}

void output_capture(Capture& capture) {
    capture.saved = output_cursor();
    output.capture = capture.text;
    // One character stays free for the NUL.
    set_free({capture.text, capture.text + capture_size - 1});
}

std::size_t output_release(Capture& capture) {
    const auto length = static_cast<std::size_t>(output_at - capture.text);
    capture.text[length] = '\0';
    output.capture = nullptr;
    set_free(capture.saved);
    return length;
}

} // namespace bsq
