// libFuzzer target of bsq2mid: reads an input, held in memory, as the
// program does (its header and fixed regions, then each used BSEQ's tracks
// in a first pass and in its conversion, positioned anew for each track),
// and converts every used BSEQ to a Standard MIDI File in memory, which must
// parse, whose events must pass the checks of smf_check.h, and which must
// not sound a note that sounds already (smf_notes.h). The page's reading of
// a file held whole is the page's target's.
#include "conversion/conversion.h"
#include "fuzz_input.h"
#include "io/reading.h"
#include "smf/smf.h"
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
        bsq::BsqHeader header{};
        auto regions = std::make_unique<bsq::FixedRegions>();
        if (!bsq::check_header(in, header) || !bsq::read_fixed_regions(in, *regions) ||
            !regions->has_directory) {
            return;
        }
        for (std::int16_t bseq = 0; bseq < bsq::bseq_count; ++bseq) {
            if (bsq::bseq_is_unused(regions->directory, bseq)) {
                continue;
            }
            auto survey = std::make_unique<bsq::BseqSurvey>();
            if (!bsq::survey_bseq(in, *regions, bseq, *survey) ||
                bsq::chunk_past_limit(*survey) != bsq::no_slot) {
                continue;
            }
            bsq::Conversion c;
            if (!bsq::convert_bseq(in, *regions, bseq, *survey, c)) {
                continue;
            }
            const std::vector<std::uint8_t> smf = bsq::smf_file(bsq::ticks_per_quarter, c.tracks);
            if (!bsqfuzz::smf_parses(smf) || !bsqfuzz::smf_events_hold(smf) ||
                !bsqfuzz::smf_sounds_no_note_twice(smf)) {
                std::abort();
            }
        }
    });
    return 0;
}
