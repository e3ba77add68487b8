#include "diff/comparison.h"

#include "diff/alignment.h"
#include "diff/regions.h"
#include "fields/fields.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"
#include "walk/walk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace bsq {

namespace {

// ---- parameter blocks --------------------------------------------------------

// The fields' tables, by record.
std::span<const Field> record_fields(FieldRecord record) {
    switch (record) {
    case FieldRecord::params: return params_fields;
    case FieldRecord::kbd_part: return kbd_part_fields;
    case FieldRecord::track_control: return track_control_fields;
    }
    return {};
}

constexpr std::uint32_t record_start(FieldRecord record, std::int16_t index) {
    switch (record) {
    case FieldRecord::params: return 0;
    case FieldRecord::kbd_part:
        return static_cast<std::uint32_t>(offsetof(BseqParams, kbd1) +
                                          sizeof(KbdPart) * static_cast<std::size_t>(index));
    case FieldRecord::track_control:
        return static_cast<std::uint32_t>(offsetof(BseqParams, track_control) +
                                          sizeof(TrackControl) * static_cast<std::size_t>(index));
    }
    return 0;
}
static_assert(record_start(FieldRecord::kbd_part, 1) == offsetof(BseqParams, kbd2));

// The bits of each byte of a parameter block that a shown field or the name
// holds; a byte whose other bits differ is shown as bytes.
using BlockMask = std::array<std::uint8_t, params_size>;

consteval void add_fields(BlockMask& mask, std::span<const Field> fields, std::uint32_t start) {
    for (const Field& field : fields) {
        if (field.shown == Shown::raw) {
            continue;
        }
        if (field.bit != whole) {
            mask[start + field.offset] |= static_cast<std::uint8_t>(1U << field.bit);
            continue;
        }
        for (std::uint32_t i = 0; i < field.width; ++i) {
            mask[start + field.offset + i] = 0xFF;
        }
    }
}

consteval BlockMask make_block_mask() {
    BlockMask mask{};
    for (std::size_t i = 0; i < sizeof(BseqParams::name); ++i) {
        mask[offsetof(BseqParams, name) + i] = 0xFF;
    }
    add_fields(mask, params_fields, record_start(FieldRecord::params, 0));
    for (std::int16_t i = 0; i < 2; ++i) {
        add_fields(mask, kbd_part_fields, record_start(FieldRecord::kbd_part, i));
    }
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        add_fields(mask, track_control_fields, record_start(FieldRecord::track_control, i));
    }
    return mask;
}

constexpr BlockMask block_mask = make_block_mask();
// Bytes 33..43 and 166..194 are not interpreted; bits 5..7 of the chord
// switches are not either.
static_assert(block_mask[33] == 0 && block_mask[43] == 0 && block_mask[44] == 0xFF);
static_assert(block_mask[165] == 0xFF && block_mask[166] == 0 && block_mask[194] == 0);
static_assert(block_mask[offsetof(BseqParams, chord_flags)] == 0x1F);

// A difference of a parameter block, and its offset in the block, by which
// the block's differences are put in order.
struct BlockItem {
    std::uint32_t offset;
    Difference difference;
};

// Whether each file holds the block, and where it starts.
struct Blocks {
    const BsqFile& old_file;
    const BsqFile& new_file;
    std::int16_t bseq;
    bool in_old;
    bool in_new;
    std::uint32_t start;
};

Side block_side(bool present, std::uint32_t offset, std::uint32_t size) {
    return present ? Side{true, offset, size} : Side{};
}

Difference block_difference(const Blocks& b, DifferenceKind kind, std::uint32_t offset,
                            std::uint32_t size) {
    Difference d;
    d.kind = kind;
    d.region = {Region::params, b.bseq, -1};
    d.old_side = block_side(b.in_old, b.start + offset, size);
    d.new_side = block_side(b.in_new, b.start + offset, size);
    return d;
}

const std::uint8_t* block_bytes(const BsqFile& file, std::int16_t bseq) {
    return record_bytes(file.params[bseq]);
}

void add_name(const Blocks& b, std::vector<BlockItem>& items) {
    const std::uint32_t at = offsetof(BseqParams, name);
    const std::uint32_t size = sizeof(BseqParams::name);
    if (b.in_old && b.in_new &&
        std::memcmp(block_bytes(b.old_file, b.bseq) + at, block_bytes(b.new_file, b.bseq) + at,
                    size) == 0) {
        return;
    }
    items.push_back({at, block_difference(b, DifferenceKind::name, at, size)});
}

void add_record_fields(const Blocks& b, FieldRecord record, std::int16_t index,
                       std::vector<BlockItem>& items) {
    const std::uint32_t start = record_start(record, index);
    const std::span<const Field> fields = record_fields(record);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        if (field.shown == Shown::raw) {
            continue;
        }
        if (b.in_old && b.in_new &&
            stored_value(field, block_bytes(b.old_file, b.bseq) + start) ==
                stored_value(field, block_bytes(b.new_file, b.bseq) + start)) {
            continue;
        }
        const std::uint32_t at = start + field.offset;
        Difference d = block_difference(b, DifferenceKind::field, at, field.width);
        d.record = record;
        d.record_index = index;
        d.field = static_cast<std::uint8_t>(i);
        items.push_back({at, d});
    }
}

