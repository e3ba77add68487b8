// bsqlist FILE: writes a listing of a BSQ file to standard output.
//
// Exit status: 0 after a listing (also one cut short by the end of the file),
// 1 when the file cannot be opened, is not a BSQ file, cannot be read or
// positioned, or the listing cannot be written; 2 without an argument.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "driver/report.h"
#include "io/input.h"
#include "output/output.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const char* name = argv[1];
    std::FILE* file = bsq::open_input(name);
    if (file == nullptr) {
        return 1;
    }
    // The file being read and the listing being written, for the whole run.
    bsq::Input input;
    bsq::input_open(input, file, name);
    char listing_buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, listing_buffer, stdout);
    const bsq::ReadStatus result = bsq::dump_bsq_file(input, out);
    (void)std::fclose(file); // only read: a failure to close it changes nothing
    const int write_error = bsq::output_close(out);
    if (write_error != 0) {
        return bsq::standard_output_error(write_error);
    }
    return result == bsq::ReadStatus::ok ? 0 : 1;
}
