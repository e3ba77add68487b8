/*
 * Writes a finished comparison of two files as a single JSON document: the two files, a summary,
 * then an array of differences. The comparison holds only places, offsets and indexes, so the
 * values, texts and events are read again from the two files as each object is written. Most kinds
 * of difference go through a function of their own, which writes the place, then the path, then
 * both sides through a callback. Differences in events are instead spread out into one object per
 * event, with the words common to a track prepared once in the shared writer state. Objects and
 * arrays are ended by their scope and not by a call, so the order of declarations and braces
 * shapes the output.
 */
#include "diff/json_diff.h"

#include "diff/shown.h"
#include "diff/summary.h"
#include "document/document_paths.h"
#include "events/events.h"
#include "fields/event_fields.h"
#include "json_writer/json_writer.h"
#include "model/layout.h"
#include "names/names.h"
#include "output/format.h"

#include <algorithm>
#include <cstring>

namespace bsq {

namespace {

// The writer's state: the output and the files.
// The writer's state: the output, the files, and of the track whose events
// are written the words that each of its edits starts with and the track's
// index in each file's document.
struct JsonWriter {
    Output& out;
    const DiffFiles& files;
    // This and the texts below hold something only once write_json_diff has met an events
    // difference, and they are overwritten at the next one. Only put_edit reads them; the other
    // kinds work from the Difference itself.
    ShortText part;
    ShortText region;
    ShortText outside;
    Text<24> track; // the longest track name has 13 characters
    ShortText aligned;
    // The two indexes can differ for the same slot, since each counts the listed tracks of its own
    // file.
    std::int16_t old_track_index = 0;
    std::int16_t new_track_index = 0;
};

using DifferenceObject = JsonObject<json_inline>;

// There is no default case, so a compiler that checks enum switches can point out a region added
// later without a word. The empty text is reached only by a value outside the enum.
const char* region_word(Region region) {
    switch (region) {
    case Region::header: return "header";
    case Region::params: return "params";
    case Region::directory: return "directory";
    case Region::track: return "track";
    }
    return "";
}

// Events give the singular "event", because each object written for that kind describes a single
// event and not the whole track.
const char* part_word(DifferenceKind kind) {
    switch (kind) {
    case DifferenceKind::bytes: return "bytes";
    case DifferenceKind::name: return "name";
    case DifferenceKind::field: return "field";
    case DifferenceKind::word: return "word";
    case DifferenceKind::events: return "event";
    case DifferenceKind::named: return "named";
    }
    return "";
}

// "part", "region", "outside", "bseq", "slot": what every difference has.
void put_place(DifferenceObject& object, const Difference& d) {
    object.word<"part">(part_word(d.kind));
    object.word<"region">(region_word(d.region.region));
    object.boolean<"outside">(d.outside);
    // A region that belongs to no BSEQ or track keeps -1 in these two members, hence the null form
    // in place of a plain number.
    object.number_or_null<"bseq">(d.region.bseq);
    object.number_or_null<"slot">(d.region.slot);
}

// The name must end in a NUL, as its length is measured here. The size is narrowed to 32 bits, the
// width in which a Side holds its offsets and sizes.
void put_file(Output& out, const char* name, std::size_t size) {
    JsonObject<json_inline> file(out);
    file.string<"file">(name, std::strlen(name), true);
    file.number<"size">(static_cast<std::uint32_t>(size));
}

// ---- the sides -------------------------------------------------------------

using SideWriter = void (*)(JsonWriter&, const Difference&, const Side&, const BsqFile&);

// The two sides, in "old" and "new": null for a file that lacks the part.
void put_sides(JsonWriter& w, DifferenceObject& object, const Difference& d, SideWriter write) {
    // The key is written first and the callback then writes its value straight to the same output,
    // so nothing may be written between the two. Both keys appear in every case, and an absent
    // side never reaches the callback, which may therefore rely on the side's offset.
    if (d.old_side.present) {
        (void)object.value<"old">();
        write(w, d, d.old_side, w.files.old_file);
    } else {
        object.null<"old">();
    }
    if (d.new_side.present) {
        (void)object.value<"new">();
        write(w, d, d.new_side, w.files.new_file);
    } else {
        object.null<"new">();
    }
}

// The offset and size must lie within the file's image, as the bytes are read directly from it.
void put_bytes_side(JsonWriter& w, const Difference& /*d*/, const Side& side, const BsqFile& file) {
    JsonObject<json_inline> object(w.out);
    object.number<"offset">(side.offset);
    object.bytes<"bytes">(file.image.get() + side.offset, side.size);
}

void put_name_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    const char* const name = file.params[d.region.bseq].name;
    JsonObject<json_inline> object(w.out);
    object.number<"offset">(side.offset);
    // The text stops at the first NUL or at the size of the name, whichever comes first, since a
    // name that fills its place has no NUL. The bytes below cover the full size, so two names that
    // read the same but differ after the NUL still show their difference.
    object.string<"text">(name, strnlen(name, side.size), false);
    object.bytes<"bytes">(file.image.get() + side.offset, side.size);
}

// The field's description comes from the difference and is the same for both sides; only the
// record it is applied to depends on the file. The stored number and its shown text are both
// written, so a reader need not turn one into the other.
void put_field_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    const Field& field = field_of(d);
    const std::uint8_t* const record = record_in(file, d);
    const ShortText text = shown_text(field, record);
    JsonObject<json_inline> object(w.out);
    object.number<"offset">(side.offset);
    object.number<"value">(stored_value(field, record));
    object.string<"text">(text.chars, text.length, false);
}

