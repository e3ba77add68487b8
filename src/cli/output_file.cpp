#include "cli/output_file.h"

#include "cli/signals.h"
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bsq {

namespace {

constexpr std::size_t longest_name = 255; // of one name in a folder (NAME_MAX)
constexpr mode_t new_file_mode = 0666;    // less the process's mask, as the system applies it
constexpr char partial_marker[] = ".partial-";
constexpr std::size_t random_length = 6; // letters and digits after the marker
constexpr char random_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int most_descriptors = 1024; // looked through for one that a link of /proc names

// The folder of a path, with its slash; "." for none.
std::string folder_or_dot(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the system may not follow in resolving a path, for open_resolved().
enum class Bound {
    proc_links, // no link of /proc (a "magic" link, which names an open file)
    any_link,   // no link at all
};

// Opens `path` as the system resolves it within `bound`, O_PATH (not opened
// for reading or writing), `flags` besides. -1 with errno set: ELOOP for a
// link beyond the bound, ENOSYS where the system has no openat2 (EPERM where
// a filter of system calls does not let it through, as older container
// runtimes do).
int open_resolved(const char* path, int flags, Bound bound) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_MAGICLINKS)
    open_how how{};
    how.flags = static_cast<unsigned>(O_PATH | O_CLOEXEC | flags);
    how.resolve = bound == Bound::proc_links ? RESOLVE_NO_MAGICLINKS : RESOLVE_NO_SYMLINKS;
    return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
    (void)path;
    (void)flags;
    (void)bound;
    errno = ENOSYS;
    return -1;
#endif
}

// What a path names, as the system followed it.
enum class Kind {
    nothing,    // no file of that name: a new one is made
    file,       // a regular file, replaced
    dangling,   // a link that names nothing
    in_place,   // a device, FIFO or socket, written where it is
    proc,       // through a link of /proc, which names an open file: written in place
    descriptor, // through a link of /proc, a file open for writing here
    failed,     // refused: `error`
};

struct Place {
    Kind kind = Kind::nothing;
    int object = -1;     // what the path names, opened O_PATH (not nothing or dangling)
    int folder = -1;     // the folder of the file's name (nothing, dangling, file)
    std::string name;    // that name
    struct stat st {};   // the object's
    int descriptor = -1; // of this process, for Kind::descriptor
    int error = 0;
};

void close_place(Place& p) {
    for (int* fd : {&p.object, &p.folder}) {
        if (*fd >= 0) {
            (void)close(*fd);
            *fd = -1;
        }
    }
}

Place failed_place(Place& p, int error) {
    close_place(p);
    p.kind = Kind::failed;
    p.error = error;
    return p;
}

// A descriptor of this process, open for writing, of the file `st`; -1 for
// none.
int writing_descriptor(const struct stat& st, int besides) {
    for (int fd = 0; fd < most_descriptors; ++fd) {
        struct stat own {};
        if (fd != besides && fstat(fd, &own) == 0 && same_file(own, st)) {
            const int flags = fcntl(fd, F_GETFL);
            if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
                return fd;
            }
        }
    }
    return -1;
}

