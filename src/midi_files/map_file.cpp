/*
 * Loads a program map from a file, or from text already in memory, and reports problems on stderr.
 * load_program_map() reads the whole file first and then hands it to read_map_text(), so both ways
 * share the parsing and the error lines.
 */
#include "midi_files/map_file.h"

#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bsq {

namespace {

// The whole file `path` into `text`; the error number when it cannot be
// read, 0 when it can.
int read_whole(const std::string& path, std::string& text) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return last_error_number();
    }
    char block[4096];
    std::size_t got = 0;
    errno = 0;
    // A count of 0 means either the end of the file or an error; ferror() tells them apart below,
    // while the stream is still open.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        text.append(block, got);
    }
    const int error = std::ferror(file) != 0 ? last_error_number() : 0;
    (void)std::fclose(file);
    return error;
}

} // namespace

bool load_program_map(const std::string& path, ProgramMap& map) {
    std::string text;
    const int error = read_whole(path, text);
    if (error != 0) {
        (void)std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    return read_map_text(text, path, map);
}

bool read_map_text(std::string_view text, const std::string& name, ProgramMap& map) {
    // Each error found gets its own line, and a single one makes the result false.
    const std::vector<MapError> errors = read_program_map(text, map);
    for (const MapError& e : errors) {
        (void)std::fprintf(stderr, "%s:%u: %s\n", name.c_str(), e.line, e.reason.c_str());
    }
    return errors.empty();
}

} // namespace bsq
