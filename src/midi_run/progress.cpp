#include "midi_run/progress.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace bsq {

namespace {

// Writes the bytes in one call, as far as the terminal takes them; a
// progress line that cannot be written is left as it is.
void put_line(const char* text, std::size_t size) {
    (void)!write(STDERR_FILENO, text, size);
}

} // namespace

void progress_start(Progress& p, std::size_t total, std::size_t done, bool shown) {
    p.total = total;
    p.done = done;
    p.shown = shown;
    p.width = 0;
}

void progress_file_done(Progress& p) {
    const std::lock_guard<std::mutex> held(p.lock);
    ++p.done;
    if (!p.shown) {
        return;
    }
    char line[64];
    const int size = std::snprintf(line, sizeof line, "\rfile %zu of %zu", p.done, p.total);
    if (size > 0 && static_cast<std::size_t>(size) < sizeof line) {
        put_line(line, static_cast<std::size_t>(size));
        p.width = static_cast<std::size_t>(size) - 1;
    }
}

void progress_end(Progress& p) {
    const std::lock_guard<std::mutex> held(p.lock);
    if (!p.shown || p.width == 0) {
        return;
    }
    // Carriage return, blanks over the line, carriage return.
    char line[64];
    std::memset(line, ' ', sizeof line);
    line[0] = '\r';
    line[p.width + 1] = '\r';
    put_line(line, p.width + 2);
    p.width = 0;
}

} // namespace bsq
