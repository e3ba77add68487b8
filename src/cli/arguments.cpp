#include "cli/arguments.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace bsq {

namespace {

// What getopt_long yields for the long options: past every option letter.
constexpr int help_option = 0x100;
constexpr int version_option = 0x101;

constexpr option long_options[] = {{"help", no_argument, nullptr, help_option},
                                   {"version", no_argument, nullptr, version_option},
                                   {nullptr, 0, nullptr, 0}};

} // namespace

int next_option(CommandLine& line, const char* options) {
    opterr = 0; // a bad option is a usage error, told here
    const int found = getopt_long(line.argc, line.argv, options, long_options, nullptr);
    switch (found) {
    case -1: return 0;
    case help_option:
        line.exit_status =
            std::fputs(line.program.usage, stdout) < 0 || std::fputs(line.program.help, stdout) < 0
                ? 1
                : 0;
        return 0;
    case version_option:
        line.exit_status = std::printf("%s %s\n", line.program.name, BSQLIST_VERSION) < 0 ? 1 : 0;
        return 0;
    case '?':
    case ':': line.exit_status = usage_error(line.program); return 0;
    default: return found;
    }
}

int operand_count(const CommandLine& line) {
    return line.argc - optind;
}

const char* operand(const CommandLine& line, int index) {
    return line.argv[optind + index];
}

int usage_error(const ProgramTexts& program) {
    (void)std::fputs(program.usage, stderr);
    return 2;
}

int standard_output_error(int error) {
    (void)std::fprintf(stderr, "write error: %s\n", std::strerror(error));
    return 1;
}

} // namespace bsq
