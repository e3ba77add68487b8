// libFuzzer target of the page: opens an input as bsqview.html does, which
// lists it and reads it whole, then makes the roll of every BSEQ, which is
// "null" for a BSEQ that is not used and else one JSON object.
#include "fuzz_input.h"
#include "model/layout.h"
#include "page_api/bsqview.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// True when `roll` is "null" or has the shape of a roll: an object whose
// last member, the marks, closes its array and the object on the last line.
bool roll_is_whole(std::string_view roll) {
    return roll == "null" || (roll.starts_with('{') && roll.ends_with("]}\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > bsqfuzz::max_input_size) {
        return 0;
    }
    (void)bsqview_open(data, size, "fuzz.bsq");
    for (int bseq = 0; bseq < bsq::bseq_count; ++bseq) {
        if (!roll_is_whole(bsqview_bseq(bseq))) {
            std::abort();
        }
    }
    return 0;
}
