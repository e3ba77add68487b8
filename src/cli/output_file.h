// An output file written so that no run leaves a half-written one: under a
// temporary name in its folder, named only when complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace bsq {

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

// An output file being written under a temporary name in its folder; it gets
// its own name only when complete. Several may be written at once, each on
// a thread of its own.
struct OutputFile {
    std::string path;
    std::string temporary;
    std::FILE* file = nullptr;
    int error = 0; // of the failure, once a call has yielded false
    int slot = -1; // where the signal handler finds the temporary name (cli/signals.h)
};

// Creates the temporary file for `path`. On failure sets `out.error` and
// yields false.
bool output_file_create(OutputFile& out, const std::string& path);

// Writes `parts` to the file one after the other, in as few calls of the
// system as it takes. On failure sets `out.error` and yields false.
bool output_file_write(OutputFile& out, std::span<const std::span<const std::uint8_t>> parts);

// Flushes and closes the file and gives it its name: with `replace`, over a
// file of that name; without, only when there is none (EEXIST, "File
// exists"). On any failure the temporary file is removed, `out.error` is
// set, and the result is false.
bool output_file_commit(OutputFile& out, bool replace);

// Closes and removes the temporary file.
void output_file_discard(OutputFile& out);

// Writes "PATH: REASON" of a failed output file to standard error.
void report_output_error(const OutputFile& out);

} // namespace bsq
