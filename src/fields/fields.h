// Every field of a parameter block and of the records inside it, known once:
// where it lies in its record, how it is stored, how the listing shows it,
// what the JSON document calls it and what the listing prints before it.
// The listing (params/), the JSON document (document/) and whatever else
// compares or describes the records read their fields through these tables.
//
// The tables hold the offsets as numbers of their own; the static_asserts
// below hold each against its member of the record (model/records.h).
#pragma once

#include "model/layout.h"
#include "model/records.h"
#include "output/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace bsq {

// How the listing shows a field.
enum class Shown : std::uint8_t {
    program,         // a program name (program_name) of the word
    decimal,         // "%d" of the number, with `shown_offset` added
    on_off,          // "OFF" for 0, "ON " for any other value
    low_bit_on_off,  // "OFF" or "ON " of bit 0 alone; the value is the whole byte
    keyboard_assign, // keyboard_assign_name
    beat,            // a time signature (beat_name)
    note,            // a note name (note_name) with `shown_offset` as its octave offset
    pan,             // pan_name
    send_levels,     // send_levels_text
    track_status,    // track_status_name
    raw,             // not shown: the document has its value and no text
};

// Field::bit of a field that is a whole byte or word.
constexpr std::int8_t whole = -1;

struct Field {
    std::uint8_t offset; // in its record
    std::uint8_t width;  // 1 or 2 bytes, little-endian
    bool is_signed;      // two's complement of its width
    std::int8_t bit;     // 0..7: the field is that bit of its byte; `whole` otherwise
    Shown shown;
    std::int8_t shown_offset; // decimal: added to the number; note: the octave offset
    const char* json_name;
    // What the listing prints on the field's line right before its value:
    // the high end of a range, printed after the low end as in "1-127", has
    // "-". Empty for a field that the listing does not show.
    const char* label;
};

// The fields of a parameter block (BseqParams), in the order of the JSON
// document's "params"; the keyboard parts (kbd1, kbd2) go between
// chord_latch and keyboard_track_on, the track control records after all.
namespace params_field {
enum Index : std::uint8_t {
    arrangement,
    style,
    variation,
    tempo,
    keyboard_assign,
    chord_flags,
    chord_scan_low,
    chord_scan_high,
    bass_inversion,
    chord_hold,
    chord_latch,
    keyboard_track_on,
    control_track_on,
    chord_track_on,
    auto_tempo,
    beat,
    splitpoint,
    transpose,
    dynamic_velocity,
    next_bsq,
    auto_start,
    count,
};
} // namespace params_field

// The fields of a keyboard part (KbdPart).
namespace kbd_part_field {
enum Index : std::uint8_t { program, octave, count };
} // namespace kbd_part_field

// The fields of a track control record (TrackControl).
namespace track_control_field {
enum Index : std::uint8_t {
    program,
    volume,
    pan,
    send_levels,
    track_status,
    bendrange,
    transpose,
    detune,
    protect,
    channel,
    velocity_low,
    velocity_high,
    key_low,
    key_high,
    count,
};
} // namespace track_control_field

// clang-format off
inline constexpr Field params_fields[params_field::count] = {
    // offset, width, signed, bit, shown, shown offset, JSON name, label
    {10, 2, false, whole, Shown::program,         0,  "arrangement",       "Arrangement"},
    {12, 2, false, whole, Shown::program,         0,  "style",             "Style"},
    {14, 2, true,  whole, Shown::decimal,         1,  "variation",         "Variation"},
    {16, 1, false, whole, Shown::decimal,         tempo_offset, "tempo",   "Tempo"},
    {17, 1, false, whole, Shown::keyboard_assign, 0,  "keyboard_assign",   "Keyboardassign"},
    {18, 1, false, whole, Shown::raw,             0,  "chord_flags",       ""},
    {18, 1, false, 0,     Shown::on_off,          0,  "chord_scan_low",    "Chord scan low:"},
    {18, 1, false, 1,     Shown::on_off,          0,  "chord_scan_high",   "Chord scan high:"},
    {18, 1, false, 2,     Shown::on_off,          0,  "bass_inversion",    "Bass Inversion:"},
    {18, 1, false, 3,     Shown::on_off,          0,  "chord_hold",        "Chord hold:"},
    {18, 1, false, 4,     Shown::on_off,          0,  "chord_latch",       "Chord latch:"},
    {25, 1, false, whole, Shown::on_off,          0,  "keyboard_track_on", "Keyboard:"},
    {26, 1, false, whole, Shown::on_off,          0,  "control_track_on",  "Control:"},
    {27, 1, false, whole, Shown::on_off,          0,  "chord_track_on",    "Chord:"},
    {28, 1, false, whole, Shown::decimal,         tempo_offset, "auto_tempo", "AutoTempo:"},
    {29, 1, false, whole, Shown::beat,            0,  "beat",              "Beat:"},
    {30, 1, false, whole, Shown::note,            2,  "splitpoint",        "Splitpoint:"},
    {31, 1, true,  whole, Shown::decimal,         0,  "transpose",         "Transpose:"},
    {32, 1, false, whole, Shown::low_bit_on_off,  0,  "dynamic_velocity",  "DynamicVelocity:"},
    {44, 1, false, whole, Shown::decimal,         0,  "next_bsq",          "Next BSQ:"},
    {45, 1, false, whole, Shown::on_off,          0,  "auto_start",        "AutoStart:"},
};

