#include "cli/open_input.h"

#include "output/output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsq {

std::FILE* open_input_untold(const char* name) {
    errno = 0;
    // O_NONBLOCK: opening a FIFO for reading waits for a writer without it.
    // The reads then wait for their bytes as usual.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
            (file = fdopen(fd, "rb")) == nullptr) {
            const int error = errno;
            (void)close(fd);
            errno = error;
        }
    }
    return file;
}

std::FILE* open_input(const char* name) {
    std::FILE* file = open_input_untold(name);
    if (file == nullptr) {
        // "NAME: REASON" for every name, the empty one too.
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(last_error_number()));
    }
    return file;
}

namespace {

FileId id_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

} // namespace

FileId file_id(std::FILE* file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 ? id_of(st) : FileId{};
}

FileId file_id(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? id_of(st) : FileId{};
}

FileVersion file_version(std::FILE* file) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) {
        return {};
    }
    return {id_of(st), static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

} // namespace bsq
