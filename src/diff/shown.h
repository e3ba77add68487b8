// What the writers show of a difference in each file: a field's table entry
// and record, a directory word, a track's event and its listing text, and
// the fields in which two events at one place of an alignment differ.
#pragma once

#include "diff/difference.h"
#include "fields/event_fields.h"
#include "fields/fields.h"
#include "io/bsq_file.h"
#include "model/event.h"
#include "output/output.h"

#include <cstddef>
#include <cstdint>

namespace bsq {

// ---- fields ----------------------------------------------------------------

// The table entry of a field difference.
const Field& field_of(const Difference& d);

// The bytes of the record that a field difference lies in, in `file`, which
// holds it.
const std::uint8_t* record_in(const BsqFile& file, const Difference& d);

// A field whose value the listing shows as the low or high end of a range
// ("Velocity:1-127"): the index of the range's low end in its table, or -1.
std::int16_t range_low_end(const Difference& d);

// The listing's heading of the record that a field lies in: "KBD1", "KBD2",
// "TRACK 3 CONTROL DATA", or "" for a field of the block itself.
using RecordName = RecordHeading;
RecordName record_name(const Difference& d);

// ---- named pieces ------------------------------------------------------------

// The piece of a named difference, and its number in `file`, which holds it.
const NamedPiece& piece_of(const DiffFiles& files, const Difference& d);
std::uint32_t named_value(const DiffFiles& files, const BsqFile& file, const Difference& d);

// A directory word of `file`.
std::uint16_t directory_word(const BsqFile& file, std::int16_t word);

// ---- events ----------------------------------------------------------------

// The event at `index` of a track of `file` whose side is `side`: an edit's
// index counts from the track's start.
EventWord event_at(const BsqFile& file, const Side& side, std::uint32_t index);

// The file offset of the event at `index` of a track that starts at `side`.
std::uint32_t event_offset(const Side& side, std::uint32_t index);

// A field of two events of one kind that differs. Of a field that an event
// may lack (a setting's program), `in_old` and `in_new` say which has it.
struct EventFieldChange {
    const char* name;
    std::int32_t old_value;
    std::int32_t new_value;
    bool in_old;
    bool in_new;
};

// The most fields an event has: its time and those of its kind.
constexpr std::size_t most_event_fields = 5;

struct EventChanges {
    EventFieldChange fields[most_event_fields];
    std::size_t count = 0;
};

// The fields, by the document's names and values, in which two events of
// one kind differ: the time field ("time", which the document writes for
// every event, or "bar" of a BAR), then those of the kind's table.
EventChanges event_changes(const EventWord& old_event, const EventWord& new_event,
                           std::int16_t track);

// ---- values ----------------------------------------------------------------

// A value of the document, a field's stored value or an event's field, as
// a decimal.
void put_value(Output& out, std::int32_t value);

} // namespace bsq
