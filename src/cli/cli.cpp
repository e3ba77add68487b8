#include "cli/cli.h"

#include "output/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bsq {

namespace {

// The temporary files in force, for the signal handler: fixed buffers, since
// a handler may not allocate, one for each file that may be written at once.
constexpr int temporary_slots = 16;
constexpr std::size_t temporary_size = 4096;
char pending_temporary[temporary_slots][temporary_size];
std::atomic<bool> slot_taken[temporary_slots];
std::atomic<bool> slot_named[temporary_slots]; // its name is complete
static_assert(std::atomic<bool>::is_always_lock_free, "safe in a signal handler");

// A slot for the temporary file of `out`; none (-1) for a name too long, or
// should more files be written at once than there are slots.
void take_slot(OutputFile& out) {
    out.slot = -1;
    if (out.temporary.size() >= temporary_size) {
        return;
    }
    for (int i = 0; i < temporary_slots; ++i) {
        bool free = false;
        if (slot_taken[i].compare_exchange_strong(free, true)) {
            std::memcpy(pending_temporary[i], out.temporary.c_str(), out.temporary.size() + 1);
            slot_named[i] = true;
            out.slot = i;
            return;
        }
    }
}

void free_slot(OutputFile& out) {
    if (out.slot >= 0) {
        slot_named[out.slot] = false;
        slot_taken[out.slot] = false;
        out.slot = -1;
    }
}

extern "C" void remove_pending_and_die(int signal_number) {
    for (int i = 0; i < temporary_slots; ++i) {
        if (slot_named[i]) {
            (void)unlink(pending_temporary[i]);
        }
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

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

} // namespace

int usage_error(const char* usage) {
    (void)std::fputs(usage, stderr);
    return 2;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::FILE* open_input(const char* name) {
    errno = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        // "NAME: REASON" for every name, the empty one too.
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(last_error_number()));
    }
    return file;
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
    take_slot(out);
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
    const bool written = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
    if (!written) {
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

void remove_temporary_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        (void)std::signal(signal_number, remove_pending_and_die);
    }
}

} // namespace bsq
