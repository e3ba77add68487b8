#include "diff/json_diff.h"

#include "diff/shown.h"
#include "fields/event_fields.h"
#include "json_writer/json_writer.h"
#include "model/layout.h"
#include "names/names.h"
#include "output/format.h"

#include <cstring>

namespace bsq {

namespace {

// The writer's state: the files, the line that each event's text is taken
// through, and of the track being written the members that each of its
// events starts with and its index in each file's document.
struct JsonWriter {
    Output& out;
    const DiffFiles& files;
    Capture line;
    Capture track_members;
    std::int16_t old_track_index = 0;
    std::int16_t new_track_index = 0;
};

const char* region_word(Region region) {
    switch (region) {
    case Region::header: return "header";
    case Region::params: return "params";
    case Region::directory: return "directory";
    case Region::track: return "track";
    }
    return "";
}

const char* part_word(DifferenceKind kind) {
    switch (kind) {
    case DifferenceKind::bytes: return "bytes";
    case DifferenceKind::name: return "name";
    case DifferenceKind::field: return "field";
    case DifferenceKind::word: return "word";
    case DifferenceKind::events: return "event";
    }
    return "";
}

void put_number_or_null(Output& out, std::int16_t value) {
    if (value < 0) {
        put<"null">(out);
    } else {
        put<"%d">(out, value);
    }
}

// "part", "region", "outside", "bseq", "slot": what every difference has.
void put_place(Output& out, const Difference& d) {
    put<"{\"part\": \"%s\", \"region\": \"%s\", \"outside\": %s, \"bseq\": ">(
        out, part_word(d.kind), region_word(d.region.region), d.outside ? "true" : "false");
    put_number_or_null(out, d.region.bseq);
    put<", \"slot\": ">(out);
    put_number_or_null(out, d.region.slot);
}

void put_file(Output& out, const char* key, const char* name, std::size_t size) {
    put<"\"%s\": {\"file\": ">(out, key);
    put_json_string(out, name, std::strlen(name), true);
    put<", \"size\": %u}">(out, static_cast<std::uint32_t>(size));
}

// ---- the sides -------------------------------------------------------------

using SideWriter = void (*)(JsonWriter&, const Difference&, const Side&, const BsqFile&);

// The two sides, in "old" and "new": null for a file that lacks the part.
void put_sides(JsonWriter& w, const Difference& d, SideWriter write) {
    put<", \"old\": ">(w.out);
    if (d.old_side.present) {
        write(w, d, d.old_side, w.files.old_file);
    } else {
        put<"null">(w.out);
    }
    put<", \"new\": ">(w.out);
    if (d.new_side.present) {
        write(w, d, d.new_side, w.files.new_file);
    } else {
        put<"null">(w.out);
    }
}

void put_bytes_side(JsonWriter& w, const Difference& /*d*/, const Side& side, const BsqFile& file) {
    put<"{\"offset\": %u, \"bytes\": ">(w.out, side.offset);
    put_byte_array(w.out, file.image.get() + side.offset, side.size);
    put<"}">(w.out);
}

void put_name_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    const char* const name = file.params[d.region.bseq].name;
    put<"{\"offset\": %u, \"text\": ">(w.out, side.offset);
    put_json_string(w.out, name, strnlen(name, side.size), false);
    put<", \"bytes\": ">(w.out);
    put_byte_array(w.out, file.image.get() + side.offset, side.size);
    put<"}">(w.out);
}

void put_field_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    const Field& field = field_of(d);
    const std::uint8_t* const record = record_in(file, d);
    const ShortText text = shown_text(field, record);
    put<"{\"offset\": %u, \"value\": ">(w.out, side.offset);
    put_value(w.out, stored_value(field, record));
    put<", \"text\": ">(w.out);
    put_json_string(w.out, text.chars, text.length, false);
    put<"}">(w.out);
}

