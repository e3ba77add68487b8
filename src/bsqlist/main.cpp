// bsqlist FILE: writes a listing of a BSQ file to standard output.
//
// Exit status: 0 after a listing (also one cut short by the end of the file),
// 1 when the file cannot be opened, is not a BSQ file, cannot be read or
// positioned, or the listing cannot be written; 2 without an argument.
#include "cli/cli.h"
#include "driver/report.h"
#include "input/input.h"
#include "output/output.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const char* name = argv[1];
    std::FILE* file = bsq::open_input(name);
    if (file == nullptr) {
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