void put_word_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    JsonObject<json_inline> object(w.out);
    object.number<"offset">(side.offset);
    object.number<"value">(static_cast<std::uint32_t>(directory_word(file, d.word)));
}

// ---- parts -----------------------------------------------------------------

void put_bytes(JsonWriter& w, DifferenceObject& object, const Difference& d) {
    put_place(object, d);
    // Only bytes inside the header get a "path"; for other bytes the key is left out altogether,
    // not set to null. One path serves both sides and is made from the old side's offset, so that
    // offset must be filled in for a header difference.
    if (d.region.region == Region::header && !d.outside) {
        put_header_path(object.value<"path">(), d.old_side.offset);
    }
    put_sides(w, object, d, put_bytes_side);
}

void put_name(JsonWriter& w, DifferenceObject& object, const Difference& d) {
    put_place(object, d);
    put_name_path(object.value<"path">(), d.region.bseq);
    put_sides(w, object, d, put_name_side);
}

// ["bseqs", 0, "params", "tempo"], ["bseqs", 0, "params", "kbd1", "octave"],
// ["bseqs", 0, "params", "track_control", 2, "volume"]
void put_field_path(Output& out, const Difference& d) {
    const char* json_name = field_of(d).json_name;
    switch (d.record) {
    // The null key and the index -1 stand for the steps this path lacks: the field's name follows
    // "params" directly.
    case FieldRecord::params: put_params_path(out, d.region.bseq, nullptr, -1, json_name); break;
    case FieldRecord::kbd_part:
        put_params_path(out, d.region.bseq, document_kbd_key(d.record_index), -1, json_name);
        break;
    case FieldRecord::track_control:
        // Here both the key and the record's number are needed, as in "track_control", 2,
        // "volume".
        put_params_path(out, d.region.bseq, document_key::track_control.text, d.record_index,
                        json_name);
        break;
    }
}

void put_field(JsonWriter& w, DifferenceObject& object, const Difference& d) {
    put_place(object, d);
    const RecordName record = record_name(d);
    // A record without a name gives null, so that the key "record" is present for every field.
    if (record.length > 0) {
        object.word<"record">(record);
    } else {
        object.null<"record">();
    }
    object.word<"label">(field_of(d).label);
    put_field_path(object.value<"path">(), d);
    put_sides(w, object, d, put_field_side);
}

void put_word(JsonWriter& w, DifferenceObject& object, const Difference& d) {
    put_place(object, d);
    // The same number selects the word in both files and its path in the document, so one "word"
    // and one "path" serve both sides.
    object.number<"word">(d.word);
    put_directory_path(object.value<"path">(), d.word);
    put_sides(w, object, d, put_word_side);
}

// ---- named pieces ------------------------------------------------------------

