// Which field reads each bit of the header, of a parameter block and of a
// track control record, known once and derived from the field tables
// (fields.h) and the records (model/records.h, model/layout.h): for a byte
// of a region, the field that reads some of its bits and the bits that no
// field reads. The document's bytes not interpreted, the names file's check
// of a named piece and a survey of a file's unread bits all read it here.
#pragma once

#include "fields/fields.h"
#include "model/layout.h"
#include "model/records.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bsq {

// The blocks that fields are read from: the 16-byte header, a 195-byte
// parameter block (its keyboard parts and track control records among its
// bytes), and a 15-byte track control record on its own, the same for all
// eight of a block.
enum class FieldRegion : std::uint8_t { header, params, control };

constexpr std::uint32_t region_size(FieldRegion region) {
    switch (region) {
    case FieldRegion::header: return header_size;
    case FieldRegion::params: return params_size;
    case FieldRegion::control: return sizeof(TrackControl);
    }
    return 0;
}

// The document's keys of the records inside a parameter block.
inline constexpr const char* kbd_part_keys[2] = {"kbd1", "kbd2"};
inline constexpr const char* track_control_key = "track_control";

// The bits of each of its bytes that a field reads. A bit field reads its
// bit; dynamic_velocity shows bit 0 alone, a track status bits 0..2 (the
// route and the mute, records.h); a raw field reads no bits of its own
// (chord_flags: its bits are the chord switches', the fields after it).
constexpr std::uint8_t field_mask(const Field& field) {
    if (field.bit != whole) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(field.bit));
    }
    switch (field.shown) {
    case Shown::low_bit_on_off: return 0x01;
    case Shown::track_status:
        return static_cast<std::uint8_t>(track_status_route_bits | track_status_mute_bit);
    case Shown::raw: return 0x00;
    default: return 0xFF;
    }
}

// Where a field lies in a region: the bytes it reads and the bits of each.
struct FieldSpan {
    const char* record;  // "" for a field of the region's own record; else a
                         // keyboard part's key, or track_control_key
    std::int8_t index;   // track_control_key's record, 0..7; -1 otherwise
    const char* name;    // the document's name of the field
    std::uint8_t offset; // first byte in the region
    std::uint8_t size;   // bytes
    std::uint8_t mask;   // the bits read of each byte
};

// The BSEQ's name (params 0..9) and the header's magic (0..3), which are
// read but are no field of the tables.
inline constexpr FieldSpan bseq_name_span = {
    "", -1, "name", offsetof(BseqParams, name), sizeof(BseqParams::name), 0xFF};
inline constexpr FieldSpan magic_span = {
    "", -1, "magic", offsetof(BsqHeader, magic), sizeof(BsqHeader::magic), 0xFF};

namespace ownership_detail {

template <std::size_t N> consteval std::size_t read_fields(const Field (&table)[N]) {
    std::size_t count = 0;
    for (const Field& field : table) {
        if (field_mask(field) != 0) {
            ++count;
        }
    }
    return count;
}

// The table's fields that read bits, at `base` in the region.
template <std::size_t N>
consteval FieldSpan* add_spans(FieldSpan* at, const Field (&table)[N], std::uint32_t base,
                               const char* record, std::int8_t index) {
    for (const Field& field : table) {
        if (field_mask(field) != 0) {
            *at++ = {record,          index,
                     field.json_name, static_cast<std::uint8_t>(base + field.offset),
                     field.width,     field_mask(field)};
        }
    }
    return at;
}

inline constexpr std::size_t params_span_count =
    1 + read_fields(params_fields) + 2 * read_fields(kbd_part_fields) +
    track_control_count * read_fields(track_control_fields);

consteval std::array<FieldSpan, params_span_count> params_spans() {
    std::array<FieldSpan, params_span_count> spans{};
    FieldSpan* at = spans.data();
    *at++ = bseq_name_span;
    at = add_spans(at, params_fields, 0, "", -1);
    at = add_spans(at, kbd_part_fields, offsetof(BseqParams, kbd1), kbd_part_keys[0], -1);
    at = add_spans(at, kbd_part_fields, offsetof(BseqParams, kbd2), kbd_part_keys[1], -1);
    for (std::uint32_t k = 0; k < track_control_count; ++k) {
        const auto base = static_cast<std::uint32_t>(offsetof(BseqParams, track_control) +
                                                     sizeof(TrackControl) * k);
        at = add_spans(at, track_control_fields, base, track_control_key,
                       static_cast<std::int8_t>(k));
    }
    return spans;
}

consteval std::array<FieldSpan, read_fields(track_control_fields)> control_spans() {
    std::array<FieldSpan, read_fields(track_control_fields)> spans{};
    add_spans(spans.data(), track_control_fields, 0, "", -1);
    return spans;
}

inline constexpr std::array<FieldSpan, 1> header_span_table = {magic_span};
inline constexpr auto params_span_table = params_spans();
inline constexpr auto control_span_table = control_spans();

} // namespace ownership_detail

