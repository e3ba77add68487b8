#include "model/bsq_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace bsq {

bool read_image(Input& in, BsqFile& file) {
    // A file in memory is the page's or the fuzzer's, far smaller than the
    // bound; bsq2mid reads its tracks with TrackReader, bsqdiff maps them.
    constexpr std::size_t most = most_image_size;
    std::uint64_t size = 0;
    if (!input_size(in, size) || !input_seek(in, 0)) {
        return false;
    }
    // The size the stream tells is only a first guess: the file may change.
    std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, most));
    file.image = Image(new std::uint8_t[room]); // not cleared: every byte is read into it
    std::size_t filled = 0;
    for (;;) {
        filled += input_read(in, file.image.get() + filled, room - filled);
        if (filled < room || room == most) {
            break;
        }
        const std::size_t larger = std::min(2 * room, most);
        Image grown(new std::uint8_t[larger]);
        std::memcpy(grown.get(), file.image.get(), filled);
        file.image = std::move(grown);
        room = larger;
    }
    file.image_size = filled;
    return in.error == 0;
}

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

namespace {

// A track from `start`: its events up to and with END TRACK, or to the last
// whole one in the file.
TrackEvents track_at(const BsqFile& file, std::uint32_t start) {
    if (start >= file.image_size) {
        return {};
    }
    const std::uint8_t* first = file.image.get() + start;
    const auto whole = static_cast<std::uint32_t>((file.image_size - start) / sizeof(EventWord));
    bool ended = false;
    return {first, start, events_to_end_track(first, whole, ended)};
}

} // namespace

TrackReader::TrackReader(Input& in, std::uint64_t start) : in_(in) {
    done_ = false;
    ended_ = false;
    if (input_seek(in_, start)) {
        next_block();
    } else {
        done_ = true;
    }
}

TrackReader::TrackReader(Input& in) : in_(in) {}

void TrackReader::next_block() {
    if (from_buffer_) {
        input_skip(in_, std::size_t{count_} * sizeof(EventWord));
    }
    if (ended_) {
        done_ = true;
        return;
    }
    const unsigned char* bytes = nullptr;
    const std::size_t buffered = input_buffered(in_, bytes);
    offset_ = input_offset(in_);
    // An event that runs past the end of the buffer, or the next event when
    // none is buffered, comes through a read, which refills the buffer.
    from_buffer_ = buffered >= sizeof one_;
    if (!from_buffer_ && input_read(in_, one_, sizeof one_) < sizeof one_) {
        done_ = true;
        return;
    }
    first_ = from_buffer_ ? bytes : one_;
    const auto whole = static_cast<std::uint32_t>(from_buffer_ ? buffered / sizeof one_ : 1);
    count_ = events_to_end_track(first_, whole, ended_);
    index_ = 0;
}

ReadStatus read_bsq_file(Input& in, BsqFile& file, ImageMaker make_image) {
    if (!check_header(in, file.header)) {
        return report_not_bsq(in);
    }
    if (!read_fixed_regions(in, file) || !make_image(in, file)) {
        return report_read_error(in);
    }
    if (!file.has_directory) {
        return ReadStatus::ok; // a file cut short: the caller tells
    }
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (!track_is_empty(file.directory, bseq, track)) {
                file.tracks[bseq][track] =
                    track_at(file, track_start_offset(file.directory, bseq, track));
            }
        }
    }
    return ReadStatus::ok;
}

} // namespace bsq