// The runs of bytes whose bits outside the shown fields differ; of a block
// that one file lacks, every byte that a field does not wholly show.
void add_unshown_bytes(const Blocks& b, std::vector<BlockItem>& items) {
    const auto differs = [&b](std::uint32_t i) {
        if (!b.in_old || !b.in_new) {
            return block_mask[i] != 0xFF;
        }
        const auto bits = static_cast<std::uint8_t>(block_bytes(b.old_file, b.bseq)[i] ^
                                                    block_bytes(b.new_file, b.bseq)[i]);
        return (bits & static_cast<std::uint8_t>(~block_mask[i])) != 0;
    };
    for (std::uint32_t i = 0; i < params_size;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        const std::uint32_t first = i;
        while (i < params_size && differs(i)) {
            ++i;
        }
        items.push_back({first, block_difference(b, DifferenceKind::bytes, first, i - first)});
    }
}

void compare_block(const BsqFile& old_file, const BsqFile& new_file, std::int16_t bseq,
                   Comparison& result) {
    const Blocks b{old_file,
                   new_file,
                   bseq,
                   bseq < old_file.blocks,
                   bseq < new_file.blocks,
                   params_start + params_size * static_cast<std::uint32_t>(bseq)};
    if (!b.in_old && !b.in_new) {
        return;
    }
    std::vector<BlockItem> items;
    add_name(b, items);
    add_record_fields(b, FieldRecord::params, 0, items);
    for (std::int16_t i = 0; i < 2; ++i) {
        add_record_fields(b, FieldRecord::kbd_part, i, items);
    }
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        add_record_fields(b, FieldRecord::track_control, i, items);
    }
    add_unshown_bytes(b, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const BlockItem& x, const BlockItem& y) { return x.offset < y.offset; });
    for (const BlockItem& item : items) {
        result.differences.push_back(item.difference);
    }
}

// ---- bytes -------------------------------------------------------------------

// The runs of differing bytes of a region that both files hold alike, from
// `offset` on.
void compare_fixed_bytes(const BsqFile& old_file, const BsqFile& new_file, RegionKey region,
                         std::uint32_t offset, std::uint32_t size, Comparison& result) {
    const std::uint8_t* const a = old_file.image.get() + offset;
    const std::uint8_t* const b = new_file.image.get() + offset;
    for (std::uint32_t i = 0; i < size;) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        const std::uint32_t first = i;
        while (i < size && a[i] != b[i]) {
            ++i;
        }
        Difference d;
        d.kind = DifferenceKind::bytes;
        d.region = region;
        d.old_side = {true, offset + first, i - first};
        d.new_side = d.old_side;
        result.differences.push_back(d);
    }
}

// The run of bytes after `key` in a file: empty when there is none; without
// the zero bytes that pad a track to its paragraph.
Side gap_after(const BsqFile& file, const std::vector<Gap>& gaps, const RegionKey& key) {
    std::uint32_t end = 0;
    if (!region_end(file, key, end)) {
        return {};
    }
    Side side{true, end, 0};
    const auto gap =
        std::find_if(gaps.begin(), gaps.end(), [&key](const Gap& g) { return g.after == key; });
    if (gap == gaps.end()) {
        return side;
    }
    side = {true, gap->offset, gap->size};
    if (key.region == Region::track) {
        const std::uint32_t padding = std::min(
            side.size,
            (paragraph_size - (side.offset - event_area_start) % paragraph_size) % paragraph_size);
        const std::uint8_t* const bytes = file.image.get() + side.offset;
        if (std::all_of(bytes, bytes + padding, [](std::uint8_t x) { return x == 0; })) {
            side.offset += padding;
            side.size -= padding;
        }
    }
    return side;
}

// The bytes after `key` in each file, less those that both begin and end
// with.
void compare_gaps(const BsqFile& old_file, const std::vector<Gap>& old_gaps,
                  const BsqFile& new_file, const std::vector<Gap>& new_gaps, const RegionKey& key,
                  Comparison& result) {
    Side a = gap_after(old_file, old_gaps, key);
    Side b = gap_after(new_file, new_gaps, key);
    if (a.size == 0 && b.size == 0) {
        return;
    }
    if (a.present && b.present) {
        const std::uint8_t* const x = old_file.image.get();
        const std::uint8_t* const y = new_file.image.get();
        while (a.size > 0 && b.size > 0 && x[a.offset] == y[b.offset]) {
            ++a.offset;
            --a.size;
            ++b.offset;
            --b.size;
        }
        while (a.size > 0 && b.size > 0 && x[a.offset + a.size - 1] == y[b.offset + b.size - 1]) {
            --a.size;
            --b.size;
        }
        if (a.size == 0 && b.size == 0) {
            return;
        }
    }
    Difference d;
    d.kind = DifferenceKind::bytes;
    d.region = key;
    d.outside = true;
    d.old_side = a;
    d.new_side = b;
    result.differences.push_back(d);
}

