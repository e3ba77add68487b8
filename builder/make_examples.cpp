// Writes the bundled examples: make_examples DIR writes DIR/demo.bsq, and
// the pair of saves DIR/set1.bsq and DIR/set1-tempo.bsq.
#include "demo_image.h"

#include <cstdio>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_examples DIR\n");
        return 2;
    }
    const std::pair<const char*, bsqb::Image> files[] = {
        {"demo.bsq", bsqb::demo_image()},
        {"set1.bsq", bsqb::set1_image()},
        {"set1-tempo.bsq", bsqb::set1_tempo_image()}};
    for (const auto& [name, image] : files) {
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!bsqb::write_file(path, bsqb::build(image))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
