// A BSQ file's tracks for the converters, as the listing lists them: a whole
// file in memory, with a view of the events of every track, or one track at
// a time read from the input, block by block.
#pragma once

#include "model/event.h"
#include "model/reading.h"
#include "model/records.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace bsq {

struct TrackEvent {
    std::uint64_t offset; // in the file
    EventWord word;
};

// The events of one track, seen in the file's bytes where they stand.
struct TrackEvents {
    const std::uint8_t* first = nullptr; // the first event's bytes
    std::uint64_t offset = 0;            // its file offset
    std::uint32_t count = 0;

    struct Iterator {
        const std::uint8_t* at;
        std::uint64_t offset;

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
                offset + std::uint64_t{count} * sizeof(EventWord)};
    }
    std::size_t size() const {
        return count;
    }
    bool empty() const {
        return count == 0;
    }
};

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

// The number of events from `first` up to and with END TRACK, or all
// `whole` of them when none ends the track there; `ended` tells which.
std::uint32_t events_to_end_track(const std::uint8_t* first, std::uint32_t whole, bool& ended);

// The events of a track read from the input, as a range for one pass: from
// `start` on, up to and with END TRACK, or to the last whole event of the
// file, as the listing lists them. They are taken from the input's buffer,
// so no more of the track than the buffer is held at once. After the pass,
// `in.error` tells whether a read or positioning error cut it short.
class TrackReader {
  public:
    TrackReader(Input& in, std::uint64_t start);
    explicit TrackReader(Input& in); // a track without events

    struct End {};
    class Iterator {
      public:
        explicit Iterator(TrackReader& reader) : reader_(&reader) {}
        TrackEvent operator*() const {
            return reader_->current();
        }
        Iterator& operator++() {
            reader_->advance();
            return *this;
        }
        bool operator!=(End) const {
            return !reader_->done_;
        }

      private:
        TrackReader* reader_;
    };
    Iterator begin() {
        return Iterator(*this);
    }
    static End end() {
        return {};
    }

  private:
    TrackEvent current() const {
        TrackEvent e{offset_ + std::uint64_t{index_} * sizeof(EventWord), {}};
        std::memcpy(&e.word, first_ + std::size_t{index_} * sizeof(EventWord), sizeof e.word);
        return e;
    }
    void advance() {
        if (++index_ == count_) {
            next_block();
        }
    }
    void next_block();

    Input& in_;
    const std::uint8_t* first_ = nullptr; // the block of events buffered
    std::uint64_t offset_ = 0;            // its first one's file offset
    std::uint32_t count_ = 0;
    std::uint32_t index_ = 0;
    bool from_buffer_ = false; // the block is in the input's buffer, not in `one_`
    bool ended_ = false;       // the block ends with END TRACK
    bool done_ = true;
    std::uint8_t one_[sizeof(EventWord)] = {};
};

} // namespace bsq