// ---- the directory -------------------------------------------------------------

constexpr std::int16_t last_word = directory_words - 1;

std::uint32_t word_offset(std::int16_t word) {
    return directory_start + 2 * static_cast<std::uint32_t>(word);
}

// E(0, 0) by its value; the last word, which follows the last slot, by its
// distance from the entry before it, so that it is no difference when only
// the tracks before it grew or shrank.
void compare_directory(const BsqFile& old_file, const BsqFile& new_file, Comparison& result) {
    const bool in_old = old_file.has_directory;
    const bool in_new = new_file.has_directory;
    if (!in_old && !in_new) {
        return;
    }
    const auto value = [](const BsqFile& file, std::int16_t word) {
        return word_le(file.directory.words[word]);
    };
    const auto distance = [&value](const BsqFile& file) {
        return static_cast<std::uint16_t>(value(file, last_word) - value(file, last_word - 1));
    };
    const bool both = in_old && in_new;
    const bool first_differs = !both || value(old_file, 0) != value(new_file, 0);
    const bool last_differs = !both || distance(old_file) != distance(new_file);
    for (const std::int16_t word : {std::int16_t{0}, last_word}) {
        if (word == 0 ? !first_differs : !last_differs) {
            continue;
        }
        Difference d;
        d.kind = DifferenceKind::word;
        d.region = {Region::directory, -1, -1};
        d.word = word;
        d.old_side = block_side(in_old, word_offset(word), 2);
        d.new_side = block_side(in_new, word_offset(word), 2);
        result.differences.push_back(d);
    }
}

// ---- tracks ------------------------------------------------------------------

// A file's side of a track: whether the listing lists it, and where the
// directory says it starts, also when it is empty.
Side track_side(const BsqFile& file, std::int16_t bseq, std::int16_t slot) {
    if (!file.has_directory) {
        return {};
    }
    return {!track_is_empty(file.directory, bseq, slot),
            track_start_offset(file.directory, bseq, slot), 0};
}

TrackEvents listed_events(const BsqFile& file, std::int16_t bseq, std::int16_t slot) {
    return file.has_directory ? file.tracks[bseq][slot] : TrackEvents{};
}

void compare_track(const BsqFile& old_file, const BsqFile& new_file, std::int16_t bseq,
                   std::int16_t slot, Comparison& result) {
    const TrackEvents a = listed_events(old_file, bseq, slot);
    const TrackEvents b = listed_events(new_file, bseq, slot);
    if (a.count == b.count &&
        (a.count == 0 || std::memcmp(a.first, b.first, a.count * sizeof(EventWord)) == 0)) {
        return;
    }
    Difference d;
    d.kind = DifferenceKind::events;
    d.region = {Region::track, bseq, slot};
    d.old_side = track_side(old_file, bseq, slot);
    d.new_side = track_side(new_file, bseq, slot);
    d.first_edit = result.edits.size();
    d.by_place = !align_track_events(a, b, slot, result.edits);
    d.edit_count = result.edits.size() - d.first_edit;
    result.differences.push_back(d);
}

} // namespace

std::uint32_t record_offset(std::int16_t bseq, FieldRecord record, std::int16_t index) {
    return params_start + params_size * static_cast<std::uint32_t>(bseq) +
           record_start(record, index);
}

namespace {

// Each region of the two files in turn, and the bytes after it.
struct CompareRegions {
    const BsqFile& old_file;
    const BsqFile& new_file;
    const std::vector<Gap> old_gaps;
    const std::vector<Gap> new_gaps;
    Comparison& result;

    void gaps_after(const RegionKey& key) {
        compare_gaps(old_file, old_gaps, new_file, new_gaps, key, result);
    }
    void header() {
        const RegionKey header{Region::header, -1, -1};
        compare_fixed_bytes(old_file, new_file, header, 0, header_size, result);
        gaps_after(header);
    }
    void params(std::int16_t bseq) {
        compare_block(old_file, new_file, bseq, result);
        gaps_after({Region::params, bseq, -1});
    }
    void directory() {
        compare_directory(old_file, new_file, result);
        gaps_after({Region::directory, -1, -1});
    }
    void track(std::int16_t bseq, std::int16_t slot) {
        compare_track(old_file, new_file, bseq, slot, result);
        gaps_after({Region::track, bseq, slot});
    }
};

} // namespace

void compare_files(const BsqFile& old_file, const BsqFile& new_file, Comparison& result) {
    CompareRegions regions{old_file, new_file, file_gaps(old_file), file_gaps(new_file), result};
    walk_layout(regions);
}

} // namespace bsq
