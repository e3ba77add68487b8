/*
 * Checks the header, then reads the parameter blocks and directory from where the input stands, so
 * the calls must keep file order; the input's error state tells failed reads from short files.
 */
#include "model/reading.h"

#include "input/input.h"

#include <cstdio>
#include <cstring>

namespace bsq {

int check_header(BsqHeader& header) {
    if (!input_seek(0)) {
        return 0;
    }
    if (input_read(&header, sizeof header) < sizeof header) {
        return 0;
    }
    return std::memcmp(header.magic, magic, sizeof magic) == 0 ? 1 : 0;
}

DumpResult report_read_error() {
    (void)std::fprintf(stderr, "%s: %s\n", input_name(), std::strerror(input_error()));
    return DumpResult::read_failed;
}

DumpResult report_not_bsq() {
    // A failed seek or read also makes check_header yield 0, so the error is looked at first.
    if (input_error() != 0) {
        return report_read_error();
    }
    (void)std::fprintf(stderr, "%s is not a KORG bsq file\n", input_name());
    return DumpResult::not_bsq;
}

bool read_fixed_regions(FixedRegions& regions) {
    while (regions.blocks < bseq_count &&
           input_read(&regions.params[regions.blocks], sizeof(BseqParams)) == sizeof(BseqParams)) {
        ++regions.blocks;
    }
    // A file cut short still yields true: 700 bytes give 3 whole blocks and no directory.
    regions.has_directory =
        regions.blocks == bseq_count &&
        input_read(&regions.directory, sizeof regions.directory) == sizeof regions.directory;
    return input_error() == 0;
}

DumpResult end_of_input() {
    return input_error() != 0 ? report_read_error() : DumpResult::listed;
}

} // namespace bsq
