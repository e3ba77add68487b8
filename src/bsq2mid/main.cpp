// bsq2mid [-d DIR] [-b N] [-m MAP] [-f] [-v] FILE...: writes each used BSEQ of
// each BSQ file as a Standard MIDI File, STEM-N.mid in DIR; or, with -b N -o
// FILE, BSEQ N of one BSQ file alone.
//
// Exit status: 0 when every file was written; 1 when an input cannot be read
// or holds nothing to convert, a target exists or two inputs give one, or a
// file cannot be written; 2 after a usage error or a map that cannot be read.
#include "cli/arguments.h"
#include "midi_files/midi_files.h"

#include <cstddef>
#include <cstring>
#include <getopt.h>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsq2mid",
    .usage = "usage: bsq2mid [-d DIR] [-b N] [-m MAP] [-f] [-v] FILE...\n"
             "       bsq2mid -b N -o FILE [-m MAP] [-f] [-v] FILE\n",
    .help = "Writes each used BSEQ of each BSQ file FILE as a Standard MIDI File, STEM-N.mid.\n"
            "\n"
            "  -d DIR      write the files into DIR (default: the current folder)\n"
            "  -b N        convert BSEQ N (0 to 9) only\n"
            "  -o FILE     with -b and one FILE: write it to FILE (- for standard output)\n"
            "  -m MAP      play the programs as the program map MAP names them\n"
            "  -f          replace files that exist\n"
            "  -v          tell on standard error what each file holds\n"
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"};

} // namespace

int main(int argc, char** argv) {
    bsq::keep_conversion_memory();
    bsq::CommandLine line{program, argc, argv};
    bsq::MidiRequest request;
    while (const int option = bsq::next_option(line, "d:b:o:m:fv")) {
        switch (option) {
        case 'd': request.dir = optarg; break;
        case 'b':
            if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '9') {
                return bsq::usage_error(program);
            }
            request.only = optarg[0] - '0';
            break;
        case 'o': request.out_path = optarg; break;
        case 'm': request.map_path = optarg; break;
        case 'f': request.replace = true; break;
        case 'v': request.verbose = true; break;
        default: return bsq::usage_error(program);
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status;
    }
    const bool with_out_path = !request.out_path.empty();
    const int files = bsq::operand_count(line);
    if (files < 1 || (with_out_path && (files != 1 || request.only < 0)) ||
        (with_out_path && !request.dir.empty())) {
        return bsq::usage_error(program);
    }
    return bsq::write_midi_files({argv + optind, static_cast<std::size_t>(files)}, request);
}
