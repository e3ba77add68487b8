// bsq2json [-o PATH] [--names NAMES] FILE...: writes the content of a BSQ
// file as one JSON document, to standard output or to PATH; of more than
// one file, one document a line (JSON Lines).
//
// Exit status: 0 after every document, 1 when a file cannot be opened, is
// not a BSQ file, cannot be read or positioned, PATH is an input file, or a
// document cannot be written; 2 after a usage error, which says what is
// wrong, and after a bad names file, each of whose bad lines is told.
#include "cli/arguments.h"
#include "json_run/json_run.h"
#include "ksy/ksy.h"
#include "names_file/names_file.h"

#include <cstdio>
#include <getopt.h>
#include <span>
#include <string>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsq2json",
    .usage = "usage: bsq2json [-o PATH] [--names NAMES] FILE...\n",
    .help = "Writes the content of the BSQ file FILE as one JSON document; of more than\n"
            "one FILE, one document a line (JSON Lines), in the order given.\n"
            "\n"
            "  -o PATH        write the documents to PATH (- for standard output)\n"
            "  --names NAMES  name bytes and bits that no field reads, as the names\n"
            "                 file NAMES says: each becomes a field of its record\n"
            "  --ksy [--names NAMES]  write the format's Kaitai Struct description instead\n"
            "  --help         show this help and exit\n"
            "  --version      show the version and exit\n"};

constexpr int names_option = 0x200;
constexpr bsq::LongOption long_options[] = {{"names", names_option, true}};

} // namespace

int main(int argc, char** argv) {
    if (const int status = bsq::ksy_command(argc, argv); status >= 0) {
        return status;
    }
    bsq::CommandLine line{program, argc, argv};
    line.long_options = long_options;
    std::string out_path = "-";
    const char* names_path = nullptr;
    while (const int option = bsq::next_option(line, "o:")) {
        switch (option) {
        case 'o':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'o', "a file name", optarg);
            }
            out_path = optarg;
            break;
        case names_option: names_path = optarg; break;
        default: return bsq::usage_error(program, "unknown option");
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status;
    }
    if (optind >= argc) {
        return bsq::usage_error(program, "no FILE given");
    }
    bsq::NamesFile names;
    if (names_path != nullptr && !bsq::load_names_told(names_path, names)) {
        return 2;
    }
    const std::span<char* const> files(argv + optind, static_cast<std::size_t>(argc - optind));
    return bsq::run_bsq2json(files, out_path, names_path != nullptr ? &names : nullptr);
}
