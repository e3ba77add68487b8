// Reading a BSQ file from the run-wide input (input/input.h), and the
// messages that a failed reading gives, the same for every program.
#pragma once

#include "input/input.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"

#include <cstdint>
#include <cstring>

namespace bsq {

enum class DumpResult {
    listed,      // read to its end, also a file that stops early
    not_bsq,     // reported: "%s is not a KORG bsq file"
    read_failed, // reported: "%s: %s" with the host's error text
};

// 1 when the input holds at least 16 bytes that begin with "KORG"; the input
// is then positioned right after the header. 0 otherwise.
int check_header(BsqHeader& header);

// "NAME: REASON" on standard error for the input's read or positioning
// error; yields read_failed.
DumpResult report_read_error();

// After check_header() yielded 0: the read error, or "NAME is not a KORG
// bsq file" on standard error; yields read_failed or not_bsq.
DumpResult report_not_bsq();

// How a pass that has stopped reading ends: a read error is reported, the
// end of the file is not.
DumpResult end_of_input();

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
bool read_fixed_regions(FixedRegions& regions);

// The events of a track from the input's position on: calls
// on_event(offset, word) for each until it yields true (the event ends the
// track) or the input ends; a last event cut short by the end of the file is
// dropped. The events already buffered are taken straight from the buffer.
// Yields true when on_event ended the track.
template <typename OnEvent> bool read_events(OnEvent&& on_event) {
    EventWord e;
    for (;;) {
        const unsigned char* bytes = nullptr;
        const std::size_t buffered = input_buffered(bytes);
        const std::uint32_t offset = input_offset();
        std::size_t used = 0;
        for (; used + sizeof e <= buffered; used += sizeof e) {
            std::memcpy(&e, bytes + used, sizeof e);
            if (on_event(offset + static_cast<std::uint32_t>(used), e)) {
                input_skip(used + sizeof e);
                return true;
            }
        }
        input_skip(used);
        // One event through a read, which refills the buffer.
        const std::uint32_t next = input_offset();
        if (input_read(&e, sizeof e) < sizeof e) {
            return false;
        }
        if (on_event(next, e)) {
            return true;
        }
    }
}

} // namespace bsq
