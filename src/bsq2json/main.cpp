// bsq2json [-o PATH] FILE: writes the content of a BSQ file as one JSON
// document, to standard output or to PATH.
//
// Exit status: 0 after a document, 1 when the file cannot be opened, is not
// a BSQ file, cannot be read or positioned, PATH is the input file, or the
// document cannot be written; 2 after a usage error, which says what is
// wrong.
#include "cli/arguments.h"
#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/signals.h"
#include "document/document.h"
#include "model/input.h"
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
            "  --help      show this help and exit\n"
            "  --version   show the version and exit\n"};

} // namespace

int main(int argc, char** argv) {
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
    const bool to_stdout = out_path == "-";
    bsq::OutputFile out;
    out.through_dangling = true; // the document replaces what PATH names
    if (!to_stdout) {
        if (bsq::output_file_is(out_path, bsq::file_id(file))) {
            bsq::report_output_is_input(out_path);
            (void)std::fclose(file);
            return 1;
        }
        bsq::remove_temporary_on_signals();
        if (!bsq::output_file_create(out, out_path)) {
            bsq::report_output_error(out);
            (void)std::fclose(file);
            return 1;
        }
    }
    bsq::Input input;
    bsq::input_open(input, file, name);
    char document_buffer[bsq::output_buffer_size];
    bsq::Output document;
    bsq::output_open(document, document_buffer, to_stdout ? stdout : out.file);
    const bsq::ReadStatus result = bsq::write_bsq_json(input, document);
    (void)std::fclose(file);
    const int write_error = bsq::output_close(document);
    if (to_stdout) {
        if (write_error != 0) {
            return bsq::standard_output_error(write_error);
        }
        return result == bsq::ReadStatus::ok ? 0 : 1;
    }
    if (result != bsq::ReadStatus::ok) {
        bsq::output_file_discard(out);
        return 1;
    }
    if (write_error != 0) {
        out.error = write_error;
        bsq::report_output_error(out);
        bsq::output_file_discard(out);
        return 1;
    }
    if (!bsq::output_file_commit(out, true)) {
        bsq::report_output_error(out);
        return 1;
    }
    return 0;
}
