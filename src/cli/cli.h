// What the programs share on the command line: opening the input, and
// writing an output file so that no run leaves a half-written one.
#pragma once

#include <cstdio>
#include <string>

namespace bsq {

// Writes a one-line usage to standard error; yields the exit status of a
// usage error, 2.
int usage_error(const char* usage);

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

// Opens the input for reading, as bytes. On failure writes "NAME: REASON" to
// standard error and yields nullptr.
std::FILE* open_input(const char* name);

// An output file being written under a temporary name in its folder; it gets
// its own name only when complete.
struct OutputFile {
    std::string path;
    std::string temporary;
    std::FILE* file = nullptr;
};

// Creates the temporary file for `path`. On failure writes "PATH: REASON" to
// standard error and yields false.
bool output_file_create(OutputFile& out, const std::string& path);

// Flushes and closes the file and gives it its name: with `replace`, over a
// file of that name; without, only when there is none ("PATH: File
// exists"). On any failure the temporary file is removed, "PATH: REASON" is
// written to standard error, and the result is false.
bool output_file_commit(OutputFile& out, bool replace);

// Closes and removes the temporary file.
void output_file_discard(OutputFile& out);

// Removes the temporary file in force, should the run be ended by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE, before the signal ends it.
void remove_temporary_on_signals();

} // namespace bsq
