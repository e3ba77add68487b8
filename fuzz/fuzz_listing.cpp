// libFuzzer target: lists one whole input, held in memory, through the same
// code path as bsqlist, writes its JSON document as bsq2json does, each into
// an output that discards everything, and converts every used BSEQ to a
// Standard MIDI File in memory, which must parse and must not sound a note
// that sounds already (smf_notes.h); then opens it as the page does, and
// makes the roll of every BSEQ; then compares it as bsqdiff does with
// itself, which must show no difference, and with the example both ways,
// and writes the differences as text and as JSON.
#include "conversion/conversion.h"
#include "demo_image.h"
#include "diff/comparison.h"
#include "diff/json_diff.h"
#include "diff/text_diff.h"
#include "document/document.h"
#include "driver/report.h"
#include "midi/smf.h"
#include "model/bsq_file.h"
#include "model/input.h"
#include "model/memory_file.h"
#include "output/output.h"
#include "smf_notes.h"
#include "web/bsqview.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Runs `pass` on the input, with an output that discards everything.
template <typename Pass> void run_on(const std::uint8_t* data, std::size_t size, Pass pass) {
    std::FILE* stream = bsq::open_memory_file(data, size);
    if (stream == nullptr) {
        std::abort();
    }
    static bsq::Input input;
    static char buffer[bsq::output_buffer_size];
    bsq::input_open(input, stream, "fuzz.bsq");
    bsq::Output out;
    bsq::output_open(out, buffer, nullptr);
    pass(input, out);
    bsq::output_close(out);
    (void)std::fclose(stream);
}

// True when `smf` is a header chunk and whole track chunks, each a run of
// events with well-formed delta times that ends with its end of track.
bool smf_parses(const std::vector<std::uint8_t>& smf) {
    const auto u32 = [&smf](std::size_t at) {
        return static_cast<std::size_t>(smf[at]) << 24U |
               static_cast<std::size_t>(smf[at + 1]) << 16U |
               static_cast<std::size_t>(smf[at + 2]) << 8U | smf[at + 3];
    };
    if (smf.size() < 14 || u32(4) != 6) {
        return false;
    }
    const std::size_t tracks = static_cast<std::size_t>(smf[10]) << 8U | smf[11];
    std::size_t at = 14;
    for (std::size_t t = 0; t < tracks; ++t) {
        if (at + 8 > smf.size() || smf[at] != 'M' || smf[at + 1] != 'T' || smf[at + 2] != 'r') {
            return false;
        }
        const std::size_t end = at + 8 + u32(at + 4);
        if (end > smf.size()) {
            return false;
        }
        at += 8;
        bool ended = false;
        while (at < end && !ended) {
            while (at < end && (smf[at] & 0x80U) != 0) { // delta time
                ++at;
            }
            if (at + 2 > end) {
                return false;
            }
            const std::uint8_t status = smf[++at];
            ++at;
            if (status == 0xFF) {
                if (at + 2 > end) {
                    return false;
                }
                ended = smf[at] == 0x2F;
                at += 2 + smf[at + 1]; // the meta events written are short
            } else if (status >= 0x80) {
                at += (status & 0xF0U) == 0xC0U || (status & 0xF0U) == 0xD0U ? 1 : 2;
            } else {
                return false;
            }
        }
        if (!ended || at != end) {
            return false;
        }
    }
    return at == smf.size();
}

// The whole input as bsqdiff reads it; nullptr when it is not a BSQ file.
std::unique_ptr<bsq::BsqFile> whole_file(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<bsq::BsqFile> file;
    run_on(data, size, [&file](bsq::Input& in, bsq::Output&) {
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
    bsq::compare_files(old_file, new_file, comparison);
    static char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, nullptr);
    const bsq::DiffFiles files{"old.bsq", old_file, "new.bsq", new_file};
    bsq::write_text_diff(out, files, comparison, 3);
    bsq::write_json_diff(out, files, comparison);
    bsq::output_close(out);
    return !comparison.differences.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_on(data, size, [](bsq::Input& in, bsq::Output& out) { bsq::dump_bsq_file(in, out); });
    run_on(data, size, [](bsq::Input& in, bsq::Output& out) { bsq::write_bsq_json(in, out); });
    run_on(data, size, [](bsq::Input& in, bsq::Output&) {
        auto file = std::make_unique<bsq::BsqFile>();
        if (bsq::read_bsq_file(in, *file) != bsq::ReadStatus::ok || !file->has_directory) {
            return;
        }
        for (std::int16_t bseq = 0; bseq < bsq::bseq_count; ++bseq) {
            if (bsq::bseq_is_unused(file->directory, bseq)) {
                continue;
            }
            const bsq::Conversion c = bsq::convert_bseq(*file, bseq);
            const std::vector<std::uint8_t> smf = bsq::smf_file(bsq::ticks_per_quarter, c.tracks);
            if (!smf_parses(smf) || !bsqfuzz::smf_sounds_no_note_twice(smf)) {
                std::abort();
            }
        }
    });
    (void)bsqview_open(data, size, "fuzz.bsq");
    for (int bseq = 0; bseq < bsq::bseq_count; ++bseq) {
        const char* roll = bsqview_bseq(bseq);
        const std::size_t length = std::strlen(roll);
        if (std::strcmp(roll, "null") != 0 &&
            (roll[0] != '{' || length < 3 || std::strcmp(roll + length - 3, "]}\n") != 0)) {
            std::abort();
        }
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