// The folder that holds the file `p.object` and its name there, as the
// system names it: first as `path` names it, where its last name is no link;
// else from the name of its descriptor in /proc. The name is checked to be
// that of the file.
bool hold_name(Place& p, const std::string& path) {
    errno = 0;
    p.folder = open(folder_or_dot(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    p.name = base_name(path);
    struct stat there {};
    if (p.folder >= 0 && !p.name.empty() &&
        fstatat(p.folder, p.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(there, p.st)) {
        return true;
    }
    if (p.folder >= 0) {
        (void)close(p.folder);
        p.folder = -1;
    }
    char self[32];
    (void)std::snprintf(self, sizeof self, "/proc/self/fd/%d", p.object);
    char text[PATH_MAX];
    errno = 0;
    const ssize_t length = readlink(self, text, sizeof text);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof text || text[0] != '/') {
        p.error = length < 0 ? last_error_number() : ENAMETOOLONG;
        return false;
    }
    const std::string at(text, static_cast<std::size_t>(length));
    // The system's own name of the file holds no link: none is followed.
    p.folder = open_resolved(folder_or_dot(at).c_str(), O_DIRECTORY, Bound::any_link);
    if (p.folder < 0 && (errno == ENOSYS || errno == EPERM)) {
        p.folder = open(folder_or_dot(at).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    p.name = base_name(at);
    if (p.folder >= 0 && fstatat(p.folder, p.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(there, p.st)) {
        return true;
    }
    // Moved or removed meanwhile.
    p.error = p.folder < 0 ? last_error_number() : EAGAIN;
    return false;
}

// Resolves `path` as the system follows it, with the system's checks of
// every link: what it names, and for a file to be made or replaced, its
// folder and name there.
Place locate(const std::string& path) {
    Place p;
    if (path.empty()) {
        return failed_place(p, ENOENT);
    }
    bool through_proc = false;
    errno = 0;
    p.object = open_resolved(path.c_str(), 0, Bound::proc_links);
    if (p.object < 0 && (errno == ELOOP || errno == ENOSYS || errno == EPERM)) {
        // A link of /proc, or a loop of links; or no openat2, where the
        // links of /proc are not told apart (a path refused, the system
        // refuses again).
        through_proc = errno == ELOOP;
        p.object = open(path.c_str(), O_PATH | O_CLOEXEC);
    }
    if (p.object < 0) {
        const int error = last_error_number();
        if (error != ENOENT) {
            return failed_place(p, error);
        }
        // Nothing at the end of the path: its folder, as the system follows
        // it, and what stands under its last name there.
        errno = 0;
        p.folder = open(folder_or_dot(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (p.folder < 0) {
            return failed_place(p, last_error_number());
        }
        p.name = base_name(path);
        struct stat there {};
        errno = 0;
        if (fstatat(p.folder, p.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISLNK(there.st_mode)) {
                return failed_place(p, EEXIST); // made meanwhile
            }
            p.kind = Kind::dangling;
        } else if (errno != ENOENT) {
            return failed_place(p, last_error_number());
        }
        return p;
    }
    if (fstat(p.object, &p.st) != 0) {
        return failed_place(p, last_error_number());
    }
    if (S_ISDIR(p.st.st_mode)) {
        return failed_place(p, EISDIR);
    }
    if (through_proc) {
        p.descriptor = writing_descriptor(p.st, p.object);
        p.kind = p.descriptor >= 0 ? Kind::descriptor : Kind::proc;
        return p;
    }
    if (!S_ISREG(p.st.st_mode)) {
        p.kind = Kind::in_place;
        return p;
    }
    p.kind = Kind::file;
    if (!hold_name(p, path)) {
        return failed_place(p, p.error);
    }
    return p;
}

// The start of the temporary names of the file `name`, its name first, so
// that one left behind tells what it was: NAME.partial-.
std::string temporary_stem(const std::string& name) {
    std::string stem = name.substr(
        0, std::min(name.size(), longest_name - (sizeof partial_marker - 1) - random_length));
    return stem + partial_marker;
}

// A temporary name for the file `name`: NAME.partial-XXXXXX.
std::string temporary_name(const std::string& name, int attempt) {
    unsigned char bytes[random_length] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        std::memset(bytes, 0, sizeof bytes); // the attempt alone
    }
    // The attempt counted in, so that names tried one after the other differ
    // even without the system's randomness.
    bytes[0] = static_cast<unsigned char>(bytes[0] + attempt);
    std::string temporary = temporary_stem(name);
    for (const unsigned char byte : bytes) {
        temporary += random_letters[byte % (sizeof random_letters - 1)];
    }
    return temporary;
}

// Whether `entry` has the form of a temporary name: STEM.partial-XXXXXX.
bool is_temporary_name(const std::string& entry) {
    constexpr std::size_t tail = sizeof partial_marker - 1 + random_length;
    return entry.size() > tail &&
           entry.compare(entry.size() - tail, sizeof partial_marker - 1, partial_marker) == 0 &&
           entry.find_first_not_of(random_letters, entry.size() - random_length) ==
               std::string::npos;
}

// The temporary names in the folder open as `folder`.
std::vector<std::string> temporary_names_in(int folder) {
    std::vector<std::string> names;
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0) {
            (void)close(fd);
        }
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        if (is_temporary_name(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    (void)closedir(listing);
    return names;
}

// Removes the temporary file `entry` of `folder` if it was left: a file of
// this user's that no run holds locked. A run holds its temporary file
// locked from before it has the name until the name is gone.
void remove_if_left(int folder, const std::string& entry) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(folder, entry.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) {
        fd = openat(folder, entry.c_str(), O_WRONLY | flags);
    }
    if (fd < 0) {
        return;
    }
    struct stat st {};
    struct stat there {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, entry.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, there)) {
        (void)unlinkat(folder, entry.c_str(), 0);
    }
    (void)close(fd);
}

// Removes the temporary files of `name` in `folder` that killed runs left;
// the folder is read once for all the files of `left`.
void remove_left_temporaries(int folder, const std::string& name, LeftTemporaries* left) {
    const std::string stem = temporary_stem(name);
    const auto of_name = [&](const std::string& entry) {
        return entry.size() == stem.size() + random_length &&
               entry.compare(0, stem.size(), stem) == 0;
    };
    std::vector<std::string> names;
    if (left == nullptr) {
        names = temporary_names_in(folder);
        std::erase_if(names, [&](const std::string& entry) { return !of_name(entry); });
    } else {
        struct stat st {};
        if (fstat(folder, &st) != 0) {
            return;
        }
        const std::lock_guard<std::mutex> hold(left->lock);
        auto known = std::find_if(left->folders.begin(), left->folders.end(),
                                  [&](const LeftTemporaries::Folder& f) {
                                      return f.device == st.st_dev && f.inode == st.st_ino;
                                  });
        if (known == left->folders.end()) {
            left->folders.push_back({st.st_dev, st.st_ino, temporary_names_in(folder)});
            known = left->folders.end() - 1;
        }
        std::vector<std::string>& found = known->names;
        const auto mine = std::stable_partition(found.begin(), found.end(),
                                                [&](const std::string& e) { return !of_name(e); });
        names.assign(mine, found.end());
        found.erase(mine, found.end());
    }
    for (const std::string& entry : names) {
        remove_if_left(folder, entry);
    }
}

// Makes a file under a temporary name in the output's folder through `make`,
// which is given the name and yields a descriptor, or -1 with errno set; a
// name taken is tried again with another. The file is locked before the
// name may be taken for a left one; the name is in force for the signal
// handler from before it is made.
int make_named(OutputFile& out, const std::function<int(const std::string&)>& make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporary_name(out.name, attempt);
        const int made = make_temporary(
            out.folder, name, [&] { return make(name); }, out.slot);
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

// Makes a new named file, locked, for the output; -1 with errno set.
int make_locked_file(OutputFile& out) {
    return make_named(out, [&out](const std::string& name) {
        const int fd = openat(out.folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, new_file_mode);
        if (fd < 0) {
            return -1;
        }
        // A run that removed it as left between its making and its lock
        // holds the lock meanwhile, or leaves the name gone (or another's):
        // then another name. Where the file system has no locks, no run
        // removes a temporary file, and it is taken unlocked.
        struct stat st {};
        struct stat there {};
        if ((flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) && fstat(fd, &st) == 0 &&
            fstatat(out.folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(st, there)) {
            return fd;
        }
        (void)close(fd);
        errno = EEXIST;
        return -1;
    });
}

// Makes the new file, unnamed where the file system allows it, locked.
int make_new_file(OutputFile& out) {
    if (out.allow_unnamed) {
        const int fd = openat(out.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, new_file_mode);
        // Where O_TMPFILE is not known or not carried out, a named temporary.
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            out.unnamed = fd >= 0;
            if (fd >= 0) {
                (void)flock(fd, LOCK_EX | LOCK_NB); // no other run sees it before it has a name
            }
            return fd;
        }
    }
    return make_locked_file(out);
}

// Opens again what `path` names, to be written where it is (`flags`
// besides); it must be the file `st` that was looked at.
int reopen_in_place(const std::string& path, const struct stat& st, int flags) {
    errno = 0;
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    struct stat now {};
    if (fd >= 0 && (fstat(fd, &now) != 0 || !same_file(now, st))) {
        // Something else has taken the place of what was looked at: not
        // written over.
        (void)close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// Gives the file of name `from` the name `to` in the output's folder;
// yields 0, and `from` is gone, or the error.
int rename_into_place(const OutputFile& out, bool replace) {
    const char* from = out.temporary.c_str();
    const char* to = out.name.c_str();
    errno = 0;
    if (replace) {
        // The file replaced is held (out.replaced) until it has lost its
        // name. The system frees a replaced file when its last holder lets
        // go, and ext4 holds the folder through a rename meanwhile: let go of
        // after, files written side by side do not wait for each other's old
        // ones to be freed.
        return renameat(out.folder, from, out.folder, to) == 0 ? 0 : last_error_number();
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(out.folder, from, out.folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return last_error_number();
    }
#endif
    // Where rename cannot be told not to replace (NFS): a second name, which
    // link() gives only if it is free, then the first taken away.
    errno = 0;
    if (linkat(out.folder, from, out.folder, to, 0) != 0) {
        return last_error_number();
    }
    (void)unlinkat(out.folder, from, 0);
    return 0;
}

// Gives the unnamed file open as `fd` the name `to` in `folder`, only if it
// is free.
int link_unnamed(int fd, int folder, const std::string& to) {
    char self[32];
    (void)std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    errno = 0;
    if (linkat(AT_FDCWD, self, folder, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int error = last_error_number();
    // Without /proc, by the descriptor itself (which the system allows only
    // some processes).
    errno = 0;
    if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) {
        return linkat(fd, "", folder, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : last_error_number();
    }
    return error;
}

// Names the unnamed file open as `fd`: its own name when that is free; with
// `replace`, else a temporary name first, then renamed over the file there.
// A file that stood there when the output was made (out.replaced) is taken
// to be there still: its name is not tried first, which would fail, so that
// the folder is changed twice for the file, not three times (a name that
// has gone meanwhile is given by the rename all the same).
int name_unnamed(OutputFile& out, int fd, bool replace) {
    if (!replace || out.replaced < 0) {
        const int error = link_unnamed(fd, out.folder, out.name);
        if (error != EEXIST || !replace) {
            return error;
        }
    }
    if (make_named(out, [fd, &out](const std::string& name) {
            errno = link_unnamed(fd, out.folder, name);
            return errno == 0 ? 0 : -1;
        }) < 0) {
        return last_error_number();
    }
    return rename_into_place(out, true);
}

void forget_temporary(OutputFile& out) {
    release_temporary(out.slot);
    out.slot = -1;
    out.temporary.clear();
}

// Removes the empty file that the system made through a link that named
// nothing, if it is still there, empty.
void remove_made_empty(OutputFile& out) {
    struct stat st {};
    if (out.made_empty && out.replaced >= 0 && fstat(out.replaced, &st) == 0 && st.st_size == 0) {
        struct stat there {};
        if (fstatat(out.folder, out.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(st, there)) {
            (void)unlinkat(out.folder, out.name.c_str(), 0);
        }
    }
    out.made_empty = false;
}

// Lets go of the folder and the file replaced, once nothing is named.
void let_go(OutputFile& out) {
    forget_temporary(out);
    for (int* fd : {&out.replaced, &out.folder}) {
        if (*fd >= 0) {
            (void)close(*fd);
            *fd = -1;
        }
    }
}

// Makes the file that the link `p` names nothing through, as the shell's >
// makes it: the system follows the link, with its checks. Yields where it
// now is, as a file.
Place make_through_link(Place& p, const std::string& path) {
    errno = 0;
    const int made =
        openat(p.folder, p.name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, new_file_mode);
    if (made < 0) {
        return failed_place(p, last_error_number());
    }
    (void)close(made);
    close_place(p);
    return locate(path);
}

} // namespace

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int output_file_in_the_way(const std::string& path) {
    Place p = locate(path);
    int error = 0;
    switch (p.kind) {
    case Kind::failed: error = p.error; break;
    case Kind::file: error = EEXIST; break;
    case Kind::dangling: error = dangling_link; break;
    default: break;
    }
    close_place(p);
    return error;
}

int output_folder_error(const std::string& path) {
    errno = 0;
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return last_error_number();
    }
    // Files can be made in it: it can be written and searched (read-only
    // file systems included).
    const int error = faccessat(fd, "", W_OK | X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0 ||
                              errno == ENOSYS || errno == EINVAL
                          ? 0
                          : last_error_number();
    (void)close(fd);
    return error;
}

bool output_file_is(const std::string& path, const FileId& input) {
    return same_file(file_id(path.c_str()), input);
}

bool output_file_create(OutputFile& out, const std::string& path) {
    out.path = path;
    Place p = locate(path);
    if (p.kind == Kind::dangling && out.through_dangling) {
        out.made_empty = true;
        p = make_through_link(p, path);
        out.made_empty = p.kind == Kind::file;
    }
    out.in_place = p.kind == Kind::in_place || p.kind == Kind::proc || p.kind == Kind::descriptor;
    out.folder = p.folder;
    out.name = p.name;
    p.folder = -1;
    errno = 0;
    int fd = -1;
    int refused = 0; // the error of a path refused before any call
    switch (p.kind) {
    case Kind::failed: refused = p.error; break;
    case Kind::dangling: refused = dangling_link; break;
    case Kind::descriptor: fd = fcntl(p.descriptor, F_DUPFD_CLOEXEC, 0); break;
    case Kind::in_place: fd = reopen_in_place(path, p.st, 0); break;
    // A link of /proc may name a file, written from its start.
    case Kind::proc: fd = reopen_in_place(path, p.st, S_ISREG(p.st.st_mode) ? O_TRUNC : 0); break;
    case Kind::file:
        // Replaced only where the shell's > could write it.
        if (faccessat(p.object, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) != 0 && errno != ENOSYS &&
            errno != EINVAL) {
            break;
        }
        remove_left_temporaries(out.folder, out.name, out.left);
        fd = make_new_file(out);
        // The file it replaces keeps its mode.
        if (fd >= 0) {
            (void)fchmod(fd, p.st.st_mode & 07777);
        }
        break;
    case Kind::nothing:
        remove_left_temporaries(out.folder, out.name, out.left);
        fd = make_new_file(out);
        break;
    }
    const int error = fd >= 0 ? 0 : refused != 0 ? refused : last_error_number();
    if (p.kind == Kind::file) {
        out.replaced = p.object; // held until it is replaced
        p.object = -1;
    }
    close_place(p);
    if (fd < 0) {
        out.error = error;
        remove_made_empty(out);
        let_go(out);
        return false;
    }
    out.file = fdopen(fd, "wb");
    if (out.file == nullptr) {
        out.error = last_error_number();
        (void)close(fd);
        if (!out.temporary.empty()) {
            (void)unlinkat(out.folder, out.temporary.c_str(), 0);
        }
        remove_made_empty(out);
        let_go(out);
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
    // The new file is named through a descriptor of its own, held while the
    // stream is closed, so that a failure to close is known before the file
    // has a name, and its lock is held until its temporary name is gone.
    errno = 0;
    const int held = error == 0 && !out.in_place ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (error == 0 && !out.in_place && held < 0) {
        error = last_error_number();
    }
    errno = 0;
    if (std::fclose(out.file) != 0 && error == 0) {
        error = last_error_number();
    }
    out.file = nullptr;
    if (error == 0 && !out.in_place) {
        if (out.turns != nullptr) {
            out.turns->free.acquire();
        }
        error = out.unnamed ? name_unnamed(out, held, replace) : rename_into_place(out, replace);
        if (out.turns != nullptr) {
            out.turns->free.release();
        }
    }
    // A temporary name left is the failure's; on success it has become the
    // file's name.
    if (error != 0 && !out.temporary.empty()) {
        (void)unlinkat(out.folder, out.temporary.c_str(), 0);
    }
    if (held >= 0) {
        (void)close(held);
    }
    if (error != 0) {
        remove_made_empty(out);
    }
    let_go(out);
    out.error = error;
    return error == 0;
}

void output_file_discard(OutputFile& out) {
    if (out.file != nullptr) {
        (void)std::fclose(out.file);
        out.file = nullptr;
    }
    if (!out.temporary.empty()) {
        (void)unlinkat(out.folder, out.temporary.c_str(), 0);
    }
    remove_made_empty(out);
    let_go(out);
}

const char* output_error_text(int error) {
    return error == dangling_link ? "not writing through dangling link" : std::strerror(error);
}

void report_output_error(const OutputFile& out) {
    (void)std::fprintf(stderr, "%s: %s\n", out.path.c_str(), output_error_text(out.error));
}

void report_output_is_input(const std::string& path) {
    (void)std::fprintf(stderr, "%s: is the input file\n", path.c_str());
}

} // namespace bsq