void put_word_side(JsonWriter& w, const Difference& d, const Side& side, const BsqFile& file) {
    put<"{\"offset\": %u, \"value\": %u}">(
        w.out, side.offset, static_cast<std::uint32_t>(directory_word(file, d.word)));
}

// ---- parts -----------------------------------------------------------------

void put_bytes(JsonWriter& w, const Difference& d) {
    put_place(w.out, d);
    if (d.region.region == Region::header && !d.outside) {
        put<", \"path\": [\"header\", %u]">(w.out, d.old_side.offset);
    }
    put_sides(w, d, put_bytes_side);
    put<"}">(w.out);
}

void put_name(JsonWriter& w, const Difference& d) {
    put_place(w.out, d);
    put<", \"path\": [\"bseqs\", %d, \"name\"]">(w.out, d.region.bseq);
    put_sides(w, d, put_name_side);
    put<"}">(w.out);
}

// ["bseqs", 0, "params", "tempo"], ["bseqs", 0, "params", "kbd1", "octave"],
// ["bseqs", 0, "params", "track_control", 2, "volume"]
void put_field_path(Output& out, const Difference& d) {
    put<"[\"bseqs\", %d, \"params\", ">(out, d.region.bseq);
    switch (d.record) {
    case FieldRecord::params: break;
    case FieldRecord::kbd_part:
        put<"\"kbd%d\", ">(out, static_cast<std::int16_t>(d.record_index + 1));
        break;
    case FieldRecord::track_control: put<"\"track_control\", %d, ">(out, d.record_index); break;
    }
    put<"\"%s\"]">(out, field_of(d).json_name);
}

void put_field(JsonWriter& w, const Difference& d) {
    put_place(w.out, d);
    const RecordName record = record_name(d);
    put<", \"record\": ">(w.out);
    if (record.length > 0) {
        put<"\"%s\"">(w.out, record);
    } else {
        put<"null">(w.out);
    }
    put<", \"label\": \"%s\", \"path\": ">(w.out, field_of(d).label);
    put_field_path(w.out, d);
    put_sides(w, d, put_field_side);
    put<"}">(w.out);
}

void put_word(JsonWriter& w, const Difference& d) {
    put_place(w.out, d);
    put<", \"word\": %d, \"path\": [\"directory\", %d]">(w.out, d.word, d.word);
    put_sides(w, d, put_word_side);
    put<"}">(w.out);
}

// ---- events ----------------------------------------------------------------

// The index of a track in its BSEQ's "tracks" of bsq2json's document, which
// holds the tracks that the listing lists.
std::int16_t document_track_index(const BsqFile& file, std::int16_t bseq, std::int16_t slot) {
    std::int16_t index = 0;
    for (std::int16_t s = 0; s < slot; ++s) {
        index =
            static_cast<std::int16_t>(index + (track_is_empty(file.directory, bseq, s) ? 0 : 1));
    }
    return index;
}

void put_event_side(JsonWriter& w, const Difference& d, const BsqFile& file, const Side& side,
                    std::int16_t track_index, std::uint32_t index) {
    const EventWord e = event_at(file, side, index);
    const DecodedEvent decoded = decode_event(e, d.region.slot);
    const std::size_t length = event_text(w.line, e, d.region.slot);
    put<"{\"offset\": %u, \"path\": [\"bseqs\", %d, \"tracks\", %d, \"events\", %u], ">(
        w.out, event_offset(side, index), d.region.bseq, track_index, index);
    put<"\"bytes\": [%u, %u, %u, %u], \"kind\": \"%s\", \"text\": ">(
        w.out, e.b0, e.b1, e.b2, e.b3, kind_fields(decoded.kind).word);
    // The listing's texts are printable ASCII without '"' and '\\' (the
    // capture's buffer holds the 15 bytes past the text that the test reads).
    if (is_plain_json(w.line.text, w.line.text + length)) {
        put<"\"%s\"}">(w.out, w.line.text);
    } else {
        put_json_string(w.out, w.line.text, length, false);
        put<"}">(w.out);
    }
}

