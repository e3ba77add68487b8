// What the programs share in reading their command line: the options
// --help and --version besides their own, the usage errors, and the end of a
// run whose standard output could not be written.
#pragma once

#include <span>

namespace bsq {

// What a program writes about its command line.
struct ProgramTexts {
    const char* name;  // as --version and the usage errors name it
    const char* usage; // the usage line, with its line end
    const char* help;  // what --help writes after the usage line
};

// A long option of a program's own, which next_option() yields as `value`,
// from 0x200 on (past every option letter and the shared long options); with
// `argument`, it takes one (in optarg), as --names FILE.
struct LongOption {
    const char* name;
    int value;
    bool argument = false;
};

// A command line being read, its options with getopt_long.
struct CommandLine {
    const ProgramTexts& program;
    int argc;
    char** argv;
    int exit_status = -1;                          // once the run ends with its options
    std::span<const LongOption> long_options = {}; // besides --help and --version
};

// The next of the program's own options, `options` in getopt's form, its
// argument in optarg; 0 after the last, and when the run ends with this one,
// which sets `line.exit_status`: after --help or --version, written to
// standard output (0, or 1 when it cannot be written), and after an unknown
// option or one without its argument, a usage error that names it.
int next_option(CommandLine& line, const char* options);

// The one operand after the options, the program's FILE; nullptr after a
// usage error that tells there is none or more than one (`line.exit_status`
// is then 2).
const char* only_operand(CommandLine& line);

// Writes "NAME: WHAT" and the usage line to standard error; yields the exit
// status of a usage error, 2.
int usage_error(const ProgramTexts& program, const char* what);

// The usage error of an option's argument: "NAME: -OPTION wants WANTED, not
// 'VALUE'", then the usage line; yields 2.
int bad_argument(const ProgramTexts& program, char option, const char* wanted, const char* value);

// Writes "write error: REASON" of a failed standard output to standard
// error; yields the exit status, 1.
int standard_output_error(int error);

} // namespace bsq
