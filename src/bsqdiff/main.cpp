// bsqdiff [-q] [-U N] [--json] [--names NAMES] OLD NEW [NEWER...]: compares
// two BSQ files by their structure and writes a summary of their
// differences and the differences, as text like diff -u or as one JSON
// document; of more files, each with the one before it, a section each.
//
// Exit status, as diff(1): 0 when no file differs from the one before it, 1
// when one does, 2 when a file cannot be opened, read or positioned, is not
// a BSQ file, the names file is refused, the differences cannot be written,
// or the command line is wrong.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "diff/run.h"
#include "io/input.h"
#include "names_file/names_file.h"
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string_view>
#include <vector>

namespace {

constexpr bsq::ProgramTexts program = {
    .name = "bsqdiff",
    .usage = "usage: bsqdiff [-q] [-U N] [--json] [--names NAMES] OLD NEW [NEWER...]\n",
    .help = "Compares the BSQ files OLD and NEW by their structure: a summary first\n"
            "(sizes, BSEQs and tracks moved or copied, what changed in each BSEQ), then\n"
            "the header, each BSEQ's parameter block field by field, the tracks event\n"
            "by event, aligned, and the bytes in no region. Of more files, each with\n"
            "the one before it, a section each.\n"
            "\n"
            "  -q            the summary alone\n"
            "  -U N          N events of context around changed ones (default 3)\n"
            "  --json        write the differences as one JSON document\n"
            "  --names NAMES show the bytes and bits that NAMES names by their names\n"
            "  --help        show this help and exit\n"
            "  --version     show the version and exit\n"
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

// --names NAMES or --names=NAMES, taken out of the arguments before the
// options are read (the shared reader's long options take no argument):
// yields the arguments left, and the names file's path, or nullptr. A
// "--names" without its path leaves `missing` set.
std::vector<char*> take_names_option(int argc, char** argv, const char*& path, bool& missing) {
    std::vector<char*> left;
    constexpr std::string_view option = "--names";
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i == 0 || arg.substr(0, option.size()) != option) {
            left.push_back(argv[i]);
            if (arg == "--") {
                left.insert(left.end(), argv + i + 1, argv + argc);
                break;
            }
            continue;
        }
        if (arg == option) {
            missing = i + 1 == argc;
            path = missing ? nullptr : argv[++i];
        } else if (arg[option.size()] == '=') {
            path = argv[i] + option.size() + 1;
        } else {
            left.push_back(argv[i]); // --namesake: unknown
        }
    }
    left.push_back(nullptr);
    return left;
}

void close_input(std::FILE* file) {
    if (file != nullptr) {
        (void)std::fclose(file); // only read: a failure to close it changes nothing
    }
}

// One pair of the files: OLD and NEW opened, compared and their differences
// written; yields the pair's exit status.
int diff_pair(const char* old_name, const char* new_name, bsq::Output& out,
              const bsq::DiffOptions& options) {
    std::FILE* old_file = bsq::open_input(old_name);
    std::FILE* new_file = bsq::open_input(new_name);
    int status = 2;
    if (old_file != nullptr && new_file != nullptr) {
        bsq::Input old_input;
        bsq::Input new_input;
        bsq::input_open(old_input, old_file, old_name);
        bsq::input_open(new_input, new_file, new_name);
        status = bsq::diff_inputs(old_input, new_input, out, options);
    }
    close_input(old_file);
    close_input(new_file);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const char* names_path = nullptr;
    bool names_missing = false;
    std::vector<char*> args = take_names_option(argc, argv, names_path, names_missing);
    if (names_missing) {
        return bsq::usage_error(program, "--names wants an argument");
    }
    bsq::CommandLine line{program, static_cast<int>(args.size() - 1), args.data()};
    line.long_options = long_options;
    bsq::DiffOptions options;
    while (const int option = bsq::next_option(line, "qU:")) {
        switch (option) {
        case 'q': options.summary_only = true; break;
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
    if (line.argc - optind < 2) {
        return bsq::usage_error(program, "two files to compare, or more: OLD NEW [NEWER...]");
    }
    bsq::NamesFile names;
    if (names_path != nullptr) {
        if (!bsq::load_names_told(names_path, names)) {
            return 2;
        }
        options.names = &names;
    }
    char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, stdout);
    // Each file with the one before it: trouble with a pair (2) outweighs a
    // difference (1), and the pairs after it are still compared.
    int status = 0;
    for (int i = optind + 1; i < line.argc; ++i) {
        status = std::max(status, diff_pair(line.argv[i - 1], line.argv[i], out, options));
    }
    const int write_error = bsq::output_close(out);
    if (write_error != 0) {
        (void)bsq::standard_output_error(write_error);
        return 2;
    }
    return status;
}
