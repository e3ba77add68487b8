/*
 * Hands out a track in blocks and stops at its END TRACK. next_unchecked first skips the bytes
 * that the last block used, then offers the whole events in the input's buffer, or one event read
 * into one_ when less than that is buffered; take records how many belonged to the track. The skip
 * waits for the next call because a block points straight into the buffer. A track in memory comes
 * out as one block.
 */
#include "io/track_reader.h"

namespace bsq {

std::uint32_t events_to_end_track(const std::uint8_t* first, std::uint32_t whole, bool& ended) {
    // Sixteen events at a time, without a branch, while none ends the track.
    constexpr std::uint32_t block = 16;
    std::uint32_t count = 0;
    for (; whole - count >= block; count += block) {
        unsigned ends = 0;
        for (std::uint32_t i = 0; i < block; ++i) {
            EventWord e{};
            std::memcpy(&e, first + std::size_t{count + i} * sizeof e, sizeof e);
            ends += is_end_track(e) ? 1U : 0U;
        }
        // An end lies somewhere in these sixteen; count still stands at their first, where the
        // loop below starts to look for it.
        if (ends != 0) {
            break;
        }
    }
    for (; count < whole; ++count) {
        EventWord e{};
        std::memcpy(&e, first + std::size_t{count} * sizeof e, sizeof e);
        if (is_end_track(e)) {
            ended = true;
            return count + 1;
        }
    }
    ended = false;
    return count;
}

TrackReader::TrackReader(Input& in, std::uint64_t start) : in_(&in) {
    done_ = !input_seek(in, start);
}

TrackReader TrackReader::here(Input& in) {
    TrackReader reader;
    reader.in_ = &in;
    reader.done_ = false;
    return reader;
}

TrackReader::TrackReader(const TrackEvents& events) : held_(events) {
    done_ = events.count == 0;
}

bool TrackReader::next_unchecked(TrackEvents& block) {
    if (done_) {
        return false;
    }
    if (in_ == nullptr) { // the events in memory, one block
        block = held_;
        done_ = true;
        return true;
    }
    input_skip(*in_, taken_);
    taken_ = 0;
    if (ended_) {
        done_ = true;
        return false;
    }
    const unsigned char* bytes = nullptr;
    const std::size_t buffered = input_buffered(*in_, bytes);
    block.offset = input_offset(*in_);
    // An event that runs past the end of the buffer, or the next event when
    // none is buffered, comes through a read, which refills the buffer.
    if (buffered >= sizeof one_) {
        block.first = bytes;
        block.count = static_cast<std::uint32_t>(buffered / sizeof one_);
        return true;
    }
    if (input_read(*in_, one_, sizeof one_) < sizeof one_) {
        done_ = true;
        return false;
    }
    block.first = one_;
    block.count = 1;
    return true;
}

void TrackReader::take(const TrackEvents& block, std::uint32_t count) {
    // With 40 events offered and END TRACK the third, count is 3: the third is tested here, and
    // three events' bytes are skipped next time.
    ended_ = count > 0 && is_end_track(block.at(count - 1U).word);
    // A read into one_ has already moved the input on, which leaves nothing to skip.
    if (block.first != one_ && in_ != nullptr) {
        taken_ = std::size_t{count} * sizeof one_;
    }
}

bool TrackReader::next(TrackEvents& block) {
    if (!next_unchecked(block)) {
        return false;
    }
    bool ended = false;
    block.count = events_to_end_track(block.first, block.count, ended);
    take(block, block.count);
    return true;
}

} // namespace bsq
