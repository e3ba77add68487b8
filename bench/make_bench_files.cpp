// make_bench_files DIR: writes DIR/full.bsq (about 1 MiB, every track ending
// with END TRACK), DIR/no_end.bsq (the same without any END TRACK),
// DIR/no_end_4mib.bsq (that file made 4 MiB long, see long_no_end_file()),
// DIR/tiny.bsq (16 bytes), and for bsqdiff DIR/changed.bsq (full.bsq with
// 100 events changed, inserted or removed, spread over the file) and
// DIR/other.bsq (as full.bsq, with other events).
#include "bench_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_bench_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bsqb::Bytes tiny = bsqb::build(bsqb::Image{});
    tiny.resize(16);
    const bool written =
        bsqb::write_file(dir + "/full.bsq", bsqb::build(bsqb::full_size_image(true))) &&
        bsqb::write_file(dir + "/no_end.bsq", bsqb::build(bsqb::full_size_image(false))) &&
        bsqb::write_file(dir + "/no_end_4mib.bsq", bsqb::long_no_end_file(4)) &&
        bsqb::write_file(dir + "/tiny.bsq", tiny) &&
        bsqb::write_file(dir + "/changed.bsq", bsqb::build(bsqb::with_scattered_changes(
                                                   bsqb::full_size_image(true), 100))) &&
        bsqb::write_file(dir + "/other.bsq", bsqb::build(bsqb::full_size_image(true, 54321)));
    if (!written) {
        std::perror(dir.c_str());
        return 1;
    }
    return 0;
}
