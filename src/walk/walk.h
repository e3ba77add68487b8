// The walk of a BSQ file: the one piece of code that knows the order in
// which the listing reads a file. It visits the header, the ten parameter
// blocks, the track directory, then each BSEQ and the events of each of its
// tracks, reading the file strictly forward as it goes (a visitor that
// wants each event's place on the clock has each used BSEQ's tracks read
// once more before, for the clock's BAR events), and hands each region to a
// visitor that says what it does with it: the listing
// (driver/report.h), bsq2json's document (document/document.h), the page's
// entry. The walk of a BSEQ's tracks alone serves bsq2mid's two passes
// (walk_bseq_tracks()), and walk_layout(), the regions in the same order
// without a file, bsqdiff's comparison of two.
//
// A visitor is any type with the visits it wants, each found at compile
// time and called directly; a visit it lacks costs nothing. In the order of
// the walk:
//
//   size(std::uint64_t)            the file's size, asked of the stream
//   header(const BsqHeader&)
//   params(bseq, const BseqParams&)             each whole block
//   directory(const TrackDirectory&)            when it is whole
//   fixed_end(const FixedRegions&, bool read_ok) -> bool
//                                  after the fixed regions, with whether a
//                                  read error is pending; false stops the
//                                  walk there with the error
//   bseq(bseq, const BseqParams&, BseqUse)      each whole block's BSEQ
//   track(bseq, track, start)                   each track listed
//   events_begin(start)                         its start reached
//   event(offset, const EventWord&, track)      each event, or
//   event(offset, const EventWord&, track, EventPlace) with its clock, or
//   events(const TrackEvents&, track) -> count  the events as they are
//                                  buffered, up to and with END TRACK: how
//                                  many of them it took
//   events_end(bool read_ok)
//   track_end()
//   bseq_end(bseq)
//   file_end()
//
// A read or positioning error stops the walk, reported as the listing
// reports it. One that cuts a fixed region short ends it with no more
// visits; in the tracks, the visits still open are closed first
// (events_end(false) once the track's start was reached, track_end(),
// bseq_end(), file_end()).
#pragma once

#include "clock/clock.h"
#include "io/bsq_file.h"
#include "io/input.h"
#include "io/reading.h"
#include "io/track_reader.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bsq {

// What the directory says of a BSEQ.
enum class BseqUse : std::uint8_t {
    no_directory, // the file ends before the directory is whole
    unused,       // all its tracks are empty
    used,
};

// An event's place on its BSEQ's clock: its bar, and its tick from the
// start of the BSEQ.
struct EventPlace {
    std::uint16_t bar;
    std::uint32_t tick;
};

namespace walk_detail {

template <typename V>
concept wants_place = requires(V& v, const EventWord& e) {
    v.event(std::uint64_t{}, e, std::int16_t{}, EventPlace{});
};

} // namespace walk_detail

// The clock of a used BSEQ, from the BAR events of its tracks, read in a
// pass of their own. A read error met here is forgotten: the pass that
// follows meets it again where it lies, so that it visits every event
// before it.
Clock read_bseq_clock(Input& in, const FixedRegions& r, std::int16_t bseq);

// Each event of a track, up to and with END TRACK, to `visit(offset, e)`.
template <typename Visit> void each_event(TrackReader& reader, Visit&& visit) {
    TrackEvents block;
    while (reader.next_unchecked(block)) {
        const std::uint8_t* bytes = block.first;
        const std::uint8_t* const end = bytes + std::size_t{block.count} * sizeof(EventWord);
        std::uint64_t offset = block.offset;
        while (bytes != end) {
            EventWord e;
            std::memcpy(&e, bytes, sizeof e);
            bytes += sizeof e;
            visit(offset, e);
            offset += sizeof e;
            if (is_end_track(e)) {
                break;
            }
        }
        reader.take(block, static_cast<std::uint32_t>(
                               static_cast<std::size_t>(bytes - block.first) / sizeof(EventWord)));
    }
}

// The events of one track to the visitor, block by block as the reader
// holds them, up to and with END TRACK; on the clock (which is then given)
// when it wants their places.
template <typename V>
void walk_events(TrackReader& reader, V& v, std::int16_t track, const Clock* clock) {
    if constexpr (requires(TrackEvents block) { v.events(block, track); }) {
        (void)clock;
        TrackEvents block;
        while (reader.next_unchecked(block)) {
            reader.take(block, v.events(block, track));
        }
    } else if constexpr (walk_detail::wants_place<V>) {
        TrackClock at{*clock};
        each_event(reader, [&](std::uint64_t offset, const EventWord& e) {
            const std::uint32_t tick = at.tick_of(e);
            v.event(offset, e, track, EventPlace{at.bar, tick});
        });
    } else {
        (void)clock;
        each_event(reader,
                   [&](std::uint64_t offset, const EventWord& e) { v.event(offset, e, track); });
    }
}

// The tracks of a used BSEQ of the file of `in`, each from its start; false
// after a read or positioning error, which ends the walk.
template <typename V>
bool walk_tracks(Input& in, const TrackDirectory& directory, std::int16_t bseq, V& v,
                 const Clock* clock) {
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (track_is_empty(directory, bseq, track)) {
            continue;
        }
        const std::uint32_t start = track_start_offset(directory, bseq, track);
        if constexpr (requires { v.track(bseq, track, start); }) {
            v.track(bseq, track, start);
        }
        const bool positioned = input_seek(in, start);
        if (positioned) {
            if constexpr (requires { v.events_begin(start); }) {
                v.events_begin(start);
            }
            TrackReader reader = TrackReader::here(in);
            walk_events(reader, v, track, clock);
            if constexpr (requires { v.events_end(true); }) {
                v.events_end(in.error == 0);
            }
        }
        if constexpr (requires { v.track_end(); }) {
            v.track_end();
        }
        if (!positioned || in.error != 0) {
            return false;
        }
    }
    return true;
}

