#include "io/bsq_file.h"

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
