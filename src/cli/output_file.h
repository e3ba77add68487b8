// An output file written so that no run leaves a half-written one, and that
// replaces only what it may: a file unnamed or under a temporary name in the
// folder of the file it becomes, named only when complete; a device, FIFO or
// socket there already written where it is.
#pragma once

#include "cli/open_input.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <semaphore>
#include <span>
#include <string>
#include <vector>

namespace bsq {

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

// The temporary files that runs ended by SIGKILL left in the folders that
// one run writes into, each folder read once for the run: shared by its
// output files, on any thread.
struct LeftTemporaries {
    struct Folder {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::vector<std::string> names; // NAME.partial-XXXXXX not yet looked at
    };
    std::mutex lock;
    std::vector<Folder> folders;
};

// The turns of a run's output files to be given their names, two at a
// time: giving or changing a name holds the folder in the system, and the
// threads that wait for it there spin while it is held (15 threads naming
// files into one folder spent a quarter of the run's processor time so);
// waiting for a turn here, they sleep.
struct NamingTurns {
    static constexpr std::ptrdiff_t at_once = 2;
    std::counting_semaphore<at_once> free{at_once};
};

// An output file being written. Several may be written at once, each on a
// thread of its own.
//
// The system resolves `path`, as it does for the shell's >, with every check
// of its own (a link that another user planted in a sticky folder is not
// followed where fs.protected_symlinks forbids it), and what it opened is
// what is written: a file's name in the folder that holds it, where its
// links led. The links stay. A device, FIFO or socket is written in place
// (a FIFO, as the shell writes one, waits for its reader), and so is a link
// of /proc that names an open file (/dev/stdout); one that names a file this
// process holds open for writing is written through that descriptor. A
// folder is refused (EISDIR). Anything else is written to a new file in the
// folder of the file named, unnamed (O_TMPFILE) where the file system allows
// it, and gets its name only when it is complete; where it cannot be
// unnamed, or a file is there to be replaced, it takes a temporary name
// first, NAME.partial-XXXXXX, held locked (flock) by the run for as long as
// the name stands. A file replaced keeps its mode, and must be writable, as
// for the shell. A link that names nothing has the system make the file it
// names (empty, as the shell's > makes it), which the new one then
// replaces. Before it makes its own, each output file removes the
// temporary files of its name that are unlocked and the run's user's: those
// of runs that were killed.
struct OutputFile {
    std::string path;      // as named
    std::string name;      // the file's name in `folder`, once the path is resolved
    std::string temporary; // its temporary name in `folder` while there is one
    std::FILE* file = nullptr;
    int error = 0;           // of the failure, once a call has yielded false
    int slot = -1;           // where the signal handler finds the temporary name (cli/signals.h)
    int folder = -1;         // the folder that holds the file's name, held open
    int replaced = -1;       // the file there to be replaced, held open (O_PATH)
    bool in_place = false;   // written where it is, not replaced
    bool unnamed = false;    // made with O_TMPFILE: no name until it is complete
    bool made_empty = false; // the system made it empty through a link that named nothing
    // false: under a temporary name, as on a file system without O_TMPFILE.
    bool allow_unnamed = true;
    // A link that names nothing is written through (files are replaced);
    // false: refused (`dangling_link`).
    bool through_dangling = false;
    // The run's shared record of the folders' left temporary files; none: the
    // folder is read for this file alone.
    LeftTemporaries* left = nullptr;
    // The run's turns to name its files; none: named at once.
    NamingTurns* turns = nullptr;
};

// `error` of a link that names nothing, which is not written through unless
// files are replaced: told "not writing through dangling link".
constexpr int dangling_link = -1;

// What stands in the way of writing `path` without replacing anything, as
// an error for report_output_error: 0 when nothing does (nothing there, or
// a device, FIFO or socket, written in place); EEXIST for a file, EISDIR
// for a folder, `dangling_link` for a link that names nothing, and the
// system's error when it refuses the path.
int output_file_in_the_way(const std::string& path);

// Whether `path` can be a folder of output files, one that this user can
// make files in: 0, or the system's error (ENOTDIR for a file, EACCES for a
// folder of another user's).
int output_folder_error(const std::string& path);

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

// The text of an output file's error: the system's, or for `dangling_link`
// "not writing through dangling link".
const char* output_error_text(int error);

// Writes "PATH: REASON" of a failed output file to standard error.
void report_output_error(const OutputFile& out);

// Writes "PATH: is the input file" to standard error.
void report_output_is_input(const std::string& path);

} // namespace bsq
