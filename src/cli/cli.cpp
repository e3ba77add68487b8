#include "cli/cli.h"

#include "input/input.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsq {

namespace {

// The temporary file in force, for the signal handler: a fixed buffer, since
// a handler may not allocate.
char pending_temporary[4096];
volatile std::sig_atomic_t has_pending = 0;

void set_pending(const std::string& path) {
    has_pending = 0;
    if (path.size() < sizeof pending_temporary) {
        std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
        has_pending = 1;
    }
}

extern "C" void remove_pending_and_die(int signal_number) {
    if (has_pending != 0) {
        (void)unlink(pending_temporary);
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

void report(const std::string& path, int error) {
    (void)std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(error));
}

// The folder of a path, with its slash.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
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
        report(path, last_error_number());
        return false;
    }
    out.temporary = pattern;
    set_pending(out.temporary);
    // Made by mkstemp with mode 0600; an output file gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, static_cast<mode_t>(0666U & ~mask));
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        const int error = last_error_number();
        (void)close(fd);
        (void)unlink(out.temporary.c_str());
        has_pending = 0;
        report(path, error);
        return false;
    }
    return true;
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
    errno = 0;
    if (std::fclose(out.file) != 0 && error == 0) {
        error = last_error_number();
    }
    out.file = nullptr;
    if (error == 0) {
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
    }
    if (error != 0 || !replace) {
        (void)unlink(out.temporary.c_str());
    }
    has_pending = 0;
    if (error != 0) {
        report(out.path, error);
        return false;
    }
    return true;
}

void output_file_discard(OutputFile& out) {
    if (out.file != nullptr) {
        (void)std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.temporary.empty()) {
        (void)unlink(out.temporary.c_str());
    }
    has_pending = 0;
}

void remove_temporary_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        (void)std::signal(signal_number, remove_pending_and_die);
    }
}

} // namespace bsq
