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

} // namespace bsq
