// A BSQ file's tracks for the converters, as the listing lists them: a whole
// file in memory, with a view of the events of every track, or one track at
// a time read from the input, block by block.
#pragma once

#include "model/event.h"
#include "model/reading.h"
#include "model/records.h"

#include <cstdint>
#include <cstring>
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
