#include "output/output.h"

#include <cerrno>
#include <cstring>

namespace bsq {

namespace {

// Hands the written part of the buffer to the sink and empties the buffer.
void output_flush_buffer(Output& out) {
    const auto length = static_cast<std::size_t>(out.at - out.start);
    if (out.sink != nullptr && out.error == 0 && length > 0) {
        errno = 0;
        if (std::fwrite(out.start, 1, length, out.sink) != length) {
            out.error = last_error_number();
        }
    }
    out.at = out.start;
}

} // namespace

int last_error_number() {
    return errno != 0 ? errno : EIO;
}

void output_open(Output& out, std::span<char> buffer, std::FILE* sink) {
    out.start = buffer.data();
    out.at = buffer.data();
    out.end = buffer.data() + buffer.size();
    out.sink = sink;
    out.error = 0;
    out.wraps = false;
}

int output_close(Output& out) {
    output_flush_buffer(out);
    if (out.sink != nullptr) {
        errno = 0;
        if (std::fflush(out.sink) != 0 && out.error == 0) {
            out.error = last_error_number();
        }
        if (std::ferror(out.sink) != 0 && out.error == 0) {
            out.error = EIO;
        }
    }
    return out.error;
}

void output_drain(Output& out, OutputCursor& cursor) {
    if (!out.wraps) {
        output_advance(out, cursor);
        output_flush_buffer(out);
    }
    // A capture that runs out of room starts again at its beginning.
    cursor = {out.start, out.end};
}

void capture_open(Capture& capture) {
    // One character stays free for the NUL.
    output_open(capture.out, {capture.text, capture_size - 1}, nullptr);
    capture.out.wraps = true;
}

std::size_t capture_close(Capture& capture) {
    const auto length = static_cast<std::size_t>(capture.out.at - capture.text);
    capture.text[length] = '\0';
    capture.out.at = capture.text;
    return length;
}

} // namespace bsq
