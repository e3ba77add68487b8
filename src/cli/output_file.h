// An output file written so that no run leaves a half-written one, and that
// replaces only what it may: a file unnamed or under a temporary name in the
// folder of the file it becomes, named only when complete; a device, FIFO or
// socket there already written where it is.
#pragma once

#include "cli/open_input.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace bsq {

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

// An output file being written. Several may be written at once, each on a
// thread of its own.
//
// What `path` names decides how: symbolic links are followed to the file
// they name, and the links stay. A device, FIFO or socket that is there is
// written in place (a FIFO, as the shell writes one, waits for its reader),
// and so is a link of /proc that names an open file (/dev/stdout); one that
// names a descriptor of this process is written through that descriptor.
// Anything else is written to a new file in the folder of the file named,
// unnamed (O_TMPFILE) where the file system allows it, else under a
// temporary name, PATH.partial-XXXXXX, and gets its name only when it is
// complete. A file it replaces keeps its mode in the new one.
struct OutputFile {
    std::string path;      // as named
    std::string target;    // the file it names, its links followed
    std::string temporary; // the temporary name while there is one
    std::FILE* file = nullptr;
    int error = 0;         // of the failure, once a call has yielded false
    int slot = -1;         // where the signal handler finds the temporary name (cli/signals.h)
    bool in_place = false; // written where it is, not replaced
    bool unnamed = false;  // made with O_TMPFILE: no name until it is complete
    // false: under a temporary name, as on a file system without O_TMPFILE.
    bool allow_unnamed = true;
};

// Whether writing `path` would take the place of something there: a file or a
// folder, not a device, FIFO or socket, which are written in place. Links are
// followed; a link that names nothing takes nothing's place.
bool output_file_takes_place(const std::string& path);

// Whether `path` names the file `input` (the same device and inode), its
// links followed.
bool output_file_is(const std::string& path, const FileId& input);

// Creates the file for `path`, or opens it to be written in place. On failure
// sets `out.error` and yields false.
bool output_file_create(OutputFile& out, const std::string& path);

// Writes `parts` to the file one after the other, in as few calls of the
// system as it takes. On failure sets `out.error` and yields false.
bool output_file_write(OutputFile& out, std::span<const std::span<const std::uint8_t>> parts);

// Flushes and closes the file and gives it its name: with `replace`, over a
// file of that name, in one step; without, only when there is none, however
// late it came (EEXIST, "File exists"). A file written in place is only
// closed. On any failure nothing of the file is left, `out.error` is set, and
// the result is false.
bool output_file_commit(OutputFile& out, bool replace);

// Closes the file; one not written in place is removed.
void output_file_discard(OutputFile& out);

// Writes "PATH: REASON" of a failed output file to standard error.
void report_output_error(const OutputFile& out);

// Writes "PATH: is the input file" to standard error.
void report_output_is_input(const std::string& path);

} // namespace bsq
