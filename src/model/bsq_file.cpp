#include "model/bsq_file.h"

#include "input/input.h"

#include <algorithm>
#include <limits>

namespace bsq {

namespace {

// The whole input, from its first byte, into `image`: false after a read
// error. Offsets are 32 bits wide, so at most 4 GiB - 1 of it.
bool read_image(std::vector<std::uint8_t>& image) {
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t size = 0;
    if (!input_size(size) || !input_seek(0)) {
        return false;
    }
    // The size the stream tells is only a first guess: the file may change.
    image.resize(std::min<std::size_t>(static_cast<std::size_t>(size) + 1, most));
    std::size_t filled = 0;
    for (;;) {
        filled += input_read(image.data() + filled, image.size() - filled);
        if (filled < image.size() || image.size() == most) {
            break;
        }
        image.resize(std::min(2 * image.size(), most));
    }
    image.resize(filled);
    return input_error() == 0;
}

// A track from `start`: its events up to and with END TRACK, or to the last
// whole one in the file.
TrackEvents track_at(const std::vector<std::uint8_t>& image, std::uint32_t start) {
    TrackEvents events;
    if (start >= image.size()) {
        return events;
    }
    events.first = image.data() + start;
    events.offset = start;
    const std::size_t whole = (image.size() - start) / sizeof(EventWord);
    for (const TrackEvent& e :
         TrackEvents{events.first, start, static_cast<std::uint32_t>(whole)}) {
        ++events.count;
        if (is_end_track(e.word)) {
            break;
        }
    }
    return events;
}

} // namespace

DumpResult read_bsq_file(BsqFile& file) {
    if (check_header(file.header) == 0) {
        return report_not_bsq();
    }
    if (!read_fixed_regions(file)) {
        return report_read_error();
    }
    if (!file.has_directory) {
        return DumpResult::listed; // a file cut short: the caller tells
    }
    if (!read_image(file.image)) {
        return report_read_error();
    }
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(file.directory, bseq, track) == 0) {
                file.tracks[bseq][track] =
                    track_at(file.image, track_start_offset(file.directory, bseq, track));
            }
        }
    }
    return DumpResult::listed;
}

} // namespace bsq
