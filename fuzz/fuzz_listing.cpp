// libFuzzer target of bsqlist: lists an input, held in memory, through the
// program's own code path, into an output that discards everything.
#include "driver/report.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > bsqfuzz::max_input_size) {
        return 0;
    }
    bsqfuzz::run_on(data, size,
                    [](bsq::Input& in, bsq::Output& out) { (void)bsq::dump_bsq_file(in, out); });
    return 0;
}