// Walks the file of `in` from its start with `v`. Yields how the reading
// ended; a file that is no BSQ file, a read error and a positioning error
// are reported on standard error, a file that ends early is not.
template <typename V> ReadStatus walk_file(Input& in, V& v) {
    BsqHeader header;
    if (!check_header(in, header)) {
        return report_not_bsq(in);
    }
    if constexpr (requires { v.size(std::uint64_t{}); }) {
        std::uint64_t size = 0;
        if (!input_size(in, size) || !input_seek(in, header_size)) {
            return report_read_error(in);
        }
        v.size(size);
    }
    if constexpr (requires { v.header(header); }) {
        v.header(header);
    }
    FixedRegions r;
    while (r.blocks < bseq_count &&
           input_read(in, &r.params[r.blocks], sizeof(BseqParams)) == sizeof(BseqParams)) {
        if constexpr (requires { v.params(r.blocks, r.params[0]); }) {
            v.params(r.blocks, r.params[r.blocks]);
        }
        ++r.blocks;
    }
    r.has_directory = r.blocks == bseq_count &&
                      input_read(in, &r.directory, sizeof r.directory) == sizeof r.directory;
    // A read error stops the walk where it cuts a region short; after
    // regions read whole, the walk goes on to where the error lies.
    if (!r.has_directory && in.error != 0) {
        return report_read_error(in);
    }
    if constexpr (requires { v.directory(r.directory); }) {
        if (r.has_directory) {
            v.directory(r.directory);
        }
    }
    if constexpr (requires { v.fixed_end(r, true); }) {
        if (!v.fixed_end(r, in.error == 0)) {
            return report_read_error(in);
        }
    }
    bool read_ok = true;
    for (std::int16_t bseq = 0; read_ok && bseq < r.blocks; ++bseq) {
        const BseqUse use = !r.has_directory                    ? BseqUse::no_directory
                            : bseq_is_unused(r.directory, bseq) ? BseqUse::unused
                                                                : BseqUse::used;
        if constexpr (requires { v.bseq(bseq, r.params[0], use); }) {
            v.bseq(bseq, r.params[bseq], use);
        }
        if (use == BseqUse::used) {
            if constexpr (walk_detail::wants_place<V>) {
                const Clock clock = read_bseq_clock(in, r, bseq);
                read_ok = walk_tracks(in, r.directory, bseq, v, &clock);
            } else {
                read_ok = walk_tracks(in, r.directory, bseq, v, nullptr);
            }
        }
        if constexpr (requires { v.bseq_end(bseq); }) {
            v.bseq_end(bseq);
        }
    }
    if constexpr (requires { v.file_end(); }) {
        v.file_end();
    }
    return read_ok ? ReadStatus::ok : report_read_error(in);
}

// The regions of the layout in the walk's order, whether a file holds them
// or not: v.header(), v.params(bseq) of each BSEQ, v.directory(), then
// v.track(bseq, slot) of each slot, BSEQ by BSEQ; for a comparison of two
// files region by region.
template <typename V> void walk_layout(V& v) {
    v.header();
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        v.params(bseq);
    }
    v.directory();
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
            v.track(bseq, slot);
        }
    }
}

// Where the tracks of a file's BSEQs are read: from the input of the file,
// positioned anew for each track and holding no more of it than the input's
// buffer, or from a file in memory.
class TrackSource {
  public:
    TrackSource(Input& in, const FixedRegions& regions) : in_(&in), regions_(regions) {}
    explicit TrackSource(const BsqFile& file) : file_(&file), regions_(file) {}

    const FixedRegions& regions() const {
        return regions_;
    }
    // The events of a track that the directory does not call empty.
    TrackReader events(std::int16_t bseq, std::int16_t slot) const {
        return in_ != nullptr
                   ? TrackReader(*in_, track_start_offset(regions_.directory, bseq, slot))
                   : TrackReader(file_->tracks[bseq][slot]);
    }
    // A read or positioning error cut the track last read short.
    bool failed() const {
        return in_ != nullptr && in_->error != 0;
    }

  private:
    Input* in_ = nullptr;
    const BsqFile* file_ = nullptr;
    const FixedRegions& regions_;
};

// Walks the tracks of BSEQ `bseq` (of a file with its directory) that the
// directory does not call empty, in slot order, each in file order:
// v.track(slot) says whether to visit its events, each (v.event(const
// TrackEvent&, slot), then v.track_end(slot)) or as a range for one pass
// (v.track_events(slot, TrackReader&)). False after a read or positioning
// error, which ends the walk.
template <typename V> bool walk_bseq_tracks(const TrackSource& tracks, std::int16_t bseq, V& v) {
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        if (track_is_empty(tracks.regions().directory, bseq, slot) || !v.track(slot)) {
            continue;
        }
        TrackReader reader = tracks.events(bseq, slot);
        if constexpr (requires { v.track_events(slot, reader); }) {
            v.track_events(slot, reader);
        } else {
            TrackEvents block;
            while (reader.next(block)) {
                for (const TrackEvent& e : block) {
                    v.event(e, slot);
                }
            }
            v.track_end(slot);
        }
        if (tracks.failed()) {
            return false;
        }
    }
    return true;
}

} // namespace bsq
