// Writes the bundled example: make_examples DIR writes DIR/demo.bsq.
#include "demo_image.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_examples DIR\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/demo.bsq";
    if (!bsqb::write_file(path, bsqb::build(bsqb::demo_image()))) {
        // Comes straight after the failed write, because perror() reads errno, which later calls
        // may change. A wrong argument count returns 2 instead.
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
