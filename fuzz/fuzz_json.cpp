// libFuzzer target of bsq2json: writes the JSON document of an input, held
// in memory, as the program does, into an output that discards everything.
#include "document/document.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > bsqfuzz::max_input_size) {
        return 0;
    }
    bsqfuzz::run_on(data, size,
                    [](bsq::Input& in, bsq::Output& out) { (void)bsq::write_bsq_json(in, out); });
    return 0;
}
