// libFuzzer target: lists one whole input, held in memory, through the same
// code path as the program, into an output that discards everything.
#include "driver/report.h"
#include "input/input.h"
#include "memory_file.h"
#include "output/output.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* input = bsqb::open_memory_file(data, size);
    if (input == nullptr) {
        std::abort();
    }
    bsq::input_open(input, "fuzz.bsq");
    bsq::output_open(nullptr);
    bsq::dump_bsq_file();
    bsq::output_close();
    (void)std::fclose(input);
    return 0;
}
