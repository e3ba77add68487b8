// bsq2json [-o PATH] FILE: writes the content of a BSQ file as one JSON
// document, to standard output or to PATH.
//
// Exit status: 0 after a document, 1 when the file cannot be opened, is not
// a BSQ file, cannot be read or positioned, PATH is the input file, or the
// document cannot be written; 2 after a usage error, which says what is
// wrong.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "cli/program_output.h"
#include "document/document.h"
#include "io/input.h"
#include "ksy/ksy.h"
#include "output/output.h"

#include <cstdio>
#include <getopt.h>
#include <string>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsq2json",
    .usage = "usage: bsq2json [-o PATH] FILE\n",
    .help = "Writes the content of the BSQ file FILE as one JSON document.\n"
            "\n"
            "  -o PATH     write the document to PATH (- for standard output)\n"
            "  --ksy [--names FILE]  write the format's Kaitai Struct description instead\n"
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"};

} // namespace

int main(int argc, char** argv) {
    if (const int status = bsq::ksy_command(argc, argv); status >= 0) {
        return status;
    }
    bsq::CommandLine line{program, argc, argv};
    std::string out_path = "-";
    while (const int option = bsq::next_option(line, "o:")) {
        switch (option) {
        case 'o':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'o', "a file name", optarg);
            }
            out_path = optarg;
            break;
        default: return bsq::usage_error(program, "unknown option");
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status;
    }
    const char* name = bsq::only_operand(line);
    if (name == nullptr) {
        return line.exit_status;
    }
    std::FILE* file = bsq::open_input(name);
    if (file == nullptr) {
        return 1;
    }
    // Read for as long as the document is written.
    bsq::Input input;
    bsq::input_open(input, file, name);
    bsq::ProgramOutput document;
    if (!bsq::program_output_open(document, out_path, file)) {
        (void)std::fclose(file);
        return 1;
    }
    const bsq::ReadStatus result = bsq::write_bsq_json(input, document.out);
    (void)std::fclose(file); // only read: a failure to close it changes nothing
    return bsq::program_output_close(document, result == bsq::ReadStatus::ok);
}