void put_named_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    const std::uint32_t value = named_value(w.files, file, d);
    // The names file may have no text for a value, and then "text" is null. This is settled for
    // each side alone, so one side can have a text while the other has none.
    const ValueName* const name = value_name(piece_of(w.files, d), value);
    JsonObject<json_inline> object(w.out);
    object.number<"offset">(side.offset);
    object.number<"value">(value);
    if (name != nullptr) {
        object.string<"text">(name->text.data(), name->text.size(), false);
    } else {
        object.null<"text">();
    }
}

// A piece of the names file: "name", its record (as a field's) and its
// "path" where bsq2json's document with the same names file holds it; the
// header's pieces have none.
void put_named(JsonWriter& w, DifferenceObject& object, const Difference& d) {
    put_place(object, d);
    const NamedPiece& piece = piece_of(w.files, d);
    const bool in_block = d.region.region == Region::params;
    // Outside a parameter block the record members of the difference are not consulted; the empty
    // name leads to null below.
    const RecordName record = in_block ? record_name(d) : RecordName{};
    if (record.length > 0) {
        object.word<"record">(record);
    } else {
        object.null<"record">();
    }
    object.string<"name">(piece.name.data(), piece.name.size(), false);
    if (!in_block) {
        object.null<"path">();
    } else if (d.record == FieldRecord::track_control) {
        // The record's number is part of the path, since the same piece name can occur in each of
        // the track control records.
        put_params_path(object.value<"path">(), d.region.bseq, document_key::track_control.text,
                        d.record_index, piece.name.c_str());
    } else {
        put_params_path(object.value<"path">(), d.region.bseq, nullptr, -1, piece.name.c_str());
    }
    put_sides(w, object, d, put_named_side);
}

// ---- events ----------------------------------------------------------------

void put_event_side(JsonWriter& w, const Difference& d, const BsqFile& file, const Side& side,
                    std::int16_t track_index, std::uint32_t index) {
    // The index counts events from the start of the track in this file. With BSEQ 1, slot 6, track
    // index 2 and event 9, "path" is made from 1, 2, 9 and "slot_path" from 1, 6, 9. The slot is
    // also passed to the decoding and to the text, so both read the event as one of that track.
    const EventWord e = event_at(file, side, index);
    const DecodedEvent decoded = decode_event(e, d.region.slot);
    JsonObject<json_inline> object(w.out);
    // "slot_path": the same path with the track's slot in place of its
    // index among the document's listed tracks, as the file's directory
    // and the Kaitai description's tracks[SLOT] count them.
    object.members<"offset", "%u", "path", event_path_format, "slot_path", event_path_format>(
        event_offset(side, index), d.region.bseq, track_index, index, d.region.bseq, d.region.slot,
        index);
    object.members<"bytes", json_array_of<json_inline, "%u", "%u", "%u", "%u">, "kind", "\"%s\"">(
        e.b0, e.b1, e.b2, e.b3, kind_fields(decoded.kind).word);
    (void)object.written_last<"text">([&e, &d](Output& out) {
        (void)write_event_text(out, e, d.region.slot);
        return true;
    });
}

// Writes one side of a changed field, or null where the event on that side has no such field. The
// keys are template arguments and must be known at compile time, which is why each side has its
// own branch.
void put_field_value(JsonObject<json_inline>& object, bool in_old, const EventFieldChange& c) {
    const bool present = in_old ? c.in_old : c.in_new;
    const std::int32_t value = in_old ? c.old_value : c.new_value;
    if (!present) {
        if (in_old) {
            object.null<"old">();
        } else {
            object.null<"new">();
        }
    } else if (in_old) {
        object.number<"old">(value);
    } else {
        object.number<"new">(value);
    }
}

void put_event_fields(JsonWriter& w, DifferenceObject& object, const Difference& d,
                      const Edit& edit) {
    // Both indexes must point at real events, so this may be called only for a changed edit.
    const EventChanges changes =
        event_changes(event_at(w.files.old_file, d.old_side, edit.old_index),
                      event_at(w.files.new_file, d.new_side, edit.new_index), d.region.slot);
    JsonArray<json_inline> fields = object.array<"fields", json_inline>();
    for (std::size_t i = 0; i < changes.count; ++i) {
        const EventFieldChange& c = changes.fields[i];
        JsonObject<json_inline> field = fields.object<json_inline>();
        // The common case is written in one call with unsigned formats, which suit only values
        // that are present and not negative. An old value of -3 would come out as 4294967293 after
        // the cast, so it takes the longer way below. Both ways must give the same keys in the
        // same order: name, old, new.
        if (c.in_old && c.in_new && c.old_value >= 0 && c.new_value >= 0) {
            field.members<"name", "\"%s\"", "old", "%u", "new", "%u">(
                c.name, static_cast<std::uint32_t>(c.old_value),
                static_cast<std::uint32_t>(c.new_value));
            continue;
        }
        field.word<"name">(c.name);
        put_field_value(field, true, c);
        put_field_value(field, false, c);
    }
}

