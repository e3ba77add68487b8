// The listing: the printer of the walk (walk/walk.h) that writes a BSQ file
// as text, reading it once, strictly forward.
#pragma once

#include "events/events.h"
#include "io/input.h"
#include "io/reading.h"
#include "output/format.h"
#include "output/output.h"
#include "walk/walk.h"

#include <cstdint>

namespace bsq {

// Lists the file of `in` to `out`; messages go to standard error.
ReadStatus dump_bsq_file(Input& in, Output& out);

// What the listing writes of each region the walk visits. A reader of the
// listing that links its lines to the file (the page) walks with a type of
// its own made from this one.
struct Listing {
    Output& out;
    const char* name; // the file's, as typed
    // The events follow each other, 4 bytes apart: the offset's digits are
    // made for the first and counted up from there.
    HexDigits at{};

    void header(const BsqHeader& header);
    void params(std::int16_t bseq, const BseqParams& params);
    void directory(const TrackDirectory& directory);
    void bseq(std::int16_t bseq, const BseqParams& params, BseqUse use);
    void track(std::int16_t bseq, std::int16_t track, std::uint32_t start);
    void events_begin(std::uint32_t start) {
        at = hex_digits(start);
    }
    // The track's events as they are buffered: list_events(), with all it
    // calls made one loop.
    [[gnu::flatten]] std::uint32_t events(const TrackEvents& block, std::int16_t track) {
        return list_events(out, at, block, track);
    }
    void events_end(bool read_ok) {
        if (read_ok) {
            put<"\n">(out);
        }
    }
};

} // namespace bsq
