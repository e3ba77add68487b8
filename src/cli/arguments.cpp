#include "cli/arguments.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace bsq {

namespace {

// What getopt_long yields for the long options: past every option letter.
constexpr int help_option = 0x100;
constexpr int version_option = 0x101;

// The most long options of a program's own.
constexpr std::size_t most_own_options = 4;

} // namespace

int next_option(CommandLine& line, const char* options) {
    option long_options[most_own_options + 3] = {{"help", no_argument, nullptr, help_option},
                                                 {"version", no_argument, nullptr, version_option}};
    std::size_t count = 2;
    for (const LongOption& own :
         line.long_options.first(std::min(line.long_options.size(), most_own_options))) {
        long_options[count++] = {own.name, no_argument, nullptr, own.value};
    }
    long_options[count] = {nullptr, 0, nullptr, 0};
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
