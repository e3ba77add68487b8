#include "model/bsq_file.h"

#include "input/input.h"

namespace bsq {

namespace {

bool read_track(std::vector<TrackEvent>& events, std::uint32_t start, std::int16_t track) {
    if (!input_seek(start)) {
        return false;
    }
    read_events([&events, track](std::uint32_t offset, const EventWord& e) {
        events.push_back({offset, e});
        return decode_event(e, track).kind == EventKind::end_track;
    });
    return input_error() == 0;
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
