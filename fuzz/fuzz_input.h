// What the fuzz targets share: the longest input they take, and a pass of a
// tool's code over an input held in memory.
#pragma once

#include "io/input.h"
#include "io/memory_file.h"
#include "output/output.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace bsqfuzz {

// The longest input a target runs: the 2308 bytes before the events (the
// header, the ten parameter blocks and the directory) and 191 events after
// them, room for tracks with events of every kind that run into each other.
// A track runs from its start to its END TRACK or to the end of the file,
// so that in a file without END TRACK each of the 170 tracks is listed and
// converted to the end: the work on an input grows with the square of its
// length (one of 6.7 KB that the fuzzer made lists 30181 lines, in 30 times
// the time of one of 2.4 KB). In 10 minutes the targets reached as many
// edges with this bound as with 4096 bytes, and ran 12% more inputs. A
// longer input is passed over unread, so that no corpus, whatever made it,
// slows the search; .ci/run reads this number for the fuzzer's -max_len, so
// that the fuzzer makes none.
constexpr std::size_t max_input_size = 3072;

// Runs `pass` on the input as the programs read a file: through an Input
// over a stream that positions as a regular file does. Its output discards
// everything.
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
    (void)bsq::output_close(out);
    (void)std::fclose(stream);
}

} // namespace bsqfuzz
