// A read stream over bytes in memory that positions like a regular file:
// any offset from 0 on may be set, and reads past the end find the end of
// the file. The page reads the file it is given through one; the tests and
// the fuzzer read their images so, and the tests can also make it fail, to
// show how the listing meets a read error or a stream that cannot be
// positioned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace bsq {

struct MemoryFileFaults {
    long fail_reads_at = -1; // reading the byte at this offset, or later, fails with EIO
    bool unseekable = false; // every positioning fails with ESPIPE, as on a pipe
};

// Over `size` bytes at `data`, which must outlive the stream; fclose ends it.
std::FILE* open_memory_file(const std::uint8_t* data, std::size_t size,
                            MemoryFileFaults faults = {});

// Over a copy of `bytes`, kept by the stream until fclose.
std::FILE* open_memory_copy(const std::vector<std::uint8_t>& bytes, MemoryFileFaults faults = {});

} // namespace bsq
