// make_fuzz_corpus DIR: writes the fuzzer's seed inputs into DIR, all made by
// the builder: the bundled example, files cut short at the places where the
// listing stops, and a directory whose tracks start past the end of the file.
#include "bsq_builder.h"
#include "demo_image.h"

#include <cstdio>
#include <string>

namespace {

bsqb::Bytes cut(const bsqb::Bytes& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());

    bsqb::Bytes past_end = bsqb::build(bsqb::Image{});
    for (int k = 0; k < 171; ++k) { // every track far beyond the 2308 bytes
        bsqb::set_directory_word(past_end, k, static_cast<std::uint16_t>(0x8000 + 3 * k));
    }
    bsqb::set_directory_word(past_end, 0, 0x0100);

    bsqb::Bytes lower_magic = demo;
    lower_magic[0] = 'k';

    const struct {
        const char* name;
        bsqb::Bytes bytes;
    } seeds[] = {
        {"demo.bsq", demo},
        {"header-only.bsq", cut(demo, 16)},
        {"in-params.bsq", cut(demo, 16 + 195 * 4 + 100)},
        {"in-directory.bsq", cut(demo, 2000)},
        {"no-events.bsq", cut(demo, 2308)},
        {"cut-event.bsq", cut(demo, demo.size() - 6)},
        {"past-end.bsq", past_end},
        {"lower-magic.bsq", lower_magic},
    };
    for (const auto& seed : seeds) {
        const std::string path = dir + "/" + seed.name;
        if (!bsqb::write_file(path, seed.bytes)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
