// The program map of bsq2mid -m MAP, read from its file.
#pragma once

#include "conversion/program_map.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace bsq {

// The most bytes a map's file may hold, far more than 272 names need, with
// their comments: a larger file, or one that is not a regular file (a FIFO,
// a device), is refused before it is read.
constexpr std::size_t map_size_most = std::size_t{4} * 1024 * 1024;

// Reads the map in the file `path` into `map`. When the file cannot be read
// ("MAP: REASON": also "not a regular file", "larger than a map may be
// (4 MiB)", "Cannot allocate memory") or some of its lines cannot
// ("MAP:LINE: REASON", each line), tells it on standard error and yields
// false.
bool load_program_map(const std::string& path, ProgramMap& map);

// Reads the text of the map `name` into `map`; tells each line that cannot
// be read on standard error ("NAME:LINE: REASON"), or a text larger than
// map_size_most, as load_program_map() tells a file, and then yields false.
bool read_map_text(std::string_view text, const std::string& name, ProgramMap& map);

} // namespace bsq
