#include "cli/output_file.h"

#include "cli/signals.h"
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bsq {

namespace {

// The folder of a path, with its slash.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The process's file mode mask. Reading it means setting it, so it is read
// once, the first time, and not again while other threads make files.
mode_t process_umask() {
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

void free_slot(OutputFile& out) {
    release_temporary(out.slot);
    out.slot = -1;
}

} // namespace

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool output_file_create(OutputFile& out, const std::string& path) {
    out.path = path;
    std::string pattern = folder_of(path) + "." + base_name(path) + ".XXXXXX";
    errno = 0;
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        out.error = last_error_number();
        return false;
    }
    out.temporary = pattern;
    out.slot = hold_temporary(out.temporary);
    // Made by mkstemp with mode 0600; an output file gets the usual mode.
    (void)fchmod(fd, static_cast<mode_t>(0666U & ~process_umask()));
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        out.error = last_error_number();
        (void)close(fd);
        (void)unlink(out.temporary.c_str());
        free_slot(out);
        return false;
    }
    return true;
}

bool output_file_write(OutputFile& out, std::span<const std::span<const std::uint8_t>> parts) {
    errno = 0;
    if (std::fflush(out.file) != 0) {
        out.error = last_error_number();
        return false;
    }
    const int fd = fileno(out.file);
    constexpr std::size_t most = 64; // parts a call, well below IOV_MAX
    iovec pieces[most];
    std::size_t next = 0;  // the first part not yet handed over whole
    std::size_t taken = 0; // of it, the bytes already written
    for (;;) {
        // Passes over the parts written whole, empty ones among them.
        while (next < parts.size() && taken == parts[next].size()) {
            taken = 0;
            ++next;
        }
        if (next == parts.size()) {
            return true;
        }
        std::size_t count = 0;
        for (std::size_t i = next; i < parts.size() && count < most; ++i, ++count) {
            const std::size_t skip = i == next ? taken : 0;
            pieces[count] = {const_cast<std::uint8_t*>(parts[i].data()) + skip,
                             parts[i].size() - skip};
        }
        errno = 0;
        const ssize_t written = writev(fd, pieces, static_cast<int>(count));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            out.error = last_error_number();
            return false;
        }
        // Into the parts written, as far as the write went.
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && next < parts.size()) {
            const std::size_t step = std::min(left, parts[next].size() - taken);
            left -= step;
            taken += step;
            if (taken == parts[next].size()) {
                taken = 0;
                ++next;
            }
        }
    }
}

bool output_file_commit(OutputFile& out, bool replace) {
    int error = 0;
    errno = 0;
    // Written whole before it is named. Like other tools that write files,
    // this one leaves flushing the file to the disk to the system.
    const bool no_error_so_far = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
    if (!no_error_so_far) {
        error = last_error_number();
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Named over a file that exists, ext4 first starts writing the new one
    // out, while it holds the folder; started here, for files written side by
    // side, that part is done side by side too. Only started, not waited
    // for: the file is still not forced to the disk.
    else if (replace) {
        (void)sync_file_range(fileno(out.file), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
    errno = 0;
    if (std::fclose(out.file) != 0 && error == 0) {
        error = last_error_number();
    }
    out.file = nullptr;
    if (error == 0) {
        // The file to be replaced is held (O_PATH: not opened for reading or
        // writing, so no FIFO or device is touched) until it has lost its
        // name. The system frees a replaced file when its last holder lets
        // go, and ext4 holds the folder through a rename meanwhile: let go of
        // below, files written side by side do not wait for each other's old
        // ones to be freed.
        const int replaced = replace ? open(out.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
        errno = 0;
        // link() gives the name only if it is free; rename() takes it over.
        int named = replace ? std::rename(out.temporary.c_str(), out.path.c_str())
                            : link(out.temporary.c_str(), out.path.c_str());
        if (named != 0 && !replace && (errno == EPERM || errno == ENOTSUP)) {
            // A file system without hard links: look, then rename.
            errno = access(out.path.c_str(), F_OK) == 0 ? EEXIST : 0;
            named = errno == 0 ? std::rename(out.temporary.c_str(), out.path.c_str()) : -1;
            replace = named == 0; // the temporary name is gone
        }
        if (named != 0) {
            error = last_error_number();
        }
        if (replaced >= 0) {
            (void)close(replaced);
        }
    }
    if (error != 0 || !replace) {
        (void)unlink(out.temporary.c_str());
    }
    free_slot(out);
    out.error = error;
    return error == 0;
}

void output_file_discard(OutputFile& out) {
    if (out.file != nullptr) {
        (void)std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.temporary.empty()) {
        (void)unlink(out.temporary.c_str());
    }
    free_slot(out);
}

void report_output_error(const OutputFile& out) {
    (void)std::fprintf(stderr, "%s: %s\n", out.path.c_str(), std::strerror(out.error));
}

} // namespace bsq
