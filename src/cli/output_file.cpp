#include "cli/output_file.h"

#include "cli/signals.h"
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bsq {

namespace {

constexpr std::size_t longest_name = 255; // of one name in a folder (NAME_MAX)
constexpr int most_links = 40;            // followed in a row, as the system follows them
constexpr long proc_magic = 0x9fa0;       // statfs's f_type of /proc (PROC_SUPER_MAGIC)
constexpr mode_t new_file_mode = 0666;    // less the process's mask, as the system applies it

// The folder of a path, with its slash.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A folder as the system calls take it.
std::string folder_or_dot(const std::string& path) {
    const std::string folder = folder_of(path);
    return folder.empty() ? "." : folder;
}

// What a path names once its links are followed.
enum class Kind {
    nothing,    // no file of that name: a new one is made
    file,       // a regular file, replaced
    other,      // a folder: in the way of the new file
    in_place,   // a device, FIFO or socket, written where it is
    proc,       // a link of /proc, which names an open file: written in place
    descriptor, // a link of /proc that names a descriptor of this process
    failed,     // the path cannot be followed
};

struct Named {
    Kind kind = Kind::nothing;
    std::string target; // the path of the file named
    mode_t mode = 0;    // a file's
    int descriptor = -1;
    int error = 0;
};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link of /proc: a link to a file that a process holds open (its
// descriptors, its program, its folders), which is not followed by its text.
// One of this process's descriptors is named by its number in
// /proc/self/fd, whatever the path to that folder (/dev/fd/1, /dev/stdout).
Named proc_link(const std::string& link) {
    Named named{.kind = Kind::proc, .target = link};
    struct stat folder {};
    struct stat own {};
    const std::string number = base_name(link);
    int descriptor = -1;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), descriptor);
    if (error == std::errc{} && end == number.data() + number.size() &&
        stat(folder_or_dot(link).c_str(), &folder) == 0 && stat("/proc/self/fd", &own) == 0 &&
        same_file(folder, own)) {
        named.kind = Kind::descriptor;
        named.descriptor = descriptor;
    }
    return named;
}

// Follows the links of `path` to what it names.
Named follow(const std::string& path) {
    Named named{.target = path};
    for (int links = 0;; ++links) {
        struct stat st {};
        errno = 0;
        if (lstat(named.target.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                named.kind = Kind::failed;
                named.error = last_error_number();
            }
            return named;
        }
        if (!S_ISLNK(st.st_mode)) {
            named.kind = S_ISREG(st.st_mode)   ? Kind::file
                         : S_ISDIR(st.st_mode) ? Kind::other
                                               : Kind::in_place;
            named.mode = st.st_mode & 07777;
            return named;
        }
        struct statfs fs {};
        if (statfs(folder_or_dot(named.target).c_str(), &fs) == 0 && fs.f_type == proc_magic) {
            return proc_link(named.target);
        }
        char text[PATH_MAX];
        errno = 0;
        const ssize_t length = readlink(named.target.c_str(), text, sizeof text);
        if (links == most_links || length < 0 || static_cast<std::size_t>(length) == sizeof text) {
            named.kind = Kind::failed;
            named.error = links == most_links ? ELOOP
                          : length < 0        ? last_error_number()
                                              : ENAMETOOLONG;
            return named;
        }
        const std::string to(text, static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds it.
        named.target = !to.empty() && to.front() == '/' ? to : folder_of(named.target) + to;
    }
}

// A name for a temporary file beside `target`, its name first, so that one
// left behind (by kill -9) tells what it was: TARGET.partial-XXXXXX.
std::string temporary_name(const std::string& target, int attempt) {
    static constexpr char marker[] = ".partial-";
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t random_length = 6;
    std::string base = base_name(target);
    base.resize(std::min(base.size(), longest_name - (sizeof marker - 1) - random_length));
    unsigned char bytes[random_length] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        std::memset(bytes, 0, sizeof bytes); // the attempt alone
    }
    // The attempt counted in, so that names tried one after the other differ
    // even without the system's randomness.
    bytes[0] = static_cast<unsigned char>(bytes[0] + attempt);
    std::string name = folder_of(target) + base + marker;
    for (const unsigned char byte : bytes) {
        name += letters[byte % (sizeof letters - 1)];
    }
    return name;
}

// Makes a file under a temporary name through `make`, which is given the
// name and yields 0 or more, or -1 with errno set; a name taken is tried
// again with another. The name is in force for the signal handler from
// before it is made.
int make_named(OutputFile& out, const std::function<int(const std::string&)>& make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(out.target, attempt);
        const int made = make_temporary(
            name, [&] { return make(name); }, out.slot);
        if (made >= 0) {
            out.temporary = name;
            return made;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Opens a device, FIFO or socket, or the file of a link of /proc, to be
// written where it is.
int open_in_place(const Named& named) {
    // A link of /proc may name a file, written from its start; nothing else
    // is truncated.
    const int fd = open(named.target.c_str(),
                        O_WRONLY | O_NOCTTY | O_CLOEXEC | (named.kind == Kind::proc ? O_TRUNC : 0));
    struct stat st {};
    if (fd >= 0 && named.kind == Kind::in_place && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A file has taken the place of what was looked at: not written over.
        (void)close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// Makes the new file, unnamed where the file system allows it.
int make_new_file(OutputFile& out) {
    if (out.allow_unnamed) {
        const int fd = open(folder_or_dot(out.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                            new_file_mode);
        // Where O_TMPFILE is not known or not carried out, a named temporary.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            out.unnamed = fd >= 0;
            return fd;
        }
    }
    return make_named(out, [](const std::string& name) {
        return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                    new_file_mode);
    });
}

// Gives the file of name `from` the name `to`; yields 0, and `from` is gone,
// or the error.
int rename_into_place(const std::string& from, const std::string& to, bool replace) {
    errno = 0;
    if (replace) {
        // The file to be replaced is held (O_PATH: not opened for reading or
        // writing) until it has lost its name. The system frees a replaced
        // file when its last holder lets go, and ext4 holds the folder
        // through a rename meanwhile: let go of below, files written side by
        // side do not wait for each other's old ones to be freed.
        const int replaced = open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        errno = 0;
        const int error = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : last_error_number();
        if (replaced >= 0) {
            (void)close(replaced);
        }
        return error;
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return last_error_number();
    }
#endif
    // Where rename cannot be told not to replace (NFS): a second name, which
    // link() gives only if it is free, then the first taken away.
    errno = 0;
    if (link(from.c_str(), to.c_str()) != 0) {
        return last_error_number();
    }
    (void)unlink(from.c_str());
    return 0;
}

// Gives the unnamed file open as `fd` the name `to`, only if it is free.
int link_unnamed(int fd, const std::string& to) {
    char self[32];
    (void)std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    errno = 0;
    if (linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int error = last_error_number();
    // Without /proc, by the descriptor itself (which the system allows only
    // some processes).
    errno = 0;
    if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) {
        return linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : last_error_number();
    }
    return error;
}

// Names the unnamed file open as `fd`: its own name when that is free; with
// `replace`, else a temporary name first, then renamed over the file there.
int name_unnamed(OutputFile& out, int fd, bool replace) {
    const int error = link_unnamed(fd, out.target);
    if (error != EEXIST || !replace) {
        return error;
    }
    if (make_named(out, [fd](const std::string& name) {
            errno = link_unnamed(fd, name);
            return errno == 0 ? 0 : -1;
        }) < 0) {
        return last_error_number();
    }
    return rename_into_place(out.temporary, out.target, true);
}

void forget_temporary(OutputFile& out) {
    release_temporary(out.slot);
    out.slot = -1;
    out.temporary.clear();
}

} // namespace

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool output_file_takes_place(const std::string& path) {
    const Kind kind = follow(path).kind;
    return kind == Kind::file || kind == Kind::other;
}

bool output_file_is(const std::string& path, const FileId& input) {
    return same_file(file_id(path.c_str()), input);
}

bool output_file_create(OutputFile& out, const std::string& path) {
    out.path = path;
    const Named named = follow(path);
    out.target = named.target;
    out.in_place =
        named.kind == Kind::in_place || named.kind == Kind::proc || named.kind == Kind::descriptor;
    errno = 0;
    int fd = -1;
    switch (named.kind) {
    case Kind::failed: errno = named.error; break;
    case Kind::descriptor: fd = fcntl(named.descriptor, F_DUPFD_CLOEXEC, 0); break;
    case Kind::in_place:
    case Kind::proc: fd = open_in_place(named); break;
    case Kind::file:
        fd = make_new_file(out);
        // The file it replaces keeps its mode.
        if (fd >= 0) {
            (void)fchmod(fd, named.mode);
        }
        break;
    case Kind::nothing:
    case Kind::other: fd = make_new_file(out); break;
    }
    if (fd < 0) {
        out.error = last_error_number();
        return false;
    }
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        out.error = last_error_number();
        (void)close(fd);
        if (!out.temporary.empty()) {
            (void)unlink(out.temporary.c_str());
        }
        forget_temporary(out);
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
    const int fd = fileno(out.file);
    // Written whole before it is named. Like other tools that write files,
    // this one leaves flushing the file to the disk to the system.
    if (std::fflush(out.file) != 0 || std::ferror(out.file) != 0) {
        error = last_error_number();
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Named over a file that exists, ext4 first starts writing the new one
    // out, while it holds the folder; started here, for files written side by
    // side, that part is done side by side too. Only started, not waited
    // for: the file is still not forced to the disk.
    else if (replace && !out.in_place) {
        (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
    // An unnamed file is named through a descriptor of its own, held while
    // the stream is closed, so that a failure to close is known before the
    // file has a name.
    errno = 0;
    const int held = error == 0 && out.unnamed ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (error == 0 && out.unnamed && held < 0) {
        error = last_error_number();
    }
    errno = 0;
    if (std::fclose(out.file) != 0 && error == 0) {
        error = last_error_number();
    }
    out.file = nullptr;
    if (error == 0 && out.unnamed) {
        error = name_unnamed(out, held, replace);
    } else if (error == 0 && !out.in_place) {
        error = rename_into_place(out.temporary, out.target, replace);
    }
    if (held >= 0) {
        (void)close(held);
    }
    // A temporary name left is the failure's; on success it has become the
    // file's name.
    if (error != 0 && !out.temporary.empty()) {
        (void)unlink(out.temporary.c_str());
    }
    forget_temporary(out);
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
    forget_temporary(out);
}

void report_output_error(const OutputFile& out) {
    (void)std::fprintf(stderr, "%s: %s\n", out.path.c_str(), std::strerror(out.error));
}

void report_output_is_input(const std::string& path) {
    (void)std::fprintf(stderr, "%s: is the input file\n", path.c_str());
}

} // namespace bsq
