// The regions of a file that the listing reads (the header, the parameter
// blocks, the directory and the tracks it lists) and the bytes that lie in
// none of them: the padding after a track's END TRACK, a last event cut
// short, bytes after the last track, or whatever else a file holds there.
#pragma once

#include "diff/difference.h"
#include "io/bsq_file.h"

#include <cstdint>
#include <vector>

namespace bsq {

// Bytes in no region: `size` bytes from `offset`, which follow the region
// `after`, the one that ends where they start.
struct Gap {
    RegionKey after;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Where the region ends in the file (the offset after its last byte); false
// when the file does not hold it: a parameter block or the directory past
// the end of a file cut short, or a track that the listing does not list or
// that holds no event.
bool region_end(const BsqFile& file, const RegionKey& key, std::uint32_t& end);

// The bytes of the file in no region, in the order of the regions that they
// follow. Tracks may overlap (a track without END TRACK runs on through
// those after it); where two regions end at a gap's start, it follows the
// one that starts first.
std::vector<Gap> file_gaps(const BsqFile& file);

// Where an offset of a file lies: in the region `key`, which starts at
// `begin`, or (`outside`) in the bytes in no region after it. Of tracks
// that overlap there, the one that starts last.
struct Place {
    RegionKey key;
    bool outside = false;
    std::uint32_t begin = 0;
};
Place place_of(const BsqFile& file, std::uint32_t offset);

} // namespace bsq
