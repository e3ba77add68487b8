// A whole BSQ file in memory, for the converters: the fixed regions, and the
// events of every track that the listing lists, as it lists them.
#pragma once

#include "model/event.h"
#include "model/reading.h"
#include "model/records.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace bsq {

struct TrackEvent {
    std::uint32_t offset; // in the file
    EventWord word;
};

// The events of one track, seen in the file's bytes where they stand.
struct TrackEvents {
    const std::uint8_t* first = nullptr; // the first event's bytes
    std::uint32_t offset = 0;            // its file offset
    std::uint32_t count = 0;

    struct Iterator {
        const std::uint8_t* at;
        std::uint32_t offset;

        TrackEvent operator*() const {
            TrackEvent e{offset, {}};
            std::memcpy(&e.word, at, sizeof e.word);
            return e;
        }
        Iterator& operator++() {
            at += sizeof(EventWord);
            offset += sizeof(EventWord);
            return *this;
        }
        bool operator!=(const Iterator& other) const {
            return at != other.at;
        }
    };
    Iterator begin() const {
        return {first, offset};
    }
    Iterator end() const {
        return {first + std::size_t{count} * sizeof(EventWord),
                offset + count * std::uint32_t{sizeof(EventWord)}};
    }
    std::size_t size() const {
        return count;
    }
    bool empty() const {
        return count == 0;
    }
};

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
