/*
 * Lists the spans of a file that the layout walk reaches, and from them finds the bytes that no
 * span covers and the place of a single offset. The walk calls back into a collector, which asks
 * region_end whether the file holds each region and drops those it does not. Spans and gaps are
 * half open: the end is the offset after the last byte. Nothing is kept between calls, so each
 * query walks the layout again.
 */
#include "diff/regions.h"

#include "model/event.h"
#include "model/layout.h"
#include "walk/walk.h"

#include <algorithm>
#include <utility>

namespace bsq {

namespace {

struct Span {
    RegionKey key;
    std::uint32_t begin;
    std::uint32_t end;
};

// Every region that the file holds, in the order of the regions.
struct FileRegions {
    const BsqFile& file;
    std::vector<Span> spans;

    void add(const RegionKey& key, std::uint32_t begin) {
        std::uint32_t end = 0;
        if (region_end(file, key, end)) {
            spans.push_back({key, begin, end});
        }
    }
    void header() {
        add({Region::header, -1, -1}, 0);
    }
    void params(std::int16_t bseq) {
        add({Region::params, bseq, -1},
            params_start + params_size * static_cast<std::uint32_t>(bseq));
    }
    void directory() {
        add({Region::directory, -1, -1}, directory_start);
    }
    void track(std::int16_t bseq, std::int16_t slot) {
        // A file in memory is below 4 GiB.
        add({Region::track, bseq, slot},
            static_cast<std::uint32_t>(file.tracks[bseq][slot].offset));
    }
};

std::vector<Span> file_regions(const BsqFile& file) {
    FileRegions regions{file, {}};
    walk_layout(regions);
    // A member is not moved on return by itself; without std::move the vector would be copied.
    return std::move(regions.spans);
}

} // namespace

// `end` may be written even when the result is false, so callers must test the result first.
bool region_end(const BsqFile& file, const RegionKey& key, std::uint32_t& end) {
    switch (key.region) {
    case Region::header: end = header_size; return true;
    case Region::params:
        // A block ends where the next would start: block 0 at params_start + params_size.
        end = params_start + params_size * static_cast<std::uint32_t>(key.bseq + 1);
        return key.bseq < file.blocks;
    case Region::directory: end = event_area_start; return file.has_directory;
    case Region::track: {
        const TrackEvents& events = file.tracks[key.bseq][key.slot];
        end = static_cast<std::uint32_t>(events.offset + events.count * sizeof(EventWord));
        return file.has_directory && !events.empty();
    }
    }
    return false;
}

std::vector<Gap> file_gaps(const BsqFile& file) {
    std::vector<Span> spans = file_regions(file);
    // Regions that start together keep the walk's order, so of two with equal ends the first is
    // the one a gap follows.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Gap> gaps;
    const auto size = static_cast<std::uint32_t>(file.image_size);
    std::uint32_t covered = 0; // the end of the regions so far
    RegionKey last{};          // the region that reaches it
    for (const Span& span : spans) {
        if (span.begin > covered) {
            gaps.push_back({last, covered, span.begin - covered});
        }
        // A span inside those before it changes nothing: after tracks at 100-200 and 150-180, a
        // region at 220 leaves a gap of 20 bytes at 200, after the first track.
        if (span.end > covered) {
            covered = span.end;
            last = span.key;
        }
    }
    if (size > covered) {
        gaps.push_back({last, covered, size - covered});
    }
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const Gap& a, const Gap& b) { return region_before(a.after, b.after); });
    return gaps;
}

Place place_of(const BsqFile& file, std::uint32_t offset) {
    Place place;
    bool inside = false;
    for (const Span& span : file_regions(file)) {
        // With tracks at 100-200 and 150-180, offset 160 yields the second, with begin 150; on
        // equal starts the later in the walk wins.
        if (span.begin <= offset && offset < span.end && (!inside || span.begin >= place.begin)) {
            place = {span.key, false, span.begin};
            inside = true;
        }
    }
    if (inside) {
        return place;
    }
    for (const Gap& gap : file_gaps(file)) {
        // The first test keeps the subtraction from wrapping, and no sum of offset and size is
        // formed that could overflow.
        if (gap.offset <= offset && offset - gap.offset < gap.size) {
            return {gap.after, true, gap.offset};
        }
    }
    return {{}, true, offset};
}

} // namespace bsq
