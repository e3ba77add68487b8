// A BSQ file read whole into memory, with a view of the events of every
// track as the listing lists them, for bsqdiff and the page.
#pragma once

#include "io/reading.h"
#include "io/track_reader.h"
#include "model/event.h"
#include "model/records.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace bsq {

// How the bytes of a file's image are given back: deleted, when they were
// read into memory, or handed with their size to `release` (a mapping of
// the file, unmapped).
struct ImageRelease {
    void (*release)(std::uint8_t* bytes, std::size_t size) = nullptr;
    std::size_t size = 0;
    void operator()(std::uint8_t* bytes) const {
        if (release != nullptr) {
            release(bytes, size);
        } else {
            delete[] bytes;
        }
    }
};
using Image = std::unique_ptr<std::uint8_t[], ImageRelease>;

// The most bytes of a file held as its image, 4 GiB - 1, so that a track's
// count of events stays within 32 bits; the rest of a larger file is left
// out.
constexpr std::size_t most_image_size = std::numeric_limits<std::uint32_t>::max();

struct BsqFile : FixedRegions {
    BsqHeader header{};
    // The file's bytes, all of them (up to most_image_size), also of a file
    // cut short; only read, never written.
    Image image;
    std::size_t image_size = 0;
    // The events of each non-empty track of a used BSEQ, from its start up to
    // and with END TRACK, or to the end of the file; empty for the others.
    // They point into `image`, so a BsqFile is not copied.
    TrackEvents tracks[bseq_count][tracks_per_bseq];

    BsqFile() = default;
    BsqFile(const BsqFile&) = delete;
    BsqFile& operator=(const BsqFile&) = delete;
};

// Makes `file.image` and `file.image_size` of the whole input; false, with
// `in.error` set, when it cannot.
using ImageMaker = bool (*)(Input& in, BsqFile& file);

// The ImageMaker that reads the input, from its first byte, into memory.
// Every byte is read into the image, so it is not cleared first.
bool read_image(Input& in, BsqFile& file);

// Reads the input whole, its image made by `make_image`. A failure is
// reported as the listing reports it; a file that ends early is no failure
// (see `blocks` and `has_directory`).
ReadStatus read_bsq_file(Input& in, BsqFile& file, ImageMaker make_image = read_image);

} // namespace bsq
