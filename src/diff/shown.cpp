/*
 * Turns a difference, which holds only indices, into what the writers print: table entries, record
 * bytes, headings, piece values and events. Fields are looked up in the table of their record
 * kind, and their bytes at the record's offset in either file's image. Events are copied out of
 * the image by a side's start and an index, then decoded and compared field by field. Pointers and
 * references returned here point into the images, the tables or the names file, and last no longer
 * than those.
 */
#include "diff/shown.h"

#include "diff/comparison.h"
#include "events/events.h"
#include "names/compose.h"
#include "output/format.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace bsq {

namespace {

std::span<const Field> table_of(const Difference& d) {
    switch (d.record) {
    case FieldRecord::params: return params_fields;
    case FieldRecord::kbd_part: return kbd_part_fields;
    case FieldRecord::track_control: return track_control_fields;
    }
    return {};
}

// The label of the high end of a range, which the listing prints right
// after the low end.
constexpr std::string_view range_label = "-";

// Time is recognised by its accessor, not its name, since a kind's own table may list it under
// another one, as a BAR does with "bar".
bool kind_shows_time(const EventKindFields& kind) {
    return std::any_of(kind.fields.begin(), kind.fields.end(), [](const EventField& field) {
        return field.value == time_event_field.value;
    });
}

// An absent field reads as 0, so presence is compared too: a field missing in one event and 0 in
// the other is still a change. The array holds most_event_fields entries, which must cover time
// and the largest kind's table.
void add_change(EventChanges& changes, const EventField& field, const DecodedEvent& a,
                const DecodedEvent& b) {
    const bool in_old = is_present(a, field.presence);
    const bool in_new = is_present(b, field.presence);
    const std::int32_t old_value = in_old ? field.value(a) : 0;
    const std::int32_t new_value = in_new ? field.value(b) : 0;
    if (in_old != in_new || old_value != new_value) {
        changes.fields[changes.count++] = {field.json_name, old_value, new_value, in_old, in_new};
    }
}

} // namespace

const Field& field_of(const Difference& d) {
    return table_of(d)[d.field];
}

const std::uint8_t* record_in(const BsqFile& file, const Difference& d) {
    return file.image.get() + record_offset(d.region.bseq, d.record, d.record_index);
}

// Both ends of a range yield the same index: if field 4 is the low end and field 5 is labelled
// "-", either gives 4.
std::int16_t range_low_end(const Difference& d) {
    const std::span<const Field> table = table_of(d);
    if (table[d.field].label == range_label) {
        return static_cast<std::int16_t>(d.field - 1);
    }
    // The bound is tested first, as the table's last field has no successor to look at.
    if (d.field + 1U < table.size() && table[d.field + 1U].label == range_label) {
        return d.field;
    }
    return -1;
}

RecordName record_name(const Difference& d) {
    switch (d.record) {
    case FieldRecord::kbd_part: return kbd_part_heading(d.record_index);
    case FieldRecord::track_control: return track_control_heading(d.record_index);
    case FieldRecord::params: break;
    }
    return {};
}

// `word` serves here as an index into the pieces, and files.names must not be null.
const NamedPiece& piece_of(const DiffFiles& files, const Difference& d) {
    return files.names->pieces[static_cast<std::size_t>(d.word)];
}

std::uint32_t named_value(const DiffFiles& files, const BsqFile& file, const Difference& d) {
    // A header piece is read from the image's start, any other from the start of its record.
    const std::uint8_t* const region =
        d.region.region == Region::header ? file.image.get() : record_in(file, d);
    return piece_value(piece_of(files, d), region);
}

std::uint16_t directory_word(const BsqFile& file, std::int16_t word) {
    return word_le(file.directory.words[word]);
}

EventWord event_at(const BsqFile& file, const Side& side, std::uint32_t index) {
    EventWord e{};
    std::memcpy(&e, file.image.get() + event_offset(side, index), sizeof e);
    return e;
}

std::uint32_t event_offset(const Side& side, std::uint32_t index) {
    return side.offset + index * std::uint32_t{sizeof(EventWord)};
}

EventChanges event_changes(const EventWord& old_event, const EventWord& new_event,
                           std::int16_t track) {
    const DecodedEvent a = decode_event(old_event, track);
    const DecodedEvent b = decode_event(new_event, track);
    EventChanges changes;
    if (a.kind != b.kind) {
        return changes; // a kind changed: its bytes tell
    }
    const EventKindFields& kind = kind_fields(a.kind);
    // Time goes first, but only when the kind's table lacks it; otherwise the loop below would
    // record it twice.
    if (!kind_shows_time(kind)) {
        add_change(changes, time_event_field, a, b);
    }
    for (const EventField& field : kind.fields) {
        add_change(changes, field, a, b);
    }
    return changes;
}

void put_value(Output& out, std::int32_t value) {
    if (value < 0) {
        // Negated in 64 bits, because the lowest value, -2147483648, has no positive counterpart
        // in 32.
        put<"-%u">(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)));
    } else {
        put<"%u">(out, static_cast<std::uint32_t>(value));
    }
}

} // namespace bsq
