// bsq2mid [-d DIR] [-b N] [-m MAP] [-a | -t LIST] [-f] [-v] FILE...: writes
// each used BSEQ of each BSQ file as a Standard MIDI File, STEM-N.mid in DIR,
// of the tracks that sound (all with -a, those of LIST with -t); or, with -b
// N -o FILE, BSEQ N of one BSQ file alone. bsq2mid --programs FILE... writes
// a program map that names every program the files use, mapping none.
//
// Exit status: 0 when every file was written; 1 when an input cannot be read
// or holds nothing to convert, a target exists, is an input file or is
// given by two inputs, or a file cannot be written; 2 after a usage error,
// which says what is wrong, or a map or a -d folder that cannot be used.
#include "cli/arguments.h"
#include "cli/output_file.h"
#include "midi_run/midi_run.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsq2mid",
    .usage = "usage: bsq2mid [-d DIR] [-b N] [-m MAP] [-a | -t LIST] [-f] [-v] FILE...\n"
             "       bsq2mid -b N -o FILE [-m MAP] [-a | -t LIST] [-f] [-v] FILE\n"
             "       bsq2mid --programs FILE...\n",
    .help = "Writes each used BSEQ of each BSQ file FILE as a Standard MIDI File, STEM-N.mid.\n"
            "\n"
            "  -d DIR      write the files into DIR (default: the current folder)\n"
            "  -b N        convert BSEQ N (0 to 9) only\n"
            "  -o FILE     with -b and one FILE: write it to FILE (- for standard output)\n"
            "  -m MAP      play the programs as the program map MAP names them\n"
            "  -a, --all-tracks\n"
            "              write every track, those the BSEQ silences too\n"
            "  -t, --tracks LIST\n"
            "              write the tracks of LIST (0 to 15, chords; comma-separated)\n"
            "  --programs  write a program map naming every program the FILEs use\n"
            "  -f          replace files that exist\n"
            "  -v          tell on standard error what each file holds\n"
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"};

// The usage error of options that do not go together, if any.
const char* options_at_odds(const bsq::MidiRequest& request) {
    if (!request.out_path.empty() && request.only < 0) {
        return request.out_path == "-" ? "-o - takes one BSEQ: choose it with -b"
                                       : "-o names the file of one BSEQ: choose it with -b";
    }
    if (!request.out_path.empty() && !request.dir.empty()) {
        return "-o and -d do not go together: -o names the file's folder too";
    }
    return nullptr;
}

constexpr int programs_option = 0x200;
constexpr bsq::LongOption long_options[] = {
    {"all-tracks", 'a'},
    {"tracks", 't', true},
    {"programs", programs_option},
};

} // namespace

int main(int argc, char** argv) {
    bsq::keep_conversion_memory();
    bsq::CommandLine line{program, argc, argv, -1, long_options};
    bsq::MidiRequest request;
    bool all_tracks = false;
    bool programs = false;
    while (const int option = bsq::next_option(line, "d:b:o:m:at:fv")) {
        switch (option) {
        case 'd':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'd', "a folder name", optarg);
            }
            request.dir = optarg;
            break;
        case 'b':
            if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '9') {
                return bsq::bad_argument(program, 'b', "a BSEQ number from 0 to 9", optarg);
            }
            request.only = optarg[0] - '0';
            break;
        case 'o':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'o', "a file name", optarg);
            }
            request.out_path = optarg;
            break;
        case 'm':
            if (*optarg == '\0') {
                return bsq::bad_argument(program, 'm', "a file name", optarg);
            }
            request.map_path = optarg;
            break;
        case 'a': all_tracks = true; break;
        case 't':
            request.tracks.named = true;
            if (!bsq::read_track_list(optarg, request.tracks.set)) {
                return bsq::bad_argument(program, 't', "a list of tracks 0 to 15 and chords",
                                         optarg);
            }
            break;
        case programs_option: programs = true; break;
        case 'f': request.replace = true; break;
        case 'v': request.verbose = true; break;
        default: return bsq::usage_error(program, "unknown option");
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status;
    }
    if (all_tracks && request.tracks.named) {
        return bsq::usage_error(program, "-a and -t do not go together: -a writes every track");
    }
    if (all_tracks) {
        request.tracks = bsq::all_tracks_choice;
    }
    const int files = line.argc - optind;
    if (programs) {
        if (argc - files != 2) {
            return bsq::usage_error(program, "--programs takes FILEs alone");
        }
        if (files < 1) {
            return bsq::usage_error(program, "no FILE given");
        }
        return bsq::write_program_skeleton({argv + optind, static_cast<std::size_t>(files)});
    }
    if (const char* wrong = options_at_odds(request)) {
        return bsq::usage_error(program, wrong);
    }
    if (files < 1) {
        return bsq::usage_error(program, "no FILE given");
    }
    if (!request.out_path.empty() && files != 1) {
        return bsq::usage_error(program, "-o names the file of one BSEQ: give one FILE");
    }
    // A folder that cannot take the files is told once, before any input is
    // read.
    if (const int error = request.dir.empty() ? 0 : bsq::output_folder_error(request.dir)) {
        (void)std::fprintf(stderr, "%s: %s\n", request.dir.c_str(), std::strerror(error));
        return 2;
    }
    return bsq::write_midi_files({argv + optind, static_cast<std::size_t>(files)}, request);
}