// Every field of the region that reads bits, in the tables' order.
constexpr std::span<const FieldSpan> field_spans(FieldRegion region) {
    switch (region) {
    case FieldRegion::header: return ownership_detail::header_span_table;
    case FieldRegion::params: return ownership_detail::params_span_table;
    case FieldRegion::control: return ownership_detail::control_span_table;
    }
    return {};
}

// True when `span` reads byte `byte` of its region.
constexpr bool span_holds(const FieldSpan& span, std::uint32_t byte) {
    return byte >= span.offset && byte < std::uint32_t{span.offset} + span.size;
}

// The field that reads some of `bits` of byte `byte` of the region, the
// first in the tables' order; nullptr when no field reads any of them.
constexpr const FieldSpan* field_reading(FieldRegion region, std::uint32_t byte,
                                         std::uint8_t bits) {
    for (const FieldSpan& span : field_spans(region)) {
        if (span_holds(span, byte) && (span.mask & bits) != 0) {
            return &span;
        }
    }
    return nullptr;
}

// The bits of byte `byte` of the region that some field reads.
constexpr std::uint8_t read_mask(FieldRegion region, std::uint32_t byte) {
    std::uint8_t bits = 0;
    for (const FieldSpan& span : field_spans(region)) {
        if (span_holds(span, byte)) {
            bits = static_cast<std::uint8_t>(bits | span.mask);
        }
    }
    return bits;
}

// The bits of byte `byte` of the region that no field reads.
constexpr std::uint8_t unread_mask(FieldRegion region, std::uint32_t byte) {
    return static_cast<std::uint8_t>(~read_mask(region, byte));
}

// ---- the ownership against the records --------------------------------------

namespace ownership_detail {

constexpr FieldRegion regions[] = {FieldRegion::header, FieldRegion::params, FieldRegion::control};

// Every span within its region, its bits those of one run (so that a piece
// of it is written N.B-C), and no bit read by two.
consteval bool spans_are_apart() {
    for (const FieldRegion region : regions) {
        const std::span<const FieldSpan> spans = field_spans(region);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const FieldSpan& a = spans[i];
            const unsigned run = a.mask >> static_cast<unsigned>(std::countr_zero(a.mask));
            if (a.mask == 0 || a.size == 0 || (run & (run + 1)) != 0 ||
                (a.mask != 0xFF && a.size != 1) ||
                std::uint32_t{a.offset} + a.size > region_size(region)) {
                return false;
            }
            for (std::size_t j = i + 1; j < spans.size(); ++j) {
                const FieldSpan& b = spans[j];
                const bool bytes_meet =
                    a.offset < b.offset + b.size && b.offset < a.offset + a.size;
                if (bytes_meet && (a.mask & b.mask) != 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

// True when exactly the bytes [first, first + size) of the region are read
// by no field among the bytes [from, to).
consteval bool unread_exactly(FieldRegion region, std::uint32_t from, std::uint32_t to,
                              std::uint32_t first, std::uint32_t size) {
    for (std::uint32_t byte = from; byte < to; ++byte) {
        const bool member = byte >= first && byte < first + size;
        if ((read_mask(region, byte) == 0) != member) {
            return false;
        }
    }
    return true;
}

// A track control record reads the same bits on its own as each of the
// eight does in its parameter block.
consteval bool records_agree() {
    for (std::uint32_t k = 0; k < track_control_count; ++k) {
        for (std::uint32_t byte = 0; byte < sizeof(TrackControl); ++byte) {
            const auto in_block = static_cast<std::uint32_t>(offsetof(BseqParams, track_control) +
                                                             k * sizeof(TrackControl) + byte);
            if (read_mask(FieldRegion::control, byte) != read_mask(FieldRegion::params, in_block)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace ownership_detail

static_assert(ownership_detail::spans_are_apart(), "each bit read by one field at most");
static_assert(ownership_detail::records_agree(), "a track control record alone and in its block");
// The bytes that no field reads are the records' members not interpreted:
// the header's after the magic, the block's at 33 and at 166.
static_assert(ownership_detail::unread_exactly(FieldRegion::header, 0, header_size,
                                               offsetof(BsqHeader, not_examined),
                                               sizeof(BsqHeader::not_examined)));
static_assert(ownership_detail::unread_exactly(FieldRegion::params, 0,
                                               offsetof(BseqParams, track_control),
                                               offsetof(BseqParams, not_interpreted_33),
                                               sizeof(BseqParams::not_interpreted_33)));
static_assert(ownership_detail::unread_exactly(FieldRegion::params,
                                               offsetof(BseqParams, track_control), params_size,
                                               offsetof(BseqParams, not_interpreted_166),
                                               sizeof(BseqParams::not_interpreted_166)));

} // namespace bsq
