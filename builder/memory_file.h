// A read stream over bytes in memory that positions like a regular file:
// any offset from 0 on may be set, and reads past the end find the end of
// the file. It can also be made to fail, to show how the listing meets a
// read error or a stream that cannot be positioned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace bsqb {

struct MemoryFileFaults {
    long fail_reads_at = -1; // reading the byte at this offset, or later, fails with EIO
    bool unseekable = false; // every positioning fails with ESPIPE, as on a pipe
};

// Over `size` bytes at `data`, which must outlive the stream; fclose ends it.
std::FILE* open_memory_file(const std::uint8_t* data, std::size_t size,
                            MemoryFileFaults faults = {});

// Over a copy of `bytes`, kept by the stream until fclose.
std::FILE* open_memory_copy(const std::vector<std::uint8_t>& bytes, MemoryFileFaults faults = {});

} // namespace bsqb
