// libFuzzer target of bsqdiff: reads an input, held in memory, whole as the
// program does, compares it with itself, which must show no difference, and
// with the example both ways, and writes the differences as text and as
// JSON into an output that discards everything.
#include "demo_image.h"
#include "diff/comparison.h"
#include "diff/json_diff.h"
#include "diff/text_diff.h"
#include "fuzz_input.h"
#include "io/bsq_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The whole input as bsqdiff reads it; nullptr when it is not a BSQ file.
std::unique_ptr<bsq::BsqFile> whole_file(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<bsq::BsqFile> file;
    bsqfuzz::run_on(data, size, [&file](bsq::Input& in, bsq::Output&) {
        file = std::make_unique<bsq::BsqFile>();
        if (bsq::read_bsq_file(in, *file) != bsq::ReadStatus::ok) {
            file.reset();
        }
    });
    return file;
}

// The differences of two files, written as text and as JSON into an output
// that discards everything; yields whether there are any.
bool compare(const bsq::BsqFile& old_file, const bsq::BsqFile& new_file) {
    bsq::Comparison comparison;
    bsq::compare_files(old_file, new_file, nullptr, comparison);
    static char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, nullptr);
    const bsq::DiffFiles files{"old.bsq", old_file, "new.bsq", new_file};
    bsq::write_text_diff(out, files, comparison, 3, false);
    bsq::write_json_diff(out, files, comparison);
    (void)bsq::output_close(out);
    return bsq::files_differ(comparison);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > bsqfuzz::max_input_size) {
        return 0;
    }
    static const bsqb::Bytes demo = bsqb::build(bsqb::demo_image());
    static const std::unique_ptr<bsq::BsqFile> demo_file = whole_file(demo.data(), demo.size());
    if (const auto file = whole_file(data, size)) {
        if (compare(*file, *file)) {
            std::abort();
        }
        (void)compare(*file, *demo_file);
        (void)compare(*demo_file, *file);
    }
    return 0;
}
