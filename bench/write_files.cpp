// write_files DIR SIZE...: writes one file of each SIZE bytes, DIR/file-N.mid,
// as bsq2mid writes its files (under a temporary name, then renamed over the
// one there), and nothing else: what writing bsq2mid's output costs alone.
#include "cli/cli.h"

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
    for (int i = 2; i < argc; ++i) {
        const std::vector<unsigned char> bytes(std::strtoul(argv[i], nullptr, 10), 0x90);
        bsq::OutputFile out;
        if (!bsq::output_file_create(out, dir + "/file-" + std::to_string(i - 2) + ".mid")) {
            return 1;
        }
        (void)std::fwrite(bytes.data(), 1, bytes.size(), out.file);
        if (!bsq::output_file_commit(out, true)) {
            return 1;
        }
    }
    return 0;
}
