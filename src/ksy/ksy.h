// The Kaitai Struct description of the format (docs/bsq.ksy), written from
// the field tables (fields/fields.h), the bits that no field reads
// (fields/ownership.h) and the value names (names/names.h), with the pieces
// of a names file in place of the bytes and bits they name.
#pragma once

#include "names_file/names_file.h"

#include <string>

namespace bsq {

// The description; with `names`, each named piece a field of its record in
// place of the bytes not interpreted that it covers, or an instance of the
// bits of a byte, its values' names an enum.
std::string ksy_text(const NamesFile* names);

// bsq2json's --ksy: when `argv` holds "--ksy", reads the rest of the command
// line (--names FILE) and writes the description to standard output; yields
// the exit status (0, 1 after a failure of writing, 2 after a usage error or
// a names file refused, "NAMES:LINE: REASON"). -1 without "--ksy".
int ksy_command(int argc, char** argv);

} // namespace bsq
