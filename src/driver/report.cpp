/*
 * Writes the listing of a BSQ file in the file's own order: parameter blocks, the directory as an
 * offset table, then each used track's events. The blocks and the directory are read one after
 * another without seeking, so those reads must stay complete and in order. From there the
 * directory steers, giving each track's start to seek to. A failure returns at once, leaving what
 * was already put in the output.
 */
#include "driver/report.h"

#include "events/events.h"
#include "names/names.h"
#include "output/format.h"
#include "params/params.h"

namespace bsq {

namespace {

void write_offset_table(Output& out, const TrackDirectory& directory) {
    put<"      KBD  CTRL CHORD                         ET1  ET2  ET3  ET4  ET5  ET6  ET7  ET8  TEMPO\n">(
        out);
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        put<"BSEQ%d ">(out, bseq);
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(directory, bseq, track)) {
                // Five characters, as wide as a four-digit offset and its space (0x904 gives "0904
                // "), so the columns stay aligned.
                put<"  -  ">(out);
            } else {
                put<"%04lX ">(out, std::uint64_t{track_start_offset(directory, bseq, track)});
            }
        }
        put<"\n">(out);
    }
    put<"\n">(out);
}

} // namespace

ReadStatus dump_bsq_file(Input& in, Output& out) {
    // An empty watch has null callbacks, so both calls are skipped.
    return dump_bsq_file(in, out, TrackWatch{});
}

ReadStatus dump_bsq_file(Input& in, Output& out, const TrackWatch& watch) {
    // Each region is read into its buffer here, and the next overwrites it.
    BsqHeader header;
    if (!check_header(in, header)) {
        return report_not_bsq(in);
    }
    put<"\nKORG BACKINGSEQUENCE file %s\n\n">(out, in.name);

    BseqParams params;
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        if (input_read(in, &params, sizeof params) < sizeof params) {
            return end_of_input(in);
        }
        // The precision stops at ten characters, so a name that fills its field needs no
        // terminator.
        put<"\nBSEQ%d %10.10s\n">(out, bseq, params.name);
        list_bseq_params(out, params);
    }

    TrackDirectory directory;
    if (input_read(in, &directory, sizeof directory) < sizeof directory) {
        return end_of_input(in);
    }
    write_offset_table(out, directory);

    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        if (bseq_is_unused(directory, bseq)) {
            put<"BSEQ %d not used\n">(out, bseq);
            continue;
        }
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (track_is_empty(directory, bseq, track)) {
                continue;
            }
            put<"BSEQ %d  Track %s\n">(out, bseq, track_name(track));
            const std::uint32_t start = track_start_offset(directory, bseq, track);
            if (!input_seek(in, start)) {
                return report_read_error(in);
            }
            // Called after the heading and a successful seek, so the next output is the track's
            // first event line.
            if (watch.events_begin != nullptr) {
                watch.events_begin(watch.context, out, bseq, track, start);
            }
            list_track_events(in, out, track);
            if (in.error != 0) {
                return report_read_error(in);
            }
            if (watch.events_end != nullptr) {
                watch.events_end(watch.context, out);
            }
            put<"\n">(out);
        }
    }
    return ReadStatus::ok;
}

} // namespace bsq
