// Streams of one input file for threads that read it side by side: each
// has a position of its own, where the threads' positionings of one stream
// would get in each other's way.
#pragma once

#include <cstdio>

namespace bsq {

// Another read stream over the file that `opened` reads, with a position of
// its own, from the start. It reads through pread() on the same file
// descriptor, so `opened` must stay open while it is used; fclose ends it.
// On failure yields nullptr, with errno set.
std::FILE* open_shared_input(std::FILE* opened);

} // namespace bsq
