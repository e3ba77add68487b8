// The one reader of a track's events: from its start up to and with END
// TRACK, or to the last whole event of the file, as the listing lists them.
// It reads them block by block, either from an input (io/input.h),
// taking each block from the input's buffer, or from the bytes of a file in
// memory, which are one block.
#pragma once

#include "io/input.h"
#include "model/event.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bsq {

struct TrackEvent {
    std::uint64_t offset; // in the file
    EventWord word;
};

// Events side by side, seen in the file's bytes where they stand.
struct TrackEvents {
    const std::uint8_t* first = nullptr; // the first event's bytes
    std::uint64_t offset = 0;            // its file offset
    std::uint32_t count = 0;

    TrackEvent at(std::uint32_t index) const {
        TrackEvent e{offset + std::uint64_t{index} * sizeof(EventWord), {}};
        std::memcpy(&e.word, first + std::size_t{index} * sizeof(EventWord), sizeof e.word);
        return e;
    }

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

// The number of events from `first` up to and with END TRACK, or all
// `whole` of them when none ends the track there; `ended` tells which.
std::uint32_t events_to_end_track(const std::uint8_t* first, std::uint32_t whole, bool& ended);

// A track's events, one block at a time (next()), or one at a time as a
// range for one pass. After the pass, `in.error` of a streamed track tells
// whether a read or positioning error cut it short.
class TrackReader {
  public:
    // A track without events.
    TrackReader() = default;
    // The track from `start` of the input's file.
    TrackReader(Input& in, std::uint64_t start);
    // The track from the input's position on.
    static TrackReader here(Input& in);
    // The track whose events are held in memory, all of them.
    explicit TrackReader(const TrackEvents& events);

    // The next block of events, at least one; false when the track is done.
    // A block stays valid until the next call.
    bool next(TrackEvents& block);
    // The same block before it is looked at for END TRACK: every event the
    // reader holds from its place on. take() then tells how many of them
    // belong to the track, up to and with END TRACK or all, before the next
    // call.
    bool next_unchecked(TrackEvents& block);
    void take(const TrackEvents& block, std::uint32_t count);
    // Whether END TRACK ended the track (once next() has yielded false).
    bool ended() const {
        return ended_;
    }

    struct End {};
    class Iterator {
      public:
        explicit Iterator(TrackReader& reader) : reader_(&reader) {
            done_ = !reader_->next(block_);
        }
        TrackEvent operator*() const {
            return block_.at(index_);
        }
        Iterator& operator++() {
            if (++index_ == block_.count) {
                index_ = 0;
                done_ = !reader_->next(block_);
            }
            return *this;
        }
        bool operator!=(End) const {
            return !done_;
        }

      private:
        TrackReader* reader_;
        TrackEvents block_{};
        std::uint32_t index_ = 0;
        bool done_ = false;
    };
    Iterator begin() {
        return Iterator(*this);
    }
    static End end() {
        return {};
    }

  private:
    Input* in_ = nullptr;   // null for a track in memory
    TrackEvents held_{};    // a track in memory: its events, until taken
    std::size_t taken_ = 0; // the bytes of the input's buffer of the last block
    bool ended_ = false;    // the last block ended with END TRACK
    bool done_ = true;
    std::uint8_t one_[sizeof(EventWord)] = {};
};

} // namespace bsq
