/*
 * Opens and ends a program's single output, either standard output or a file. What is written goes
 * through `po.out`, and the close turns the caller's verdict and any write error into an exit
 * status.
 */
#include "cli/program_output.h"

#include "cli/arguments.h"
#include "cli/open_input.h"
#include "cli/signals.h"

namespace bsq {

bool program_output_open(ProgramOutput& po, const std::string& path, std::FILE* input) {
    po.to_stdout = path == "-";
    if (!po.to_stdout) {
        if (output_file_is(path, file_id(input))) {
            report_output_is_input(path);
            return false;
        }
        // Set before the file is created, so that a signal meets the handler from the start;
        // standard output has no temporary to remove.
        remove_temporary_on_signals();
        po.file.through_dangling = true; // the output replaces what PATH names, as > does
        if (!output_file_create(po.file, path)) {
            report_output_error(po.file);
            return false;
        }
    }
    output_open(po.out, po.buffer, po.to_stdout ? stdout : po.file.file);
    return true;
}

int program_output_close(ProgramOutput& po, bool complete) {
    // Ended before the file's fate is decided, since a late write error must keep it from being
    // committed.
    const int write_error = output_close(po.out);
    if (po.to_stdout) {
        if (write_error != 0) {
            return standard_output_error(write_error);
        }
        return complete ? 0 : 1;
    }
    if (!complete) {
        output_file_discard(po.file);
        return 1;
    }
    if (write_error != 0) {
        po.file.error = write_error;
        report_output_error(po.file);
        output_file_discard(po.file);
        return 1;
    }
    if (!output_file_commit(po.file, true)) {
        report_output_error(po.file);
        return 1;
    }
    return 0;
}

} // namespace bsq
