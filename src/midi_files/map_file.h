// The program map of bsq2mid -m MAP, read from its file.
#pragma once

#include "conversion/program_map.h"

#include <string>
#include <string_view>

namespace bsq {

// Reads the map in the file `path` into `map`. When the file cannot be read
// ("MAP: REASON") or some of its lines cannot ("MAP:LINE: REASON", each
// line), tells it on standard error and yields false.
bool load_program_map(const std::string& path, ProgramMap& map);

// Reads the text of the map `name` into `map`; tells each line that cannot
// be read on standard error ("NAME:LINE: REASON") and then yields false.
bool read_map_text(std::string_view text, const std::string& name, ProgramMap& map);

} // namespace bsq