inline constexpr Field kbd_part_fields[kbd_part_field::count] = {
    // offset, width, signed, bit, shown, shown offset, JSON name, label
    {0, 2, false, whole, Shown::program, 0, "program", "Program:"},
    {2, 1, true,  whole, Shown::decimal, 1, "octave",  "Octave:"},
};

inline constexpr Field track_control_fields[track_control_field::count] = {
    // offset, width, signed, bit, shown, shown offset, JSON name, label
    {0,  2, false, whole, Shown::program,      0,  "program",       "Program:"},
    {2,  1, false, whole, Shown::decimal,      0,  "volume",        "Volume:"},
    {3,  1, false, whole, Shown::pan,          0,  "pan",           "Pan:"},
    {4,  1, false, whole, Shown::send_levels,  0,  "send_levels",   "CD SendLevel:"},
    {5,  1, false, whole, Shown::track_status, 0,  "track_status",  "Track Status:"},
    {6,  1, false, whole, Shown::decimal,      0,  "bendrange",     "Bendrange:"},
    {7,  1, true,  whole, Shown::decimal,      0,  "transpose",     "Transpose:"},
    {8,  1, false, whole, Shown::decimal,      0,  "detune",        "Detune:"},
    {9,  1, false, whole, Shown::on_off,       0,  "protect",       "Protect:"},
    {10, 1, false, whole, Shown::decimal,      0,  "channel",       "Channel:"},
    {11, 1, false, whole, Shown::decimal,      0,  "velocity_low",  "Velocity:"},
    {12, 1, false, whole, Shown::decimal,      0,  "velocity_high", "-"},
    {13, 1, false, whole, Shown::note,         -1, "key_low",       "Keys:"},
    {14, 1, false, whole, Shown::note,         -1, "key_high",      "-"},
};
// clang-format on

// ---- the tables against the records ----------------------------------------

// True when `field` is the member of type `Member` at `offset`: its offset,
// its width and, for a byte, its sign (a word is two bytes, its sign not in
// its type).
template <typename Member> consteval bool is_member(const Field& field, std::size_t offset) {
    return field.offset == offset && field.width == sizeof(Member) && field.bit == whole &&
           (std::is_array_v<Member> || field.is_signed == std::is_signed_v<Member>);
}

// True when `field` is the chord switch `which` of chord_flags.
consteval bool is_chord_switch(const Field& field, ChordSwitch which) {
    return field.offset == offsetof(BseqParams, chord_flags) && field.width == 1 &&
           !field.is_signed && field.bit == static_cast<std::int8_t>(which);
}

// True when the entry is filled in and lies inside its record of
// `record_size` bytes.
constexpr bool is_filled_in(const Field& field, std::size_t record_size) {
    return field.json_name != nullptr && field.label != nullptr &&
           (field.width == 1 || field.width == 2) && field.offset + field.width <= record_size &&
           (field.bit == whole || (field.width == 1 && field.bit >= 0 && field.bit <= 7));
}

template <std::size_t N>
consteval bool is_complete(const Field (&table)[N], std::size_t record_size) {
    // Not std::ranges::all_of, which the page's standard library lacks.
    return std::all_of(std::begin(table), std::end(table), [record_size](const Field& field) {
        return is_filled_in(field, record_size);
    });
}

#define BSQ_FIELD_IS_MEMBER(table, field, Record, member)                                          \
    static_assert(is_member<decltype(Record::member)>((table)[field], offsetof(Record, member)),   \
                  #Record "::" #member)

BSQ_FIELD_IS_MEMBER(params_fields, params_field::arrangement, BseqParams, arrangement);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::style, BseqParams, style);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::variation, BseqParams, variation);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::tempo, BseqParams, tempo);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::keyboard_assign, BseqParams, keyboard_assign);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::chord_flags, BseqParams, chord_flags);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::keyboard_track_on, BseqParams, keyboard_track_on);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::control_track_on, BseqParams, control_track_on);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::chord_track_on, BseqParams, chord_track_on);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::auto_tempo, BseqParams, auto_tempo);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::beat, BseqParams, beat);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::splitpoint, BseqParams, splitpoint);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::transpose, BseqParams, transpose);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::dynamic_velocity, BseqParams, dynamic_velocity);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::next_bsq, BseqParams, next_bsq);
BSQ_FIELD_IS_MEMBER(params_fields, params_field::auto_start, BseqParams, auto_start);

