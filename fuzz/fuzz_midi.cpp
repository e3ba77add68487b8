// libFuzzer target of bsq2mid: reads an input, held in memory, whole as the
// program does, and converts every used BSEQ to a Standard MIDI File in
// memory, which must parse, whose events must pass the checks of
// smf_check.h, and which must not sound a note that sounds already
// (smf_notes.h).
#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "midi/smf.h"
#include "model/bsq_file.h"
#include "smf_check.h"
#include "smf_notes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > bsqfuzz::max_input_size) {
        return 0;
    }
    bsqfuzz::run_on(data, size, [](bsq::Input& in, bsq::Output&) {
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
            if (!bsqfuzz::smf_parses(smf) || !bsqfuzz::smf_events_hold(smf) ||
                !bsqfuzz::smf_sounds_no_note_twice(smf)) {
                std::abort();
            }
        }
    });
    return 0;
}
