// bsqlist FILE: writes a listing of a BSQ file to standard output.
//
// Exit status: 0 after a listing (also one cut short by the end of the file),
// 1 when the file cannot be opened, is not a BSQ file, cannot be read or
// positioned, or the listing cannot be written; 2 without an argument.
#include "driver/report.h"
#include "input/input.h"
#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const char* name = argv[1];
    errno = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        // "NAME: REASON" for every name, the empty one too.
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(bsq::last_error_number()));
        return 1;
    }
    bsq::input_open(file, name);
    bsq::output_open(stdout);
    const bsq::DumpResult result = bsq::dump_bsq_file();
    (void)std::fclose(file); // only read: a failure to close it changes nothing
    const int write_error = bsq::output_close();
    if (write_error != 0) {
        (void)std::fprintf(stderr, "write error: %s\n", std::strerror(write_error));
        return 1;
    }
    return result == bsq::DumpResult::listed ? 0 : 1;
}
