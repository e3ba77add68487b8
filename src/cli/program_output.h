// A program's one output: standard output, or a file written whole or not at
// all (cli/output_file.h), refused when it is the input file.
#pragma once

#include "cli/output_file.h"
#include "output/output.h"

#include <cstdio>
#include <string>

namespace bsq {

struct ProgramOutput {
    bool to_stdout = true;
    OutputFile file;
    Output out;
    char buffer[output_buffer_size];
};

// Opens `path` ("-" for standard output) for a program reading `input`:
// `po.out` writes into it. On failure says why on standard error ("PATH: is
// the input file", "PATH: REASON") and yields false.
bool program_output_open(ProgramOutput& po, const std::string& path, std::FILE* input);

// Ends the output: with `complete`, it is flushed and a file gets its name;
// without, a file is removed. The status the program exits with: 0 when it
// was complete and is written whole, else 1 (a failure of writing told on
// standard error).
int program_output_close(ProgramOutput& po, bool complete);

} // namespace bsq
