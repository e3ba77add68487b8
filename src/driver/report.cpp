/*
 * Writes the listing's text as the walk reaches each region. The methods here keep nothing between
 * calls, so the listing's order is that of the walk's calls.
 */
#include "driver/report.h"

#include "names/names.h"
#include "params/params.h"

namespace bsq {

void Listing::header(const BsqHeader& /*header*/) {
    put<"\nKORG BACKINGSEQUENCE file %s\n\n">(out, name);
}

void Listing::params(std::int16_t bseq, const BseqParams& params) {
    // The name fills exactly ten columns: a shorter one is padded on the left, a longer one cut.
    put<"\nBSEQ%d %10.10s\n">(out, bseq, params.name);
    list_bseq_params(out, params);
}

void Listing::directory(const TrackDirectory& directory) {
    put<"      KBD  CTRL CHORD                         ET1  ET2  ET3  ET4  ET5  ET6  ET7  ET8  TEMPO\n">(
        out);
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        put<"BSEQ%d ">(out, bseq);
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            // Both cells are five columns wide, which keeps the headings aligned: offset 0x1A2
            // prints as "01A2 ". An offset above 0xFFFF would shift the rest of its row.
            if (track_is_empty(directory, bseq, track)) {
                put<"  -  ">(out);
            } else {
                put<"%04lX ">(out, std::uint64_t{track_start_offset(directory, bseq, track)});
            }
        }
        put<"\n">(out);
    }
    put<"\n">(out);
}

void Listing::bseq(std::int16_t bseq, const BseqParams& /*params*/, BseqUse use) {
    // A used BSEQ prints nothing here.
    if (use == BseqUse::unused) {
        put<"BSEQ %d not used\n">(out, bseq);
    }
}

void Listing::track(std::int16_t bseq, std::int16_t track, std::uint32_t /*start*/) {
    put<"BSEQ %d  Track %s\n">(out, bseq, track_name(track));
}

ReadStatus dump_bsq_file(Input& in, Output& out) {
    Listing listing{out, in.name};
    return walk_file(in, listing);
}

} // namespace bsq
