/*
 * Reads both inputs, compares them, passes the result to one of the two writers and turns it into
 * the exit status.
 */
#include "diff/run.h"

#include "diff/comparison.h"
#include "diff/json_diff.h"
#include "diff/text_diff.h"
#include "model/bsq_file.h"

#include <memory>

namespace bsq {

int diff_inputs(Input& old_in, Input& new_in, Output& out, const DiffOptions& options) {
    const auto old_file = std::make_unique<BsqFile>();
    const auto new_file = std::make_unique<BsqFile>();
    // Both reads finish before either result is tested, so a failure in the first file does not
    // keep the second from being read and reported.
    const bool old_read = read_bsq_file(old_in, *old_file) == ReadStatus::ok;
    const bool new_read = read_bsq_file(new_in, *new_file) == ReadStatus::ok;
    if (!old_read || !new_read) {
        return 2;
    }
    Comparison comparison;
    compare_files(*old_file, *new_file, comparison);
    const DiffFiles files{old_in.name, *old_file, new_in.name, *new_file};
    if (options.json) {
        write_json_diff(out, files, comparison);
    } else {
        write_text_diff(out, files, comparison, options.context);
    }
    return comparison.differences.empty() ? 0 : 1;
}

} // namespace bsq