// One event of a run of edits, as if its run held it alone.
void put_edit(JsonWriter& w, DifferenceObject& object, const Difference& d, const Edit& run,
              std::uint32_t k) {
    Edit edit = run;
    // Only the side that holds the events moves on with k. For a changed run at old 10, new 12, k
    // = 2 gives old 12 and new 14. For a removed run at the same place it gives old 12 while new
    // stays 12, the place where the events would stand.
    edit.old_index += run.kind == EditKind::inserted ? 0U : k;
    edit.new_index += run.kind == EditKind::removed ? 0U : k;
    edit.count = 1;
    // Indexed by the value of EditKind, so the order here must follow the order of the enum.
    static constexpr ShortText changes[] = {text_of("removed"), text_of("inserted"),
                                            text_of("changed")};
    const ShortText& change = changes[static_cast<std::size_t>(edit.kind)];
    // With both numbers known not to be negative, no null is needed and the whole place fits one
    // formatted call. The other branch must write the same keys in the same order. "outside" and
    // "aligned" are formatted without quotes, as their words are JSON booleans.
    if (d.region.bseq >= 0 && d.region.slot >= 0) {
        // The place of an event, in a track of a BSEQ, in one put().
        object.members<"part", "\"%s\"", "region", "\"%s\"", "outside", "%s", "bseq", "%d", "slot",
                       "%d", "track", "\"%s\"", "aligned", "%s", "change", "\"%s\"">(
            w.part, w.region, w.outside, d.region.bseq, d.region.slot, w.track, w.aligned, change);
    } else {
        put_place(object, d);
        object.members<"track", "\"%s\"", "aligned", "%s", "change", "\"%s\"">(w.track, w.aligned,
                                                                               change);
    }
    // On the side that lacks the event the index is only a position, possibly past the track's
    // last event, so it must not be read.
    if (edit.kind != EditKind::inserted) {
        (void)object.value<"old">();
        put_event_side(w, d, w.files.old_file, d.old_side, w.old_track_index, edit.old_index);
    } else {
        object.null<"old">();
    }
    if (edit.kind != EditKind::removed) {
        (void)object.value<"new">();
        put_event_side(w, d, w.files.new_file, d.new_side, w.new_track_index, edit.new_index);
    } else {
        object.null<"new">();
    }
    if (edit.kind == EditKind::changed) {
        put_event_fields(w, object, d, edit);
    }
}

// ---- the summary ---------------------------------------------------------------

void put_counts(Output& out, const Counts& c) {
    JsonObject<json_inline> counts(out);
    counts.members<"changed", "%u", "inserted", "%u", "removed", "%u">(c.changed, c.inserted,
                                                                       c.removed);
}

