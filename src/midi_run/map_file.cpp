#include "midi_run/map_file.h"

#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace bsq {

namespace {

constexpr int too_large = -1;
constexpr int not_regular = -2;

// The file `fd` whole into `text`, refused past map_size_most bytes: the
// error number, too_large, not_regular, or 0 once it is read.
int read_bounded(int fd, std::string& text) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return last_error_number();
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return not_regular;
    }
    if (static_cast<std::uint64_t>(st.st_size) > map_size_most) {
        return too_large;
    }
    // The size is a first guess, the file may grow: up to one byte more is
    // read than a map may hold, to tell a map grown too large.
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size() && got > map_size_most) {
            break;
        }
        if (got == text.size()) {
            text.resize(map_size_most + 1);
        }
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return last_error_number();
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > map_size_most) {
        return too_large;
    }
    text.resize(got);
    return 0;
}

// Tells why the map `path` cannot be read, for the error number of
// read_bounded().
void tell_unread(const std::string& path, int error) {
    if (error == too_large) {
        (void)std::fprintf(stderr, "%s: larger than a map may be (%zu MiB)\n", path.c_str(),
                           map_size_most >> 20U);
    } else {
        (void)std::fprintf(stderr, "%s: %s\n", path.c_str(),
                           error == not_regular ? "not a regular file" : std::strerror(error));
    }
}

} // namespace

bool load_program_map(const std::string& path, ProgramMap& map) {
    int error = 0;
    try {
        std::string text;
        // O_NONBLOCK: a FIFO without a writer does not hold the run; it is
        // refused, as every file that is not a regular one.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = last_error_number();
        } else {
            error = read_bounded(fd, text);
            (void)close(fd); // only read: a failure to close it changes nothing
        }
        if (error == 0) {
            return read_map_text(text, path, map);
        }
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    tell_unread(path, error);
    return false;
}

bool read_map_text(std::string_view text, const std::string& name, ProgramMap& map) {
    if (text.size() > map_size_most) { // the page's map, read whole by the browser
        tell_unread(name, too_large);
        return false;
    }
    bool read = true;
    read_program_map(text, map, [&name, &read](const MapError& e) {
        (void)std::fprintf(stderr, "%s:%u: %s\n", name.c_str(), e.line, e.reason.c_str());
        read = false;
    });
    return read;
}

} // namespace bsq