BSQ_FIELD_IS_MEMBER(kbd_part_fields, kbd_part_field::program, KbdPart, program);
BSQ_FIELD_IS_MEMBER(kbd_part_fields, kbd_part_field::octave, KbdPart, octave);

BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::program, TrackControl, program);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::volume, TrackControl, volume);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::pan, TrackControl, pan);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::send_levels, TrackControl,
                    send_levels);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::track_status, TrackControl,
                    track_status);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::bendrange, TrackControl, bendrange);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::transpose, TrackControl, transpose);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::detune, TrackControl, detune);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::protect, TrackControl, protect);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::channel, TrackControl, channel);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::velocity_low, TrackControl,
                    velocity_low);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::velocity_high, TrackControl,
                    velocity_high);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::key_low, TrackControl, key_low);
BSQ_FIELD_IS_MEMBER(track_control_fields, track_control_field::key_high, TrackControl, key_high);

#undef BSQ_FIELD_IS_MEMBER

static_assert(is_chord_switch(params_fields[params_field::chord_scan_low], ChordSwitch::scan_low));
static_assert(is_chord_switch(params_fields[params_field::chord_scan_high],
                              ChordSwitch::scan_high));
static_assert(is_chord_switch(params_fields[params_field::bass_inversion],
                              ChordSwitch::bass_inversion));
static_assert(is_chord_switch(params_fields[params_field::chord_hold], ChordSwitch::hold));
static_assert(is_chord_switch(params_fields[params_field::chord_latch], ChordSwitch::latch));

static_assert(is_complete(params_fields, sizeof(BseqParams)));
static_assert(is_complete(kbd_part_fields, sizeof(KbdPart)));
static_assert(is_complete(track_control_fields, sizeof(TrackControl)));

// ---- reading a field -------------------------------------------------------

// A record's bytes, as the tables' offsets count them.
template <typename Record> const std::uint8_t* record_bytes(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// The field's stored value, as the JSON document writes it as "value": the
// byte or word, signed where the field is; the bit, 0 or 1, where it is one.
constexpr std::int32_t stored_value(const Field& field, const std::uint8_t* record) {
    const std::uint8_t* const at = record + field.offset;
    if (field.bit != whole) {
        return (at[0] >> static_cast<unsigned>(field.bit)) & 1;
    }
    if (field.width == 2) {
        const std::uint16_t word = word_le({at[0], at[1]});
        return field.is_signed ? std::int32_t{static_cast<std::int16_t>(word)} : word;
    }
    return field.is_signed ? std::int32_t{signed_byte(at[0])} : at[0];
}

// The number that the listing's "%d" prints of the field: the stored value
// widened to the signed 16 bits, and a decimal's offset added after in
// 16-bit arithmetic (a variation word 0x7FFF shows -32768).
constexpr std::int16_t shown_number(const Field& field, const std::uint8_t* record) {
    const auto widened = static_cast<std::int16_t>(stored_value(field, record));
    if (field.shown != Shown::decimal) {
        return widened;
    }
    return static_cast<std::int16_t>(widened + field.shown_offset);
}

// What the listing prints of the field; empty for a raw field.
ShortText shown_text(const Field& field, const std::uint8_t* record);

// The same of a record's field by its name: shown_text(kbd1, kbd_part_field::octave).
inline std::int32_t stored_value(const BseqParams& record, params_field::Index field) {
    return stored_value(params_fields[field], record_bytes(record));
}
inline std::int32_t stored_value(const KbdPart& record, kbd_part_field::Index field) {
    return stored_value(kbd_part_fields[field], record_bytes(record));
}
inline std::int32_t stored_value(const TrackControl& record, track_control_field::Index field) {
    return stored_value(track_control_fields[field], record_bytes(record));
}
inline std::int16_t shown_number(const BseqParams& record, params_field::Index field) {
    return shown_number(params_fields[field], record_bytes(record));
}
inline std::int16_t shown_number(const KbdPart& record, kbd_part_field::Index field) {
    return shown_number(kbd_part_fields[field], record_bytes(record));
}
inline std::int16_t shown_number(const TrackControl& record, track_control_field::Index field) {
    return shown_number(track_control_fields[field], record_bytes(record));
}
inline ShortText shown_text(const BseqParams& record, params_field::Index field) {
    return shown_text(params_fields[field], record_bytes(record));
}
inline ShortText shown_text(const KbdPart& record, kbd_part_field::Index field) {
    return shown_text(kbd_part_fields[field], record_bytes(record));
}
inline ShortText shown_text(const TrackControl& record, track_control_field::Index field) {
    return shown_text(track_control_fields[field], record_bytes(record));
}

// The headings of the records in the listing: keyboard part `index` (0 or 1)
// is "KBD1" or "KBD2", track control record `index` (0..7) "TRACK 1 CONTROL
// DATA" to "TRACK 8 CONTROL DATA".
using RecordHeading = Text<24>;
RecordHeading kbd_part_heading(std::int16_t index);
RecordHeading track_control_heading(std::int16_t index);

} // namespace bsq
