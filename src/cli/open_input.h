// The input of a program: the file named on its command line.
#pragma once

#include <cstdint>
#include <cstdio>

namespace bsq {

// Opens the input for reading, as bytes. A FIFO without a writer does not
// hold the run: the input is opened without waiting, then read as any other
// (and refused, as a pipe is, where it cannot be positioned). On failure
// writes "NAME: REASON" to standard error and yields nullptr.
std::FILE* open_input(const char* name);

// Opens the input as open_input() does, without telling: on failure yields
// nullptr, with errno set.
std::FILE* open_input_untold(const char* name);

// A file as the system knows it, whatever its names.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;
};

// The file that `file` reads.
FileId file_id(std::FILE* file);

// The file that `path` names, its links followed; not known when nothing is
// there.
FileId file_id(const char* path);

// Whether `a` and `b` are known and the same file.
constexpr bool same_file(const FileId& a, const FileId& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// A file and what it held when it was looked at: its length and the time its
// bytes were last written. A file opened again is the one first read, as it
// was then, when its version is the same.
struct FileVersion {
    FileId id;
    std::uint64_t size = 0;
    std::int64_t written_seconds = 0;
    std::int64_t written_nanoseconds = 0;
};

// The version of the file that `file` reads; its id is not known when the
// system cannot tell.
FileVersion file_version(std::FILE* file);

// Whether `a` and `b` are known and the same file, as it was.
constexpr bool same_version(const FileVersion& a, const FileVersion& b) {
    return same_file(a.id, b.id) && a.size == b.size && a.written_seconds == b.written_seconds &&
           a.written_nanoseconds == b.written_nanoseconds;
}

} // namespace bsq
