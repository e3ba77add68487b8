// bsq2json's run: the document of one FILE as it is, or of many FILEs one a
// line (JSON Lines), converted side by side and written in the order given.
#pragma once

#include "names_file/names_file.h"

#include <span>
#include <string>

namespace bsq {

// Writes the documents of `files` to `out_path` ("-" for standard output),
// with the pieces that `names` names (nullptr: none). One file's document
// is written as write_bsq_json() writes it; of more than one, each document
// goes on one line of its own, its line ends removed (they lie only between
// its members, never in a string), in the order of `files`. A file that
// cannot be opened or read is told on standard error and left out, the
// others are written. Yields the exit status: 0 when every document was
// written whole, else 1.
int run_bsq2json(std::span<char* const> files, const std::string& out_path, const NamesFile* names);

} // namespace bsq
