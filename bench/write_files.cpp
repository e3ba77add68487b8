// write_files DIR SIZE...: writes one file of each SIZE bytes, DIR/file-N.mid,
// as bsq2mid writes its files (side by side, each under a temporary name,
// then renamed over the one there), and nothing else: what writing bsq2mid's
// output costs alone.
#include "cli/cli.h"
#include "cli/parallel.h"

#include <cstdio>
#include <cstdlib>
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
    std::vector<bool> ok(count);
    bsq::for_each_parallel(count, [&](std::size_t i) {
        const std::vector<unsigned char> bytes(std::strtoul(argv[i + 2], nullptr, 10), 0x90);
        if (bsq::output_file_create(outs[i], dir + "/file-" + std::to_string(i) + ".mid")) {
            (void)std::fwrite(bytes.data(), 1, bytes.size(), outs[i].file);
            ok[i] = bsq::output_file_commit(outs[i], true);
        }
    });
    int status = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ok[i]) {
            bsq::report_output_error(outs[i]);
            status = 1;
        }
    }
    return status;
}
