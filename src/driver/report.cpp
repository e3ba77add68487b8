#include "driver/report.h"

#include "events/events.h"
#include "input/input.h"
#include "names/names.h"
#include "output/format.h"
#include "params/params.h"

namespace bsq {

namespace {

// The driver's buffers, each overwritten in place by the next read.
BsqHeader header_buffer;
BseqParams params_buffer;
TrackDirectory directory_buffer;

void write_offset_table(const TrackDirectory& directory) {
    put<"      KBD  CTRL CHORD                         ET1  ET2  ET3  ET4  ET5  ET6  ET7  ET8  TEMPO\n">();
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        put<"BSEQ%d ">(bseq);
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(directory, bseq, track) != 0) {
                put<"  -  ">();
            } else {
                put<"%04lX ">(track_start_offset(directory, bseq, track));
            }
        }
        put<"\n">();
    }
    put<"\n">();
}

} // namespace

DumpResult dump_bsq_file() {
    if (check_header(header_buffer) == 0) {
        return report_not_bsq();
    }
    put<"\nKORG BACKINGSEQUENCE file %s\n\n">(input_name());

    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        if (input_read(&params_buffer, sizeof params_buffer) < sizeof params_buffer) {
            return end_of_input();
        }
        put<"\nBSEQ%d %10.10s\n">(bseq, params_buffer.name);
        list_bseq_params(params_buffer);
    }

    if (input_read(&directory_buffer, sizeof directory_buffer) < sizeof directory_buffer) {
        return end_of_input();
    }
    write_offset_table(directory_buffer);

    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        if (bseq_is_unused(directory_buffer, bseq) != 0) {
            put<"BSEQ %d not used\n">(bseq);
            continue;
        }
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(directory_buffer, bseq, track) != 0) {
                continue;
            }
            put<"BSEQ %d  Track %s\n">(bseq, track_name(track));
            if (!input_seek(track_start_offset(directory_buffer, bseq, track))) {
                return report_read_error();
            }
            list_track_events(track);
            if (input_error() != 0) {
                return report_read_error();
            }
            put<"\n">();
        }
    }
    return DumpResult::listed;
}

} // namespace bsq
