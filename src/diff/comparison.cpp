#include "diff/comparison.h"

#include "diff/alignment.h"
#include "diff/regions.h"
#include "fields/fields.h"
#include "fields/ownership.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"
#include "walk/walk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>

namespace bsq {

namespace {

// ---- parameter blocks --------------------------------------------------------

// The fields' tables, by record.
std::span<const Field> record_fields(FieldRecord record) {
    // There is no default case, so a new kind of record needs a case here and in record_start;
    // without one, this falls through to an empty table and the record's fields would go
    // uncompared.
    switch (record) {
    case FieldRecord::params: return params_fields;
    case FieldRecord::kbd_part: return kbd_part_fields;
    case FieldRecord::track_control: return track_control_fields;
    }
    return {};
}

// The offset of a record within its parameter block, not within the file. The index counts records
// of the same kind from 0 and is ignored for params, whose fields are counted from the block's
// start.
constexpr std::uint32_t record_start(FieldRecord record, std::int16_t index) {
    switch (record) {
    case FieldRecord::params: return 0;
    case FieldRecord::kbd_part:
        // kbd1 and kbd2 are separate members but are addressed as an array of two, which holds
        // only while nothing lies between them; the assertion after the function checks that.
        return static_cast<std::uint32_t>(offsetof(BseqParams, kbd1) +
                                          sizeof(KbdPart) * static_cast<std::size_t>(index));
    case FieldRecord::track_control:
        return static_cast<std::uint32_t>(offsetof(BseqParams, track_control) +
                                          sizeof(TrackControl) * static_cast<std::size_t>(index));
    }
    return 0;
}
static_assert(record_start(FieldRecord::kbd_part, 1) == offsetof(BseqParams, kbd2));

// The bits of each byte of a parameter block that a field or the name reads
// (fields/ownership.h); a byte whose other bits differ is shown as bytes, not
// interpreted, as a byte that no field reads.
using BlockMask = std::array<std::uint8_t, params_size>;

consteval BlockMask make_block_mask() {
    BlockMask mask{};
    for (std::uint32_t i = 0; i < params_size; ++i) {
        mask[i] = read_mask(FieldRegion::params, i);
    }
    return mask;
}

constexpr BlockMask block_mask = make_block_mask();
// Bytes 33..43 and 166..194 are not interpreted; bits 5..7 of the chord
// switches are not either.
static_assert(block_mask[33] == 0 && block_mask[43] == 0 && block_mask[44] == 0xFF);
static_assert(block_mask[165] == 0xFF && block_mask[166] == 0 && block_mask[194] == 0);
static_assert(block_mask[offsetof(BseqParams, chord_flags)] == 0x1F);
static_assert(block_mask[offsetof(BseqParams, name)] == 0xFF);
static_assert(block_mask[offsetof(BseqParams, dynamic_velocity)] == 0x01);

// A difference of a parameter block, and its offset in the block, by which
// the block's differences are put in order.
struct BlockItem {
    // Relative to the block's start, unlike the offsets in the difference's sides, which count
    // from the start of the file.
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
    const NamesFile* names;
};

// An absent side gets offset and size 0 whatever was passed in, so its offset must not be read as
// a place in the file.
Side block_side(bool present, std::uint32_t offset, std::uint32_t size) {
    return present ? Side{true, offset, size} : Side{};
}

// Builds what name, field and byte differences have in common. The offset is relative to the block
// and is turned into a file offset here; the callers that report fields fill in the record and
// field number afterwards.
Difference block_difference(const Blocks& b, DifferenceKind kind, std::uint32_t offset,
                            std::uint32_t size) {
    Difference d;
    d.kind = kind;
    d.region = {Region::params, b.bseq, -1};
    d.old_side = block_side(b.in_old, b.start + offset, size);
    d.new_side = block_side(b.in_new, b.start + offset, size);
    return d;
}

// The block as plain bytes, so that offsets from the field tables and from offsetof can be applied
// to it. The file must hold the block: callers test in_old and in_new first.
const std::uint8_t* block_bytes(const BsqFile& file, std::int16_t bseq) {
    return record_bytes(file.params[bseq]);
}

// The whole name field is compared, including bytes after a terminating zero, so two names that
// read alike can still be reported.
void add_name(const Blocks& b, std::vector<BlockItem>& items) {
    const std::uint32_t at = offsetof(BseqParams, name);
    const std::uint32_t size = sizeof(BseqParams::name);
    // The presence tests come first so that memcmp is reached only when both blocks exist; with
    // one missing, the name is reported without a comparison.
    if (b.in_old && b.in_new &&
        std::memcmp(block_bytes(b.old_file, b.bseq) + at, block_bytes(b.new_file, b.bseq) + at,
                    size) == 0) {
        return;
    }
    items.push_back({at, block_difference(b, DifferenceKind::name, at, size)});
}

// The bits of a field that it reads: a byte's other bits are its own only
// in the file, and are told as not interpreted when they differ.
std::int32_t read_bits(const Field& field, const std::uint8_t* record) {
    if (field.bit == whole && field.width == 1 && field_mask(field) != 0xFF) {
        return record[field.offset] & field_mask(field);
    }
    return stored_value(field, record);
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
            read_bits(field, block_bytes(b.old_file, b.bseq) + start) ==
                read_bits(field, block_bytes(b.new_file, b.bseq) + start)) {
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

// The named pieces of a block that differ: a piece of a parameter block, and
// a piece of a track control record in each of the block's eight.
void add_named(const Blocks& b, std::vector<BlockItem>& items) {
    if (b.names == nullptr) {
        return;
    }
    const auto add = [&b, &items](const NamedPiece& piece, std::int16_t index, FieldRecord record,
                                  std::int16_t record_index) {
        const std::uint32_t start = record_start(record, record_index);
        if (b.in_old && b.in_new &&
            piece_value(piece, block_bytes(b.old_file, b.bseq) + start) ==
                piece_value(piece, block_bytes(b.new_file, b.bseq) + start)) {
            return;
        }
        const std::uint32_t at = start + piece.offset;
        Difference d = block_difference(b, DifferenceKind::named, at, piece.size);
        d.record = record;
        d.record_index = record_index;
        d.word = index;
        items.push_back({at, d});
    };
    const std::vector<NamedPiece>& pieces = b.names->pieces;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto index = static_cast<std::int16_t>(i);
        if (pieces[i].region == FieldRegion::params) {
            add(pieces[i], index, FieldRecord::params, 0);
        } else if (pieces[i].region == FieldRegion::control) {
            for (std::int16_t r = 0; r < track_control_count; ++r) {
                add(pieces[i], index, FieldRecord::track_control, r);
            }
        }
    }
}

// The bits of byte `i` of a block that a field, the name or a named piece
// holds.
std::uint8_t held_bits(const Blocks& b, std::uint32_t i) {
    return b.names == nullptr ? block_mask[i]
                              : static_cast<std::uint8_t>(
                                    block_mask[i] | named_bits(*b.names, FieldRegion::params, i));
}

// The runs of bytes whose bits outside the shown fields and named pieces
// differ; of a block that one file lacks, every byte that they do not
// wholly hold.
void add_unshown_bytes(const Blocks& b, std::vector<BlockItem>& items) {
    const auto differs = [&b](std::uint32_t i) {
        const std::uint8_t held = held_bits(b, i);
        if (!b.in_old || !b.in_new) {
            return held != 0xFF;
        }
        const auto bits = static_cast<std::uint8_t>(block_bytes(b.old_file, b.bseq)[i] ^
                                                    block_bytes(b.new_file, b.bseq)[i]);
        return (bits & static_cast<std::uint8_t>(~held)) != 0;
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

void compare_block(const BsqFile& old_file, const BsqFile& new_file, const NamesFile* names,
                   std::int16_t bseq, Comparison& result) {
    const Blocks b{old_file,
                   new_file,
                   bseq,
                   bseq < old_file.blocks,
                   bseq < new_file.blocks,
                   params_start + params_size * static_cast<std::uint32_t>(bseq),
                   names};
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
    add_named(b, items);
    add_unshown_bytes(b, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const BlockItem& x, const BlockItem& y) { return x.offset < y.offset; });
    for (const BlockItem& item : items) {
        result.differences.push_back(item.difference);
    }
}

// ---- bytes -------------------------------------------------------------------

// The runs of differing bytes of a region that both files hold alike, from
// `offset` on, or (`outside`) of the bytes after it.
void compare_fixed_bytes(const BsqFile& old_file, const BsqFile& new_file, RegionKey region,
                         bool outside, std::uint32_t offset, std::uint32_t size,
                         Comparison& result) {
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
        d.outside = outside;
        d.old_side = {true, offset + first, i - first};
        d.new_side = d.old_side;
        result.differences.push_back(d);
    }
}

// The header's named pieces that differ, then its runs of bytes whose bits
// outside them differ.
void compare_header(const BsqFile& old_file, const BsqFile& new_file, const NamesFile* names,
                    Comparison& result) {
    const RegionKey header{Region::header, -1, -1};
    if (names == nullptr) {
        compare_fixed_bytes(old_file, new_file, header, false, 0, header_size, result);
        return;
    }
    const std::uint8_t* const a = old_file.image.get();
    const std::uint8_t* const b = new_file.image.get();
    for (std::size_t i = 0; i < names->pieces.size(); ++i) {
        const NamedPiece& piece = names->pieces[i];
        if (piece.region != FieldRegion::header || piece_value(piece, a) == piece_value(piece, b)) {
            continue;
        }
        Difference d;
        d.kind = DifferenceKind::named;
        d.region = header;
        d.word = static_cast<std::int16_t>(i);
        d.old_side = {true, piece.offset, piece.size};
        d.new_side = d.old_side;
        result.differences.push_back(d);
    }
    const auto differs = [&](std::uint32_t i) {
        const auto bits = static_cast<std::uint8_t>(a[i] ^ b[i]);
        return (bits & static_cast<std::uint8_t>(~named_bits(*names, FieldRegion::header, i))) != 0;
    };
    for (std::uint32_t i = 0; i < header_size;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        const std::uint32_t first = i;
        while (i < header_size && differs(i)) {
            ++i;
        }
        Difference d;
        d.kind = DifferenceKind::bytes;
        d.region = header;
        d.old_side = {true, first, i - first};
        d.new_side = d.old_side;
        result.differences.push_back(d);
    }
}

// The run of bytes after `key` in a file: empty when there is none; without
// the zero bytes that pad a track to its paragraph, unless `whole`.
Side gap_after(const BsqFile& file, const std::vector<Gap>& gaps, const RegionKey& key,
               bool whole) {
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
    if (key.region == Region::track && !whole) {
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

// The bytes after `key` in each file. Where they start at one offset in
// both, each byte against the byte at its offset, and what one file holds
// past the other's end of them; else, less the padding, less those that
// both begin and end with.
void compare_gaps(const BsqFile& old_file, const std::vector<Gap>& old_gaps,
                  const BsqFile& new_file, const std::vector<Gap>& new_gaps, const RegionKey& key,
                  Comparison& result) {
    const Side whole_a = gap_after(old_file, old_gaps, key, true);
    const Side whole_b = gap_after(new_file, new_gaps, key, true);
    if (whole_a.present && whole_b.present && whole_a.offset == whole_b.offset) {
        const std::uint32_t common = std::min(whole_a.size, whole_b.size);
        compare_fixed_bytes(old_file, new_file, key, true, whole_a.offset, common, result);
        if (whole_a.size != whole_b.size) {
            Difference d;
            d.kind = DifferenceKind::bytes;
            d.region = key;
            d.outside = true;
            d.old_side = {true, whole_a.offset + common, whole_a.size - common};
            d.new_side = {true, whole_b.offset + common, whole_b.size - common};
            result.differences.push_back(d);
        }
        return;
    }
    Side a = gap_after(old_file, old_gaps, key, false);
    Side b = gap_after(new_file, new_gaps, key, false);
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
        // The cast keeps the distance modulo 65536, so it comes out right even when the last word
        // has wrapped past the one before it: 0x0010 after 0xFFF0 gives 0x0020.
        return static_cast<std::uint16_t>(value(file, last_word) - value(file, last_word - 1));
    };
    const bool both = in_old && in_new;
    // With one directory missing, the test for both stops the evaluation before the words are
    // read, and both words are reported.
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
    // The directory functions need a directory, so a file without one gives an absent side at
    // offset 0.
    if (!file.has_directory) {
        return {};
    }
    return {!track_is_empty(file.directory, bseq, slot),
            track_start_offset(file.directory, bseq, slot), 0};
}

// A file without a directory counts as having empty tracks, so the other file's events all come
// out as removed or inserted.
TrackEvents listed_events(const BsqFile& file, std::int16_t bseq, std::int16_t slot) {
    return file.has_directory ? file.tracks[bseq][slot] : TrackEvents{};
}

void compare_track(const BsqFile& old_file, const BsqFile& new_file, std::int16_t bseq,
                   std::int16_t slot, Comparison& result) {
    const TrackEvents a = listed_events(old_file, bseq, slot);
    const TrackEvents b = listed_events(new_file, bseq, slot);
    // The test for 0 keeps memcmp from being called on the pointers of two empty tracks, which may
    // be null.
    if (a.count == b.count &&
        (a.count == 0 || std::memcmp(a.first, b.first, a.count * sizeof(EventWord)) == 0)) {
        return;
    }
    Difference d;
    d.kind = DifferenceKind::events;
    d.region = {Region::track, bseq, slot};
    d.old_side = track_side(old_file, bseq, slot);
    d.new_side = track_side(new_file, bseq, slot);
    // The start must be noted before the alignment appends its edits, and the count taken after
    // it. Indexes are stored because the vector may move its elements as it grows.
    d.first_edit = result.edits.size();
    // The alignment yields false when it fell back to comparing by place, hence the negation.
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

// ---- moves and copies --------------------------------------------------------

// A hash of bytes, eight at a time: equal bytes, equal hashes; the bytes of
// two BSEQs or tracks whose hashes are equal are then compared.
std::uint64_t hash_bytes(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    for (; size >= 8; bytes += 8, size -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        hash = (hash ^ word) * multiplier;
        hash ^= hash >> 29U;
    }
    for (; size > 0; ++bytes, --size) {
        hash = (hash ^ *bytes) * multiplier;
    }
    return hash ^ (hash >> 32U);
}

// Of each BSEQ that a file holds whole (its parameter block and the
// directory) and has events in, the hash of its block and its tracks, and
// of each of its tracks.
struct FileHashes {
    bool held[bseq_count] = {};
    std::uint64_t bseq[bseq_count] = {};
    std::uint64_t track[bseq_count][tracks_per_bseq] = {};
};

std::size_t track_bytes(const TrackEvents& events) {
    return std::size_t{events.count} * sizeof(EventWord);
}

void hash_file(const BsqFile& file, FileHashes& hashes) {
    if (!file.has_directory) {
        return;
    }
    for (std::int16_t b = 0; b < file.blocks; ++b) {
        std::uint64_t hash = hash_bytes(block_bytes(file, b), params_size, 0);
        bool any_events = false;
        for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
            const TrackEvents& events = file.tracks[b][slot];
            hashes.track[b][slot] = hash_bytes(events.first, track_bytes(events), events.count);
            hash = hash_bytes(reinterpret_cast<const std::uint8_t*>(&hashes.track[b][slot]),
                              sizeof(std::uint64_t), hash);
            any_events = any_events || events.count > 0;
        }
        hashes.bseq[b] = hash;
        hashes.held[b] = any_events;
    }
}

bool same_track(const TrackEvents& a, const TrackEvents& b) {
    // An empty track has no bytes to compare, and may have no pointer.
    return a.count == b.count &&
           (a.count == 0 || std::memcmp(a.first, b.first, track_bytes(a)) == 0);
}

struct MoveSearch {
    const BsqFile& old_file;
    const BsqFile& new_file;
    FileHashes old_hashes;
    FileHashes new_hashes;

    bool same_bseq(std::int16_t old_bseq, std::int16_t new_bseq) const {
        if (!old_hashes.held[old_bseq] || !new_hashes.held[new_bseq] ||
            old_hashes.bseq[old_bseq] != new_hashes.bseq[new_bseq] ||
            std::memcmp(block_bytes(old_file, old_bseq), block_bytes(new_file, new_bseq),
                        params_size) != 0) {
            return false;
        }
        for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
            if (!same_track(old_file.tracks[old_bseq][slot], new_file.tracks[new_bseq][slot])) {
                return false;
            }
        }
        return true;
    }
    bool same_slot(std::int16_t bseq, std::int16_t old_slot, std::int16_t new_slot) const {
        const TrackEvents& a = old_file.tracks[bseq][old_slot];
        const TrackEvents& b = new_file.tracks[bseq][new_slot];
        return a.count > 0 &&
               old_hashes.track[bseq][old_slot] == new_hashes.track[bseq][new_slot] &&
               same_track(a, b);
    }
};

void find_track_moves(const MoveSearch& m, std::int16_t bseq, std::vector<Move>& moves) {
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        if (m.new_file.tracks[bseq][slot].count == 0 || m.same_slot(bseq, slot, slot)) {
            continue;
        }
        for (std::int16_t from = 0; from < tracks_per_bseq; ++from) {
            if (from != slot && m.same_slot(bseq, from, slot)) {
                moves.push_back({bseq, bseq, from, slot, m.same_slot(bseq, from, from)});
                break;
            }
        }
    }
}

// The BSEQs of NEW that are another BSEQ of OLD, then, in the BSEQs that
// both files hold and that are not moved, the tracks that are another
// track of OLD's BSEQ.
std::vector<Move> find_moves(const BsqFile& old_file, const BsqFile& new_file) {
    const auto m = std::make_unique<MoveSearch>(MoveSearch{old_file, new_file, {}, {}});
    hash_file(old_file, m->old_hashes);
    hash_file(new_file, m->new_hashes);
    std::vector<Move> moves;
    for (std::int16_t b = 0; b < bseq_count; ++b) {
        if (!m->new_hashes.held[b] || m->same_bseq(b, b)) {
            continue;
        }
        for (std::int16_t from = 0; from < bseq_count; ++from) {
            if (from != b && m->same_bseq(from, b)) {
                moves.push_back({from, b, -1, -1, m->same_bseq(from, from)});
                break;
            }
        }
    }
    for (std::int16_t b = 0; b < bseq_count; ++b) {
        const bool moved = std::any_of(moves.begin(), moves.end(),
                                       [b](const Move& move) { return move.new_bseq == b; });
        if (!moved && m->old_hashes.held[b] && m->new_hashes.held[b]) {
            find_track_moves(*m, b, moves);
        }
    }
    return moves;
}

// Whether a BSEQ of NEW, or a track of it (slot >= 0), is moved or copied.
bool is_moved(const std::vector<Move>& moves, std::int16_t bseq, std::int16_t slot) {
    return std::any_of(moves.begin(), moves.end(), [bseq, slot](const Move& move) {
        return move.new_bseq == bseq && (move.new_slot < 0 || move.new_slot == slot);
    });
}

// Each region of the two files in turn, and the bytes after it, but for
// the BSEQs and tracks moved or copied.
struct CompareRegions {
    const BsqFile& old_file;
    const BsqFile& new_file;
    const std::vector<Gap> old_gaps;
    const std::vector<Gap> new_gaps;
    const NamesFile* names;
    Comparison& result;

    void gaps_after(const RegionKey& key) {
        compare_gaps(old_file, old_gaps, new_file, new_gaps, key, result);
    }
    void header() {
        compare_header(old_file, new_file, names, result);
        gaps_after({Region::header, -1, -1});
    }
    void params(std::int16_t bseq) {
        if (is_moved(result.moves, bseq, -1)) {
            return;
        }
        compare_block(old_file, new_file, names, bseq, result);
        gaps_after({Region::params, bseq, -1});
    }
    void directory() {
        compare_directory(old_file, new_file, result);
        gaps_after({Region::directory, -1, -1});
    }
    void track(std::int16_t bseq, std::int16_t slot) {
        if (is_moved(result.moves, bseq, slot)) {
            return;
        }
        compare_track(old_file, new_file, bseq, slot, result);
        gaps_after({Region::track, bseq, slot});
    }
};

} // namespace

void compare_files(const BsqFile& old_file, const BsqFile& new_file, const NamesFile* names,
                   Comparison& result) {
    result.moves = find_moves(old_file, new_file);
    CompareRegions regions{old_file, new_file, file_gaps(old_file), file_gaps(new_file),
                           names,    result};
    walk_layout(regions);
}

} // namespace bsq
