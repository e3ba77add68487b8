// A BSQ file read whole into memory, with a view of the events of every
// track as the listing lists them, for bsqdiff and the page.
#pragma once

#include "model/event.h"
#include "model/reading.h"
#include "model/records.h"
#include "model/track_reader.h"

#include <cstdint>
#include <memory>

namespace bsq {

struct BsqFile : FixedRegions {
    BsqHeader header{};
    // The file's bytes, all of them, also of a file cut short. Every byte is
    // read into it, so it is not cleared first.
    std::unique_ptr<std::uint8_t[]> image;
    std::size_t image_size = 0;
    // The events of each non-empty track of a used BSEQ, from its start up to
    // and with END TRACK, or to the end of the file; empty for the others.
    // They point into `image`, so a BsqFile is not copied.
    TrackEvents tracks[bseq_count][tracks_per_bseq];

    BsqFile() = default;
    BsqFile(const BsqFile&) = delete;
    BsqFile& operator=(const BsqFile&) = delete;
};

// Reads the input whole. A failure is reported as the listing reports it; a
// file that ends early is no failure (see `blocks` and `has_directory`).
ReadStatus read_bsq_file(Input& in, BsqFile& file);

} // namespace bsq
