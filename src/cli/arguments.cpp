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

// The rest of a usage error, after its line of what is wrong: the usage.
int usage_line(const ProgramTexts& program) {
    (void)std::fputs(program.usage, stderr);
    return 2;
}

// The usage error of an option that getopt_long refused: `found` is ':' for
// a missing argument.
int option_error(const CommandLine& line, int found) {
    const char* name = line.program.name;
    const auto own = std::find_if(line.long_options.begin(), line.long_options.end(),
                                  [](const LongOption& o) { return o.value == optopt; });
    if (found == ':' && own != line.long_options.end()) {
        (void)std::fprintf(stderr, "%s: --%s wants an argument\n", name, own->name);
    } else if (found == ':') {
        (void)std::fprintf(stderr, "%s: -%c wants an argument\n", name, optopt);
    } else if (optopt == help_option || optopt == version_option) {
        (void)std::fprintf(stderr, "%s: %s takes no argument\n", name,
                           optopt == help_option ? "--help" : "--version");
    } else if (own != line.long_options.end()) {
        (void)std::fprintf(stderr, "%s: --%s takes no argument\n", name, own->name);
    } else if (optopt != 0) {
        (void)std::fprintf(stderr, "%s: unknown option -%c\n", name, optopt);
    } else {
        // A long option: its word as given, which getopt_long has passed.
        (void)std::fprintf(stderr, "%s: unknown option %s\n", name, line.argv[optind - 1]);
    }
    return usage_line(line.program);
}

} // namespace

int next_option(CommandLine& line, const char* options) {
    option long_options[most_own_options + 3] = {{"help", no_argument, nullptr, help_option},
                                                 {"version", no_argument, nullptr, version_option}};
    std::size_t count = 2;
    for (const LongOption& own :
         line.long_options.first(std::min(line.long_options.size(), most_own_options))) {
        long_options[count++] = {own.name, own.argument ? required_argument : no_argument, nullptr,
                                 own.value};
    }
    long_options[count] = {nullptr, 0, nullptr, 0};
    opterr = 0; // a bad option is a usage error, told here
    // The leading ':' tells a missing argument apart from an unknown option.
    char shape[64];
    (void)std::snprintf(shape, sizeof shape, ":%s", options);
    const int found = getopt_long(line.argc, line.argv, shape, long_options, nullptr);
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
    case ':': line.exit_status = option_error(line, found); return 0;
    default: return found;
    }
}

const char* only_operand(CommandLine& line) {
    const int count = line.argc - optind;
    if (count == 1) {
        return line.argv[optind];
    }
    if (count == 0) {
        (void)std::fprintf(stderr, "%s: no FILE given\n", line.program.name);
    } else {
        (void)std::fprintf(stderr, "%s: one FILE at a time, not %d\n", line.program.name, count);
    }
    line.exit_status = usage_line(line.program);
    return nullptr;
}

int usage_error(const ProgramTexts& program, const char* what) {
    (void)std::fprintf(stderr, "%s: %s\n", program.name, what);
    return usage_line(program);
}

int bad_argument(const ProgramTexts& program, char option, const char* wanted, const char* value) {
    (void)std::fprintf(stderr, "%s: -%c wants %s, not '%s'\n", program.name, option, wanted, value);
    return usage_line(program);
}

int standard_output_error(int error) {
    (void)std::fprintf(stderr, "write error: %s\n", std::strerror(error));
    return 1;
}

} // namespace bsq
