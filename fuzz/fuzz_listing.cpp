// libFuzzer target: lists one whole input, held in memory, through the same
// code path as bsqlist, and writes its JSON document as bsq2json does, each
// into an output that discards everything.
#include "driver/report.h"
#include "input/input.h"
#include "memory_file.h"
#include "output/output.h"
#include "json/json.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <typename Pass> void run_on(const std::uint8_t* data, std::size_t size, Pass pass) {
    std::FILE* input = bsqb::open_memory_file(data, size);
    if (input == nullptr) {
        std::abort();
    }
    bsq::input_open(input, "fuzz.bsq");
    bsq::output_open(nullptr);
    pass();
    bsq::output_close();
    (void)std::fclose(input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_on(data, size, [] { bsq::dump_bsq_file(); });
    run_on(data, size, [] { bsq::write_bsq_json(); });
    return 0;
}
