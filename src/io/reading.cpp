/*
 * Reads a file from its start: check_header rewinds and tests the magic, and read_fixed_regions
 * goes on from the position it leaves. A short read just ends the step; in.error alone separates a
 * real failure from an early end of file.
 */
#include "io/reading.h"

#include <cstdio>
#include <cstring>

namespace bsq {

bool check_header(Input& in, BsqHeader& header) {
    if (!input_seek(in, 0)) {
        return false;
    }
    if (input_read(in, &header, sizeof header) < sizeof header) {
        return false;
    }
    return std::memcmp(header.magic, magic, sizeof magic) == 0;
}

ReadStatus report_read_error(const Input& in) {
    (void)std::fprintf(stderr, "%s: %s\n", in.name, std::strerror(in.error));
    return ReadStatus::read_failed;
}

ReadStatus report_not_bsq(const Input& in) {
    // A failed read also makes check_header false, so the error is told before the file is blamed.
    if (in.error != 0) {
        return report_read_error(in);
    }
    (void)std::fprintf(stderr, "%s is not a KORG bsq file\n", in.name);
    return ReadStatus::not_bsq;
}

bool read_fixed_regions(Input& in, FixedRegions& regions) {
    while (regions.blocks < bseq_count && input_read(in, &regions.params[regions.blocks],
                                                     sizeof(BseqParams)) == sizeof(BseqParams)) {
        ++regions.blocks;
    }
    regions.has_directory =
        regions.blocks == bseq_count &&
        input_read(in, &regions.directory, sizeof regions.directory) == sizeof regions.directory;
    return in.error == 0;
}

ReadStatus end_of_input(const Input& in) {
    return in.error != 0 ? report_read_error(in) : ReadStatus::ok;
}

} // namespace bsq
