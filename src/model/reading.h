// Reading a BSQ file from an Input (model/input.h), and the messages that a
// failed reading gives, the same for every program.
#pragma once

#include "model/event.h"
#include "model/input.h"
#include "model/layout.h"
#include "model/records.h"

#include <cstdint>
#include <cstring>

namespace bsq {

// How a pass over a file ended.
enum class ReadStatus {
    ok,          // read to its end, also a file that stops early
    not_bsq,     // reported: "%s is not a KORG bsq file"
    read_failed, // reported: "%s: %s" with the host's error text
};

// True when the input holds at least 16 bytes that begin with "KORG"; the
// input is then positioned right after the header.
bool check_header(Input& in, BsqHeader& header);

// "NAME: REASON" on standard error for the input's read or positioning
// error; yields read_failed.
ReadStatus report_read_error(const Input& in);

// After check_header() yielded false: the read error, or "NAME is not a
// KORG bsq file" on standard error; yields read_failed or not_bsq.
ReadStatus report_not_bsq(const Input& in);

// How a pass that has stopped reading ends: a read error is reported, the
// end of the file is not.
ReadStatus end_of_input(const Input& in);

// What a reading has taken of the fixed regions after the header: the
// parameter blocks read whole, and the directory if it is whole.
struct FixedRegions {
    BseqParams params[bseq_count]{};
    std::int16_t blocks = 0;
    TrackDirectory directory{};
    bool has_directory = false;
};

// Reads the parameter blocks and the directory from the input's position,
// just after the header, as far as the file holds them whole. False after a
// read error (not reported here).
bool read_fixed_regions(Input& in, FixedRegions& regions);

// The events of a track from the input's position on: calls
// on_event(offset, word) for each until it yields true (the event ends the
// track) or the input ends; a last event cut short by the end of the file is
// dropped. The events already buffered are taken straight from the buffer.
// Yields true when on_event ended the track.
template <typename OnEvent> bool read_events(Input& in, OnEvent&& on_event) {
    for (;;) {
        const unsigned char* bytes = nullptr;
        std::size_t count = input_buffered(in, bytes);
        const std::uint64_t offset = input_offset(in);
        // An event that runs past the end of the buffer, or the next event
        // when none is buffered, comes through a read, which refills the
        // buffer.
        unsigned char one[sizeof(EventWord)];
        const bool read_one = count < sizeof one;
        if (read_one) {
            if (input_read(in, one, sizeof one) < sizeof one) {
                return false;
            }
            bytes = one;
            count = sizeof one;
        }
        std::size_t used = 0;
        bool ended = false;
        while (!ended && used + sizeof(EventWord) <= count) {
            EventWord e;
            std::memcpy(&e, bytes + used, sizeof e);
            ended = on_event(offset + used, e);
            used += sizeof e;
        }
        if (!read_one) {
            input_skip(in, used);
        }
        if (ended) {
            return true;
        }
    }
}

} // namespace bsq
