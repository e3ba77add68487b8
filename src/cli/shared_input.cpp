/*
 * Builds a read-only stdio stream from a borrowed descriptor and a private offset, through
 * fopencookie. Stdio calls shared_read to fill its buffer and shared_seek to move the offset;
 * pread leaves the descriptor's own offset untouched, so streams over one file do not disturb each
 * other.
 */
#include "cli/shared_input.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace bsq {

namespace {

struct SharedInput {
    int fd;
    off64_t position;
};

ssize_t shared_read(void* cookie, char* buffer, size_t wanted) {
    auto* input = static_cast<SharedInput*>(cookie);
    ssize_t done = 0;
    do {
        done = pread(input->fd, buffer, wanted, input->position);
    } while (done < 0 && errno == EINTR);
    if (done > 0) {
        input->position += done;
    }
    return done;
}

int shared_seek(void* cookie, off64_t* offset, int whence) {
    auto* input = static_cast<SharedInput*>(cookie);
    off64_t base = whence == SEEK_CUR ? input->position : 0;
    if (whence == SEEK_END) {
        struct stat st {};
        if (fstat(input->fd, &st) != 0) {
            return -1;
        }
        base = st.st_size;
    }
    const off64_t target = base + *offset;
    // A negative target is refused before the position changes; one past the end is kept, and
    // reads there yield 0, end of file.
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    input->position = target;
    *offset = target;
    return 0;
}

int shared_close(void* cookie) {
    delete static_cast<SharedInput*>(cookie); // the descriptor is the opened stream's
    return 0;
}

} // namespace

std::FILE* open_shared_input(std::FILE* opened) {
    auto* input = new SharedInput{fileno(opened), 0};
    const cookie_io_functions_t functions{shared_read, nullptr, shared_seek, shared_close};
    std::FILE* stream = fopencookie(input, "rb", functions);
    if (stream == nullptr) {
        // No stream exists to call shared_close, so the cookie is freed here.
        delete input;
    }
    return stream;
}

} // namespace bsq