void put_field_value(Output& out, bool present, std::int32_t value) {
    if (present) {
        put_value(out, value);
    } else {
        put<"null">(out);
    }
}

void put_event_fields(JsonWriter& w, const Difference& d, const Edit& edit) {
    const EventChanges changes =
        event_changes(event_at(w.files.old_file, d.old_side, edit.old_index),
                      event_at(w.files.new_file, d.new_side, edit.new_index), d.region.slot);
    put<", \"fields\": [">(w.out);
    for (std::size_t i = 0; i < changes.count; ++i) {
        const EventFieldChange& c = changes.fields[i];
        put<"%s{\"name\": \"%s\", \"old\": ">(w.out, i == 0 ? "" : ", ", c.name);
        put_field_value(w.out, c.in_old, c.old_value);
        put<", \"new\": ">(w.out);
        put_field_value(w.out, c.in_new, c.new_value);
        put<"}">(w.out);
    }
    put<"]">(w.out);
}

// One event of a run of edits, as if its run held it alone.
void put_edit(JsonWriter& w, const Difference& d, const Edit& run, std::uint32_t k) {
    Edit edit = run;
    edit.old_index += run.kind == EditKind::inserted ? 0U : k;
    edit.new_index += run.kind == EditKind::removed ? 0U : k;
    edit.count = 1;
    static constexpr const char* changes[] = {"removed", "inserted", "changed"};
    put<"%s, \"change\": \"%s\", \"old\": ">(w.out, w.track_members.text,
                                             changes[static_cast<std::size_t>(edit.kind)]);
    if (edit.kind != EditKind::inserted) {
        put_event_side(w, d, w.files.old_file, d.old_side, w.old_track_index, edit.old_index);
    } else {
        put<"null">(w.out);
    }
    put<", \"new\": ">(w.out);
    if (edit.kind != EditKind::removed) {
        put_event_side(w, d, w.files.new_file, d.new_side, w.new_track_index, edit.new_index);
    } else {
        put<"null">(w.out);
    }
    if (edit.kind == EditKind::changed) {
        put_event_fields(w, d, edit);
    }
    put<"}">(w.out);
}

} // namespace

void write_json_diff(Output& out, const DiffFiles& files, const Comparison& comparison) {
    JsonWriter w{out, files, {}, {}};
    put<"{">(out);
    put_file(out, "old", files.old_name, files.old_file.image_size);
    put<",\n">(out);
    put_file(out, "new", files.new_name, files.new_file.image_size);
    put<",\n\"differences\": [">(out);
    const char* separator = "\n";
    const auto next = [&out, &separator] {
        put<"%s">(out, separator);
        separator = ",\n";
    };
    for (const Difference& d : comparison.differences) {
        switch (d.kind) {
        case DifferenceKind::bytes:
            next();
            put_bytes(w, d);
            break;
        case DifferenceKind::name:
            next();
            put_name(w, d);
            break;
        case DifferenceKind::field:
            next();
            put_field(w, d);
            break;
        case DifferenceKind::word:
            next();
            put_word(w, d);
            break;
        case DifferenceKind::events:
            capture_open(w.track_members);
            put_place(w.track_members.out, d);
            put<", \"track\": \"%s\", \"aligned\": %s">(
                w.track_members.out, track_name(d.region.slot), d.by_place ? "false" : "true");
            (void)capture_close(w.track_members);
            w.old_track_index = document_track_index(files.old_file, d.region.bseq, d.region.slot);
            w.new_track_index = document_track_index(files.new_file, d.region.bseq, d.region.slot);
            for (std::size_t i = 0; i < d.edit_count; ++i) {
                const Edit& run = comparison.edits[d.first_edit + i];
                for (std::uint32_t k = 0; k < run.count; ++k) {
                    next();
                    put_edit(w, d, run, k);
                }
            }
            break;
        }
    }
    put<"%s]}\n">(out, comparison.differences.empty() ? "" : "\n");
}

} // namespace bsq
