// The input of a program: the file named on its command line.
#pragma once

#include <cstdio>

namespace bsq {

// Opens the input for reading, as bytes. On failure writes "NAME: REASON" to
// standard error and yields nullptr.
std::FILE* open_input(const char* name);

} // namespace bsq
