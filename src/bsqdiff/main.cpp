// bsqdiff [-U N] [--json] OLD NEW: compares two BSQ files by their
// structure and writes their differences, as text like diff -u or as one
// JSON document.
//
// Exit status, as diff(1): 0 when the files do not differ, 1 when they do,
// 2 when either cannot be opened, read or positioned, is not a BSQ file, the
// differences cannot be written, or the command line is wrong.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "diff/run.h"
#include "io/input.h"
#include "output/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsqdiff",
    .usage = "usage: bsqdiff [-U N] [--json] OLD NEW\n",
    .help = "Compares the BSQ files OLD and NEW by their structure: the header, each\n"
            "BSEQ's parameter block field by field, the tracks event by event, aligned,\n"
            "and the bytes in no region.\n"
            "\n"
            "  -U N        N events of context around changed ones (default 3)\n"
            "  --json      write the differences as one JSON document\n"
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"
            "\n"
            "Exit status: 0 the same, 1 different, 2 trouble.\n"};

constexpr int json_option = 0x200;
constexpr bsq::LongOption long_options[] = {{"json", json_option}};

// The most events of context, far more than any track holds.
constexpr unsigned long most_context = 1UL << 30U;

// -U's argument: a decimal number of events.
bool read_context(const char* text, std::uint32_t& context) {
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || errno != 0 || value > most_context) {
        return false;
    }
    context = static_cast<std::uint32_t>(value);
    return true;
}

int close_inputs(std::FILE* old_file, std::FILE* new_file) {
    for (std::FILE* file : {old_file, new_file}) {
        if (file != nullptr) {
            (void)std::fclose(file); // only read: a failure to close it changes nothing
        }
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bsq::CommandLine line{program, argc, argv};
    line.long_options = long_options;
    bsq::DiffOptions options;
    while (const int option = bsq::next_option(line, "U:")) {
        switch (option) {
        case 'U':
            if (!read_context(optarg, options.context)) {
                char wanted[64];
                (void)std::snprintf(wanted, sizeof wanted,
                                    "a number of events of context from 0 to %lu", most_context);
                return bsq::bad_argument(program, 'U', wanted, optarg);
            }
            break;
        case json_option: options.json = true; break;
        default: return bsq::usage_error(program, "unknown option");
        }
    }
    if (line.exit_status >= 0) {
        return line.exit_status == 0 ? 0 : 2;
    }
    if (line.argc - optind != 2) {
        return bsq::usage_error(program, "two files to compare: OLD and NEW");
    }
    const char* old_name = line.argv[optind];
    const char* new_name = line.argv[optind + 1];
    std::FILE* old_file = bsq::open_input(old_name);
    std::FILE* new_file = bsq::open_input(new_name);
    if (old_file == nullptr || new_file == nullptr) {
        return close_inputs(old_file, new_file);
    }
    // The two files being read and the differences being written.
    bsq::Input old_input;
    bsq::Input new_input;
    bsq::input_open(old_input, old_file, old_name);
    bsq::input_open(new_input, new_file, new_name);
    char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, stdout);
    const int status = bsq::diff_inputs(old_input, new_input, out, options);
    (void)close_inputs(old_file, new_file);
    const int write_error = bsq::output_close(out);
    if (write_error != 0) {
        (void)bsq::standard_output_error(write_error);
        return 2;
    }
    return status;
}
