// write_files DIR SIZE...: writes one file of each SIZE bytes, DIR/file-N.mid,
// as bsq2mid writes its files (side by side, each under a temporary name,
// then renamed over the one there), and nothing else: what writing bsq2mid's
// output costs alone.
#include "cli/output_file.h"
#include "cli/parallel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        (void)std::fputs("usage: write_files DIR SIZE...\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const std::size_t count = static_cast<std::size_t>(argc - 2);
    std::vector<bsq::OutputFile> outs(count);
    // One byte each, not std::vector<bool>, whose bits threads cannot set
    // side by side.
    std::vector<unsigned char> written(count);
    bsq::for_each_parallel(count, [&](std::size_t i) {
        const std::vector<std::uint8_t> bytes(std::strtoul(argv[i + 2], nullptr, 10), 0x90);
        const std::span<const std::uint8_t> parts[] = {bytes};
        if (bsq::output_file_create(outs[i], dir + "/file-" + std::to_string(i) + ".mid")) {
            if (bsq::output_file_write(outs[i], parts)) {
                written[i] = bsq::output_file_commit(outs[i], true) ? 1 : 0;
            } else {
                bsq::output_file_discard(outs[i]);
            }
        }
    });
    int status = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!written[i]) {
            bsq::report_output_error(outs[i]);
            status = 1;
        }
    }
    return status;
}
