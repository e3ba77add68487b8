#include "model/bsq_file.h"

#include "input/input.h"

#include <cstring>

namespace bsq {

namespace {

// Yields true when the event ends its track.
bool take_event(std::vector<TrackEvent>& events, const TrackEvent& e, std::int16_t track) {
    events.push_back(e);
    return decode_event(e.word, track).kind == EventKind::end_track;
}

bool read_track(std::vector<TrackEvent>& events, std::uint32_t start, std::int16_t track) {
    if (!input_seek(start)) {
        return false;
    }
    for (;;) {
        // The events already buffered, straight from the buffer.
        const unsigned char* bytes = nullptr;
        const std::size_t buffered = input_buffered(bytes);
        const std::uint32_t offset = input_offset();
        std::size_t used = 0;
        bool ended = false;
        for (; !ended && used + 4 <= buffered; used += 4) {
            TrackEvent e{offset + static_cast<std::uint32_t>(used), {}};
            std::memcpy(&e.word, bytes + used, 4);
            ended = take_event(events, e, track);
        }
        input_skip(used);
        if (ended) {
            break;
        }
        TrackEvent e{input_offset(), {}};
        if (input_read(&e.word, sizeof e.word) < sizeof e.word) {
            break; // a last event cut short is dropped, as in the listing
        }
        if (take_event(events, e, track)) {
            break;
        }
    }
    return input_error() == 0;
}

} // namespace

DumpResult read_bsq_file(BsqFile& file) {
    if (check_header(file.header) == 0) {
        return report_not_bsq();
    }
    while (file.blocks < bseq_count &&
           input_read(&file.params[file.blocks], sizeof(BseqParams)) == sizeof(BseqParams)) {
        ++file.blocks;
    }
    file.has_directory =
        file.blocks == bseq_count &&
        input_read(&file.directory, sizeof file.directory) == sizeof file.directory;
    if (!file.has_directory) {
        return end_of_input();
    }
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(file.directory, bseq, track) == 0 &&
                !read_track(file.tracks[bseq][track],
                            track_start_offset(file.directory, bseq, track), track)) {
                return report_read_error();
            }
        }
    }
    return DumpResult::listed;
}

} // namespace bsq