// "summary": {"end": null or {"offset", "region", "outside", "bseq", "slot"},
// "moves": [{"bseq", "slot", "from_bseq", "from_slot", "copy"}], "parts":
// [{"part", "bseq", "fields", "events", "byte_runs"}]}
void put_summary(Output& out, const DiffFiles& files, const Comparison& comparison) {
    const Summary s = summarize(files, comparison);
    JsonObject<json_inline> summary(out);
    // "end" tells where the shorter file stops, so files of equal size have none. For an old size
    // of 4096 and a new size of 4000 the offset is 4000, the first byte that only the longer file
    // holds, and "shorter" is "new". The region and the numbers after it say which part that place
    // falls in.
    if (s.old_size == s.new_size) {
        summary.null<"end">();
    } else {
        JsonObject<json_inline> end = summary.object<"end", json_inline>();
        end.number<"offset">(static_cast<std::uint32_t>(std::min(s.old_size, s.new_size)));
        end.word<"shorter">(s.new_size < s.old_size ? "new" : "old");
        end.word<"region">(region_word(s.end.key.region));
        end.boolean<"outside">(s.end.outside);
        end.number_or_null<"bseq">(s.end.key.bseq);
        end.number_or_null<"slot">(s.end.key.slot);
    }
    {
        // The braces around this array end it before "parts" is begun in the same object.
        JsonArray<json_inline> moves = summary.array<"moves", json_inline>();
        for (const Move& m : comparison.moves) {
            JsonObject<json_inline> move = moves.object<json_inline>();
            // "bseq" and "slot" give the place in the new file, the "from" keys the place in the
            // old one. A move of a whole BSEQ has -1 for its slots, hence the null form for them.
            move.number<"bseq">(m.new_bseq);
            move.number_or_null<"slot">(m.new_slot);
            move.number<"from_bseq">(m.old_bseq);
            move.number_or_null<"from_slot">(m.old_slot);
            move.boolean<"copy">(m.copy);
        }
    }
    JsonArray<json_inline> parts = summary.array<"parts", json_inline>();
    for (const PartCounts& p : s.parts) {
        JsonObject<json_inline> part = parts.object<json_inline>();
        // The directory flag is tested first, because a negative BSEQ number alone would name the
        // part "header".
        part.word<"part">(p.directory ? "directory" : p.bseq < 0 ? "header" : "bseq");
        part.number_or_null<"bseq">(p.bseq);
        put_counts(part.value<"fields">(), p.fields);
        put_counts(part.value<"events">(), p.events);
        part.number<"byte_runs">(p.byte_runs);
    }
}

} // namespace

void write_json_diff(Output& out, const DiffFiles& files, const Comparison& comparison) {
    // One writer state serves all differences; the two track indexes, not listed here, start at
    // their default of 0.
    JsonWriter w{out, files, {}, {}, {}, {}, {}};
    {
        // The document lives in an inner block, so it is ended before the final newline is
        // written.
        JsonObject<json_rows> document(out);
        put_file(document.value<"old">(), files.old_name, files.old_file.image_size);
        put_file(document.value<"new">(), files.new_name, files.new_file.image_size);
        put_summary(document.value<"summary">(), files, comparison);
        JsonArray<json_lines> differences = document.array<"differences", json_lines>();
        for (const Difference& d : comparison.differences) {
            // An events difference opens one array element per event, so the array can be longer
            // than the list of differences: two runs of 3 and 1 events give four objects. Runs are
            // taken in order, and the events of each run in order.
            if (d.kind == DifferenceKind::events) {
                // What each of the track's edits starts with, made once.
                w.part = text_of(part_word(d.kind));
                w.region = text_of(region_word(d.region.region));
                w.outside = text_of(d.outside ? "true" : "false");
                w.track = text_of<24>(slot_name(d.region.slot).view());
                w.aligned = text_of(d.by_place ? "false" : "true");
                // Looked up in each file's own directory, since the files may list different
                // tracks before this one.
                w.old_track_index =
                    document_track_index(files.old_file.directory, d.region.bseq, d.region.slot);
                w.new_track_index =
                    document_track_index(files.new_file.directory, d.region.bseq, d.region.slot);
                for (std::size_t i = 0; i < d.edit_count; ++i) {
                    // All tracks share one list of edits, and first_edit is where this track's
                    // part of it begins.
                    const Edit& run = comparison.edits[d.first_edit + i];
                    for (std::uint32_t k = 0; k < run.count; ++k) {
                        DifferenceObject object = differences.object<json_inline>();
                        put_edit(w, object, d, run, k);
                    }
                }
                // The events have their objects by now; going on would open another one for the
                // same difference.
                continue;
            }
            DifferenceObject object = differences.object<json_inline>();
            switch (d.kind) {
            case DifferenceKind::bytes: put_bytes(w, object, d); break;
            case DifferenceKind::name: put_name(w, object, d); break;
            case DifferenceKind::field: put_field(w, object, d); break;
            case DifferenceKind::word: put_word(w, object, d); break;
            case DifferenceKind::named: put_named(w, object, d); break;
            // Not reached, as events are handled above; it is listed so that the switch names each
            // kind.
            case DifferenceKind::events: break;
            }
        }
    }
    put<"\n">(out);
}

} // namespace bsq
