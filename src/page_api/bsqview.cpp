// The page's entry into the core: bsqview.html hands a file's bytes to
// bsqview_open(), then reads the listing with where each track's events
// stand in it, the list of BSEQs and, for the roll, one BSEQ on bsq2mid's
// clock, each as text in the module's memory; and, for the downloads, the
// files that bsqlist, bsq2json and bsq2mid write, made by the calls they
// make.
//
// Every text is made by an output that writes into a memory stream;
// messages go to standard error, which the page shows. The file is read
// through a memory stream too, so that the page runs the listing's own
// reading, positioning and failure reports.
#include "page_api/bsqview.h"

#include "conversion/conversion.h"
#include "conversion/mixer.h"
#include "conversion/program_map.h"
#include "document/document.h"
#include "driver/report.h"
#include "events/events.h"
#include "fields/fields.h"
#include "fields/ownership.h"
#include "io/bsq_file.h"
#include "io/input.h"
#include "io/memory_file.h"
#include "json_writer/json_writer.h"
#include "midi_run/map_file.h"
#include "midi_run/midi_run.h"
#include "names/names.h"
#include "names_file/names_file.h"
#include "output/format.h"
#include "output/output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define BSQVIEW_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define BSQVIEW_EXPORT
#endif

namespace {

// A text made by an output.
struct MadeText {
    char* bytes = nullptr;
    std::size_t size = 0;
};

// A track whose events the listing lists: the byte of the listing's frame
// where its event lines stand, and how many of them it lists.
struct ListedTrack {
    std::int16_t bseq;
    std::int16_t track;
    std::uint32_t offset;
    std::uint32_t at;
    std::uint32_t events; // listed, END TRACK among them
};

// The opened file: its bytes, its name, and what was made of it.
struct Opened {
    std::vector<unsigned char> bytes;
    std::string name;
    MadeText listing; // the frame: the listing less its event lines
    std::vector<ListedTrack> listed;
    MadeText lines; // bsqview_listing_lines()' lines
    MadeText listed_tracks;
    MadeText bseqs;
    MadeText bseq;
    std::vector<std::uint32_t> roll_notes; // bsqview_roll_notes(): 7 numbers a note
    MadeText midi_files;
    MadeText json;
    MadeText mixer;
    int mixer_bseq = -1; // the BSEQ whose rows `mixer` holds, or -1
    std::vector<std::uint8_t> midi;
    std::string stem;
    std::unique_ptr<bsq::BsqFile> file;
    bool readable = false; // read whole, directory included
    // The program map that bsq2mid -m MAP would read, kept from file to
    // file; nothing mapped (the default rule) until one is read.
    bsq::ProgramMap map{};
    // What reads the bytes and writes the texts, made at the first open.
    std::unique_ptr<bsq::Input> input;
    std::unique_ptr<char[]> output_buffer;
    // The names file's pieces, kept from file to file; none until one is read.
    bsq::NamesFile names;
    std::string owner;                 // bsqview_owner()'s text
    std::vector<std::uint8_t> classes; // bsqview_owner_classes()'s bytes
};

Opened opened;

void drop(MadeText& text) {
    std::free(text.bytes);
    text = {};
}

// Makes the output of `write` into `text`; false when memory ran out.
template <typename Write> bool make_text(MadeText& text, Write&& write) {
    drop(text);
    std::FILE* sink = open_memstream(&text.bytes, &text.size);
    if (sink == nullptr) {
        return false;
    }
    bsq::Output out;
    bsq::output_open(out, {opened.output_buffer.get(), bsq::output_buffer_size}, sink);
    write(out);
    const int error = bsq::output_close(out);
    return std::fclose(sink) == 0 && error == 0;
}

// Runs `read` on the opened bytes: a stream that positions as a regular file
// does, so that the page lists as bsqlist does.
template <typename Read> bsq::ReadStatus with_input(Read&& read) {
    std::FILE* stream = bsq::open_memory_file(opened.bytes.data(), opened.bytes.size());
    if (stream == nullptr) {
        (void)std::fprintf(stderr, "%s: %s\n", opened.name.c_str(),
                           std::strerror(bsq::last_error_number()));
        return bsq::ReadStatus::read_failed;
    }
    bsq::input_open(*opened.input, stream, opened.name.c_str());
    const bsq::ReadStatus result = read(*opened.input);
    (void)std::fclose(stream);
    return result;
}

using Row = bsq::JsonObject<bsq::json_inline>;

// "key": a text of the program's, kept as UTF-8 where it is.
template <bsq::Format K> void put_text(Row& row, std::string_view text) {
    row.string<K>(text.data(), text.size(), true);
}

// The bytes an output has written so far into its memory stream.
std::uint32_t written(const bsq::Output& out) {
    return static_cast<std::uint32_t>(std::ftell(out.sink) + (out.at - out.start));
}

// The listing's frame: the listing less its event lines, each track's
// events counted where their lines stand. An event line depends on its
// event alone, so bsqview_listing_lines() makes any of them when asked,
// and the frame of a file of millions of events stays small.
struct PageListing : bsq::Listing {
    std::vector<ListedTrack>& listed;
    std::int16_t bseq_now = 0;
    std::int16_t track_now = 0;

    void track(std::int16_t bseq, std::int16_t track, std::uint32_t start) {
        bsq::Listing::track(bseq, track, start);
        bseq_now = bseq;
        track_now = track;
    }
    void events_begin(std::uint32_t start) {
        listed.push_back({bseq_now, track_now, start, written(out), 0});
    }
    // The events the listing lists of a block: up to and with END TRACK.
    std::uint32_t events(const bsq::TrackEvents& block, std::int16_t /*track*/) {
        std::uint32_t n = 0;
        while (n < block.count) {
            if (bsq::is_end_track(block.at(n++).word)) {
                break;
            }
        }
        listed.back().events += n;
        return n;
    }
};

// [{"bseq", "track", "name", "offset", "at", "count"}, ...]: the tracks
// listed (bsqview_listed_tracks() gives the form).
void write_listed_tracks(bsq::Output& out) {
    bsq::JsonArray<bsq::json_rows> tracks(out);
    for (const ListedTrack& t : opened.listed) {
        Row row = tracks.object<bsq::json_inline>();
        row.number<"bseq">(t.bseq);
        row.number<"track">(t.track);
        row.word<"name">(bsq::track_name(t.track));
        row.number<"offset">(t.offset);
        row.number<"at">(t.at);
        row.number<"count">(t.events);
    }
}

// [{"bseq": N, "name": "STEM-N.mid"}, ...]: bsq2mid's files of the used BSEQs.
void write_midi_files(bsq::Output& out) {
    bsq::JsonArray<bsq::json_inline> files(out);
    if (opened.readable) {
        for (const bsq::MidiTarget& target :
             bsq::midi_targets(opened.file->directory, opened.name, bsq::MidiRequest{})) {
            Row row = files.object<bsq::json_inline>();
            row.number<"bseq">(target.bseq);
            put_text<"name">(row, target.path);
        }
    }
}

// [{"number": N, "name": NAME, "used": BOOL}, ...] for the ten BSEQs; a BSEQ
// whose block the file does not hold whole has no name and is not used.
void write_bseqs(bsq::Output& out) {
    bsq::JsonArray<bsq::json_inline> bseqs(out);
    for (std::int16_t n = 0; n < bsq::bseq_count; ++n) {
        const bool held = opened.file && n < opened.file->blocks;
        const bool used = opened.readable && !bsq::bseq_is_unused(opened.file->directory, n);
        Row row = bseqs.object<bsq::json_inline>();
        row.number<"number">(n);
        put_text<"name">(
            row, held ? std::string(bsq::sequence_title(opened.file->params[n].name, n).view())
                      : std::string());
        row.boolean<"used">(used);
    }
}

const char* mark_kind(bsq::ConductorMark::Kind kind) {
    switch (kind) {
    case bsq::ConductorMark::Kind::meter: return "meter";
    case bsq::ConductorMark::Kind::tempo: return "tempo";
    case bsq::ConductorMark::Kind::setting: return "setting";
    case bsq::ConductorMark::Kind::chord: return "chord";
    }
    return "";
}

// One BSEQ as bsq2mid places it (bsqview_bseq() gives the form), its
// "notes" left out unless `with_notes`.
void write_bseq(bsq::Output& out, const bsq::Conversion& c, bool with_notes) {
    std::uint32_t end = 0;
    for (const bsq::SmfTrack& track : c.tracks) {
        end = std::max(end, track.end_tick);
    }
    {
        Row bseq(out);
        bseq.number<"end">(end);
        {
            bsq::JsonArray<bsq::json_compact> bars = bseq.array<"bars", bsq::json_compact>();
            for (std::uint16_t bar = 0; bar < bsq::bar_numbers; ++bar) {
                bars.number(c.clock.bar_start[bar]);
                if (c.clock.bar_start[bar + 1] > end) {
                    break;
                }
            }
        }
        bseq.line();
        {
            bsq::JsonArray<bsq::json_inline> tracks = bseq.array<"tracks", bsq::json_inline>();
            std::int16_t last_slot = -1;
            for (const bsq::PlacedNote& note : c.notes) {
                if (note.slot != last_slot) { // a track's notes are together
                    last_slot = note.slot;
                    Row track = tracks.object<bsq::json_inline>();
                    track.number<"slot">(note.slot);
                    put_text<"name">(track, note.slot == bsq::chords_slot
                                                ? std::string(bsq::chords_track_name)
                                                : std::string(bsq::slot_name(note.slot).view()));
                    track.number<"channel">(static_cast<std::uint32_t>(note.channel + 1U));
                }
            }
        }
        if (with_notes) {
            bseq.line();
            bsq::JsonArray<bsq::json_rows_below> notes =
                bseq.array<"notes", bsq::json_rows_below>();
            for (const bsq::PlacedNote& note : c.notes) {
                notes.put_item<bsq::json_array_of<bsq::json_compact, "%d", "%u", "%u", "%u", "%u",
                                                  "%u", "%lu">>(
                    note.slot, static_cast<std::uint32_t>(note.channel + 1U), note.pitch,
                    note.velocity, note.start, note.end, note.offset);
            }
        }
        bseq.line();
        bsq::JsonArray<bsq::json_rows_below> marks = bseq.array<"marks", bsq::json_rows_below>();
        for (const bsq::ConductorMark& mark : c.marks) {
            Row row = marks.object<bsq::json_inline>();
            row.word<"kind">(mark_kind(mark.kind));
            row.number<"tick">(mark.tick);
            row.number<"value">(mark.value);
            put_text<"text">(row, c.texts.view(mark.text));
            row.number<"offset">(mark.offset);
        }
    }
    bsq::put<"\n">(out);
}

template <bsq::Format K> void put_short(Row& row, const bsq::ShortText& text) {
    row.string<K>(text.chars, text.length, true);
}

// "program": the listing's name of the program word a track starts with,
// and "gm": what MIDI plays it as, by the map or the default rule; null for
// a track that starts with none.
void write_program(Row& row, std::int32_t word) {
    if (word < 0) {
        row.null<"program">();
        row.null<"gm">();
        return;
    }
    const auto bits = static_cast<std::uint16_t>(word);
    put_short<"program">(row, bsq::program_name(bits));
    const bsq::MidiProgram program = bsq::midi_program(opened.map, bits);
    const bool mapped = opened.map.line[bsq::program_name_index(bits)] != 0;
    Row gm = row.object<"gm", bsq::json_inline>();
    gm.boolean<"mapped">(mapped);
    gm.boolean<"drums">(program.drums);
    gm.number<"program">(program.program + 1U);
    gm.number<"bank_msb">(std::uint32_t{program.bank_msb});
    gm.number<"bank_lsb">(program.bank_lsb);
}

// "volume" and "pan" as the record holds them, with the listing's words of
// the pan and the status, and the controller values bsq2mid writes of them;
// null for a track without a record.
void write_record(Row& row, const bsq::TrackControl* record) {
    namespace f = bsq::track_control_field;
    if (record == nullptr) {
        row.null<"volume">();
        row.null<"volume_value">();
        row.null<"pan">();
        row.null<"pan_value">();
        row.null<"status">();
        return;
    }
    row.number<"volume">(static_cast<std::uint32_t>(bsq::stored_value(*record, f::volume)));
    row.number_or_null<"volume_value">(bsq::volume_value(record->volume));
    put_short<"pan">(row, bsq::shown_text(*record, f::pan));
    row.number_or_null<"pan_value">(bsq::pan_value(record->pan));
    const bsq::ShortText status = bsq::shown_text(*record, f::track_status);
    put_short<"status">(row, status);
}

// A BSEQ's tracks as bsq2mid writes them (bsqview_mixer() gives the form),
// from its conversion and its parameter block.
void write_mixer(bsq::Output& out, const bsq::Conversion& c, const bsq::BseqParams& params) {
    // The notes of each slot, CHORDS' the last, counted in one pass.
    std::array<std::uint64_t, bsq::chords_slot + 1> notes{};
    for (const bsq::PlacedNote& note : c.notes) {
        ++notes[static_cast<std::size_t>(note.slot)];
    }
    {
        bsq::JsonArray<bsq::json_rows> rows(out);
        for (const bsq::TrackStart& start : c.starts) {
            const bool chords = start.slot == bsq::chords_slot;
            Row row = rows.object<bsq::json_inline>();
            row.number<"slot">(start.slot);
            put_text<"name">(row, chords ? std::string(bsq::chords_track_name)
                                         : std::string(bsq::slot_name(start.slot).view()));
            row.number<"channel">(start.channel + 1U);
            write_program(row, chords ? -1 : bsq::start_program(params, start.slot));
            write_record(row, chords ? nullptr : bsq::track_record(params, start.slot));
            row.boolean<"muted">(!bsq::track_sounds(params, start.slot));
            row.number<"notes">(notes[static_cast<std::size_t>(start.slot)]);
        }
    }
    bsq::put<"\n">(out);
}

// The notes of a conversion as bsqview_roll_notes() gives them: a column
// of each of their numbers.
void fill_roll_notes(std::vector<std::uint32_t>& table, const bsq::Conversion& c) {
    const std::size_t count = c.notes.size();
    table.assign(count * bsqview_roll_note_fields, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const bsq::PlacedNote& note = c.notes[i];
        table[i] = static_cast<std::uint32_t>(note.slot);
        table[count + i] = static_cast<std::uint32_t>(note.channel + 1U);
        table[2 * count + i] = note.pitch;
        table[3 * count + i] = note.velocity;
        table[4 * count + i] = note.start;
        table[5 * count + i] = note.end;
        // Within the bytes handed over, in the module's 32-bit memory.
        table[6 * count + i] = static_cast<std::uint32_t>(note.offset);
    }
}

// BSEQ n's mixer rows into opened.mixer, from its conversion `c`.
bool make_mixer(const bsq::Conversion& c, int n) {
    const bsq::BseqParams& params = opened.file->params[n];
    return make_text(opened.mixer,
                     [&c, &params](bsq::Output& out) { write_mixer(out, c, params); });
}

// Whether BSEQ n of the opened file can be placed.
bool placeable(int n) {
    return n >= 0 && n < bsq::bseq_count && opened.readable &&
           !bsq::bseq_is_unused(opened.file->directory, static_cast<std::int16_t>(n));
}

// ---- what owns a byte -------------------------------------------------------

// What owns a byte, as bsqview_owner_classes() gives it: a code each, an
// event's kind added to first_event.
enum OwnerClass : std::uint8_t {
    past_end,
    header_class,
    field_class,
    not_interpreted_class,
    named_class,
    directory_class,
    after_class,
    first_event,
};

// What owns a byte of the opened file, and where: a field of a fixed region
// (`span`), a named piece (`piece`, its region's byte 0 at file offset
// `base`), a byte no field reads, a directory word, or a listed track's
// event (`track`, event number `event`).
struct Owned {
    OwnerClass kind = past_end;
    bsq::FieldRegion region = bsq::FieldRegion::header;
    std::int16_t bseq = -1;
    std::uint32_t base = 0; // the file offset of the block's byte 0, or the piece's region's
    const bsq::FieldSpan* span = nullptr;
    const bsq::NamedPiece* piece = nullptr;
    const ListedTrack* track = nullptr;
    std::uint32_t event = 0;
};

bool piece_holds(const bsq::NamedPiece& piece, bsq::FieldRegion region, std::uint32_t byte) {
    return piece.region == region && byte >= piece.offset && byte < piece.offset + piece.size;
}

// The named piece of byte `byte` of a header or a parameter block, with its
// region's byte 0 within it (a track control record's, for its pieces).
const bsq::NamedPiece* named_at(bsq::FieldRegion region, std::uint32_t byte,
                                std::uint32_t& within) {
    constexpr std::uint32_t records = offsetof(bsq::BseqParams, track_control);
    constexpr std::uint32_t record_size = sizeof(bsq::TrackControl);
    for (const bsq::NamedPiece& piece : opened.names.pieces) {
        within = 0;
        if (piece_holds(piece, region, byte)) {
            return &piece;
        }
        if (region == bsq::FieldRegion::params && byte >= records &&
            byte < records + bsq::track_control_count * record_size) {
            within = records + (byte - records) / record_size * record_size;
            if (piece_holds(piece, bsq::FieldRegion::control, byte - within)) {
                return &piece;
            }
        }
    }
    return nullptr;
}

// The listed track whose events hold file offset `at`, or else the one
// whose events end last at or before it.
const ListedTrack* track_at(std::uint32_t at, bool& inside) {
    const ListedTrack* before = nullptr;
    for (const ListedTrack& t : opened.listed) {
        const std::uint32_t end = t.offset + t.events * 4U;
        if (at >= t.offset && at < end) {
            inside = true;
            return &t;
        }
        if (end <= at && (before == nullptr || end > before->offset + before->events * 4U)) {
            before = &t;
        }
    }
    inside = false;
    return before;
}

bsq::EventWord event_word(const ListedTrack& t, std::uint32_t event) {
    bsq::EventWord e;
    std::memcpy(&e, opened.bytes.data() + t.offset + event * sizeof e, sizeof e);
    return e;
}

Owned owner_of(std::uint32_t at) {
    Owned o;
    if (at >= opened.bytes.size()) {
        return o;
    }
    if (at >= bsq::event_area_start) {
        bool inside = false;
        o.track = track_at(at, inside);
        o.kind = after_class;
        if (inside) {
            o.event = (at - o.track->offset) / 4U;
            o.kind = static_cast<OwnerClass>(
                first_event +
                static_cast<unsigned>(
                    bsq::decode_event(event_word(*o.track, o.event), o.track->track).kind));
        }
        return o;
    }
    if (at >= bsq::directory_start) {
        o.kind = directory_class;
        return o;
    }
    std::uint32_t byte = at;
    if (at >= bsq::params_start) {
        o.region = bsq::FieldRegion::params;
        o.bseq = static_cast<std::int16_t>((at - bsq::params_start) / bsq::params_size);
        o.base = bsq::params_start + static_cast<std::uint32_t>(o.bseq) * bsq::params_size;
        byte = at - o.base;
    }
    o.span = bsq::field_reading(o.region, byte, 0xFF);
    if (o.span != nullptr) {
        o.kind = o.region == bsq::FieldRegion::header ? header_class : field_class;
        return o;
    }
    std::uint32_t within = 0;
    o.piece = named_at(o.region, byte, within);
    o.base += within;
    o.kind = o.piece != nullptr ? named_class : not_interpreted_class;
    return o;
}

// The field of the tables that `span` was made from, and its record's
// byte 0 in the block; nullptr for the name and the magic.
const bsq::Field* field_of(const bsq::FieldSpan& span, std::uint32_t& record) {
    std::span<const bsq::Field> table(bsq::params_fields);
    if (span.index >= 0) {
        table = bsq::track_control_fields;
    } else if (span.record[0] != '\0') {
        table = bsq::kbd_part_fields;
    }
    for (const bsq::Field& field : table) {
        if (std::strcmp(field.json_name, span.name) == 0 && field.offset <= span.offset) {
            record = span.offset - field.offset;
            return &field;
        }
    }
    return nullptr;
}

const char* const event_kind_names[] = {"note",       "bend",  "aftertouch", "program",
                                        "controller", "tempo", "bar",        "end_track",
                                        "setting",    "chord", "unknown"};
const char* const region_names[] = {"header", "params", "control"};

// The owner's JSON text, written member by member: one object, flat, of
// numbers, words and texts.
struct OwnerText {
    std::string& text;

    void key(const char* name) {
        text += text.size() > 1 ? ", \"" : "\"";
        text += name;
        text += "\": ";
    }
    void number(const char* name, std::int64_t value) {
        key(name);
        text += std::to_string(value);
    }
    // `size` chars as a JSON string, each outside printable ASCII as \u00XX.
    void string(const char* name, const char* chars, std::size_t size) {
        key(name);
        text += '"';
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(chars[i]);
            if (c < 0x20 || c >= 0x7F) {
                constexpr const char* digits = "0123456789abcdef";
                text += "\\u00";
                text += digits[c >> 4U];
                text += digits[c & 0xFU];
                continue;
            }
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += static_cast<char>(c);
        }
        text += '"';
    }
    void word(const char* name, const char* value) {
        string(name, value, std::strlen(value));
    }
    // "offset", "size", "mask": a field's or a named piece's place.
    void place(std::uint32_t offset, std::uint32_t size, std::uint32_t mask) {
        number("offset", offset);
        number("size", size);
        number("mask", mask);
    }
};

// An event's, a directory word's or a byte's after a track's events.
void write_area_owner(OwnerText& t, const Owned& o, std::uint32_t at) {
    if (o.kind == directory_class) {
        const std::uint32_t word = (at - bsq::directory_start) / 2;
        t.word("region", "directory");
        if (word < bsq::directory_words - 1) {
            t.number("bseq", word / bsq::tracks_per_bseq);
            t.number("track", word % bsq::tracks_per_bseq);
        }
        const std::uint32_t first = bsq::directory_start + 2 * word;
        t.number("offset", first);
        t.number("size", 2);
        if (first + 1 < opened.bytes.size()) {
            t.number("value", opened.bytes[first] | opened.bytes[first + 1] << 8U);
        }
        return;
    }
    t.word("region", o.kind == after_class ? "after" : "event");
    if (o.track != nullptr) {
        t.number("bseq", o.track->bseq);
        t.number("track", o.track->track);
    }
    if (o.kind == after_class) {
        t.number("offset", at);
        return;
    }
    t.number("event", o.event);
    t.word("kind", event_kind_names[o.kind - first_event]);
    t.number("offset", o.track->offset + o.event * 4U);
    t.number("size", 4);
}

// What owns file offset `at` (bsqview_owner() gives the form).
void write_owner(std::string& text, std::uint32_t at) {
    const Owned o = owner_of(at);
    if (o.kind == past_end) {
        text = "null";
        return;
    }
    text = "{";
    OwnerText t{text};
    if (o.kind >= directory_class) {
        write_area_owner(t, o, at);
        text += '}';
        return;
    }
    t.word("region", region_names[static_cast<unsigned>(o.region)]);
    if (o.bseq >= 0) {
        t.number("bseq", o.bseq);
    }
    const std::uint8_t* const block = opened.bytes.data() + o.base;
    if (o.span != nullptr) {
        const bsq::FieldSpan& span = *o.span;
        if (span.record[0] != '\0') {
            t.word("record", span.record);
            if (span.index >= 0) {
                t.number("index", span.index);
            }
        }
        t.word("field", span.name);
        t.place(o.base + span.offset, span.size, span.mask);
        std::uint32_t record = 0;
        const bsq::Field* field = field_of(span, record);
        if (field != nullptr && o.base + span.offset + span.size <= opened.bytes.size()) {
            t.number("value", bsq::stored_value(*field, block + record));
            const bsq::ShortText shown = bsq::shown_text(*field, block + record);
            t.string("text", shown.chars, shown.length);
        }
        if (field != nullptr && field->label[0] != '\0') {
            t.word("label", field->label);
        }
        // The bits of the byte that the field does not read: a names file's
        // piece, or bits no one reads.
        auto unread = static_cast<std::uint32_t>(bsq::unread_mask(o.region, at - o.base));
        std::uint32_t within = 0;
        const bsq::NamedPiece* named = named_at(o.region, at - o.base, within);
        if (named != nullptr) {
            t.word("named_piece", named->name.c_str());
            unread &= ~std::uint32_t{bsq::piece_mask(*named)};
        }
        if (unread != 0) {
            t.number("unread_mask", unread);
        }
    } else if (o.piece == nullptr) {
        t.key("not_interpreted");
        text += "true";
        t.number("offset", at);
        t.number("size", 1);
        t.number("value", opened.bytes[at]);
    } else {
        const bsq::NamedPiece& piece = *o.piece;
        t.word("field", piece.name.c_str());
        t.key("named");
        text += "true";
        t.place(o.base + piece.offset, piece.size, bsq::piece_mask(piece));
        if (o.base + piece.offset + piece.size <= opened.bytes.size()) {
            const std::uint32_t value = bsq::piece_value(piece, block);
            t.number("value", value);
            const bsq::ValueName* name = bsq::value_name(piece, value);
            if (name != nullptr) {
                t.word("text", name->text.c_str());
            }
        }
    }
    text += '}';
}

} // namespace

BSQVIEW_EXPORT int bsqview_open(const unsigned char* bytes, std::size_t size, const char* name) {
    if (!opened.input) {
        opened.input = std::make_unique<bsq::Input>();
        opened.output_buffer = std::make_unique<char[]>(bsq::output_buffer_size);
    }
    opened.bytes.assign(bytes, bytes + size);
    opened.name = name;
    opened.stem = bsq::stem_of(opened.name);
    opened.readable = false;
    opened.mixer_bseq = -1;
    opened.midi.clear();
    drop(opened.json);
    // Room for every track, so that the listing allocates nothing.
    opened.listed.clear();
    opened.listed.reserve(static_cast<std::size_t>(bsq::bseq_count * bsq::tracks_per_bseq));
    bsq::ReadStatus listed = bsq::ReadStatus::read_failed;
    const bool made = make_text(opened.listing, [&listed](bsq::Output& out) {
        listed = with_input([&out](bsq::Input& in) {
            PageListing listing{{out, in.name, {}}, opened.listed};
            return bsq::walk_file(in, listing);
        });
    });
    if (!made) {
        // Nothing of a listing cut short by the memory is shown: the reason
        // alone.
        drop(opened.listing);
        opened.listed.clear();
        (void)std::fprintf(stderr, "%s: %s\n", opened.name.c_str(), std::strerror(ENOMEM));
    }
    (void)make_text(opened.listed_tracks, write_listed_tracks);
    opened.file = std::make_unique<bsq::BsqFile>();
    if (made && listed == bsq::ReadStatus::ok) {
        // Read again whole, for the roll: the same bytes, so it succeeds too,
        // and only the listing has said anything.
        const bsq::ReadStatus read =
            with_input([](bsq::Input& in) { return bsq::read_bsq_file(in, *opened.file); });
        opened.readable = read == bsq::ReadStatus::ok && opened.file->has_directory;
    }
    (void)make_text(opened.bseqs, write_bseqs);
    (void)make_text(opened.midi_files, write_midi_files);
    return made && listed == bsq::ReadStatus::ok ? 0 : 1;
}

BSQVIEW_EXPORT const char* bsqview_listing() {
    return opened.listing.bytes;
}

BSQVIEW_EXPORT std::size_t bsqview_listing_size() {
    return opened.listing.size;
}

BSQVIEW_EXPORT const char* bsqview_listing_lines(std::size_t track, std::uint32_t first,
                                                 std::uint32_t count) {
    if (track >= opened.listed.size()) {
        return nullptr;
    }
    const ListedTrack& t = opened.listed[track];
    const std::uint32_t from = std::min(first, t.events);
    bsq::TrackEvents block;
    block.offset = t.offset + std::uint64_t{from} * sizeof(bsq::EventWord);
    block.first = opened.bytes.data() + block.offset;
    block.count = std::min(count, t.events - from);
    bsq::HexDigits at = bsq::hex_digits(block.offset);
    const bool made = make_text(opened.lines, [&block, &at, &t](bsq::Output& out) {
        (void)bsq::list_events(out, at, block, t.track);
    });
    return made ? opened.lines.bytes : nullptr;
}

BSQVIEW_EXPORT std::size_t bsqview_listing_lines_size() {
    return opened.lines.size;
}

BSQVIEW_EXPORT const char* bsqview_bseqs() {
    return opened.bseqs.bytes != nullptr ? opened.bseqs.bytes : "[]";
}

BSQVIEW_EXPORT const char* bsqview_bseq(int n) {
    if (!placeable(n)) {
        return "null";
    }
    const bsq::Conversion c = bsq::convert_bseq(*opened.file, static_cast<std::int16_t>(n),
                                                bsq::Keep::picture, opened.map);
    const bool made = make_text(opened.bseq, [&c](bsq::Output& out) { write_bseq(out, c, true); });
    return made ? opened.bseq.bytes : "null";
}

BSQVIEW_EXPORT const char* bsqview_roll(int n) {
    opened.roll_notes.clear();
    if (!placeable(n)) {
        return "null";
    }
    const bsq::Conversion c = bsq::convert_bseq(*opened.file, static_cast<std::int16_t>(n),
                                                bsq::Keep::picture, opened.map);
    fill_roll_notes(opened.roll_notes, c);
    const bool made = make_text(opened.bseq, [&c](bsq::Output& out) { write_bseq(out, c, false); });
    // The page asks for the mixer's rows of the BSEQ it rolls: written from
    // this conversion, rather than from one made again.
    opened.mixer_bseq = make_mixer(c, n) ? n : -1;
    return made ? opened.bseq.bytes : "null";
}

BSQVIEW_EXPORT const std::uint32_t* bsqview_roll_notes() {
    return opened.roll_notes.data();
}

BSQVIEW_EXPORT std::size_t bsqview_roll_note_count() {
    return opened.roll_notes.size() / bsqview_roll_note_fields;
}

BSQVIEW_EXPORT int bsqview_division() {
    return bsq::ticks_per_quarter;
}

BSQVIEW_EXPORT int bsqview_chords_slot() {
    return bsq::chords_slot;
}

BSQVIEW_EXPORT const char* bsqview_listed_tracks() {
    return opened.listed_tracks.bytes != nullptr ? opened.listed_tracks.bytes : "[]";
}

BSQVIEW_EXPORT const unsigned char* bsqview_midi(int n) {
    return placeable(n) ? bsqview_midi_tracks(n, bsq::sounding_tracks(opened.file->params[n]))
                        : bsqview_midi_tracks(n, 0);
}

BSQVIEW_EXPORT const unsigned char* bsqview_midi_tracks(int n, std::uint32_t tracks) {
    opened.midi.clear();
    if (placeable(n)) {
        // As bsq2mid writes a BSEQ to standard output.
        const bsq::Conversion c = bsq::convert_bseq(*opened.file, static_cast<std::int16_t>(n),
                                                    bsq::Keep::midi, opened.map, tracks);
        opened.midi = bsq::smf_file(bsq::ticks_per_quarter, c.tracks);
    }
    return opened.midi.data();
}

BSQVIEW_EXPORT std::size_t bsqview_midi_size() {
    return opened.midi.size();
}

BSQVIEW_EXPORT const char* bsqview_midi_files() {
    return opened.midi_files.bytes != nullptr ? opened.midi_files.bytes : "[]";
}

BSQVIEW_EXPORT const char* bsqview_stem() {
    return opened.stem.c_str();
}

BSQVIEW_EXPORT const char* bsqview_json() {
    if (opened.json.bytes == nullptr && opened.input) {
        const bool made = make_text(opened.json, [](bsq::Output& out) {
            (void)with_input([&out](bsq::Input& in) { return bsq::write_bsq_json(in, out); });
        });
        if (!made) {
            drop(opened.json); // none rather than a document cut short
        }
    }
    return opened.json.bytes;
}

BSQVIEW_EXPORT std::size_t bsqview_json_size() {
    return opened.json.size;
}

BSQVIEW_EXPORT const char* bsqview_mixer(int n) {
    if (!placeable(n)) {
        return "null";
    }
    if (opened.mixer_bseq != n) {
        const bsq::Conversion c = bsq::convert_bseq(*opened.file, static_cast<std::int16_t>(n),
                                                    bsq::Keep::picture, opened.map);
        opened.mixer_bseq = make_mixer(c, n) ? n : -1;
    }
    return opened.mixer_bseq == n ? opened.mixer.bytes : "null";
}

BSQVIEW_EXPORT int bsqview_map(const char* text, std::size_t size, const char* name) {
    // Read apart, so that a map with a bad line leaves the one in use.
    auto map = std::make_unique<bsq::ProgramMap>();
    if (!bsq::read_map_text(std::string_view(text, size), name, *map)) {
        return 1;
    }
    opened.map = *map;
    opened.mixer_bseq = -1; // its programs and channels are the map's now
    return 0;
}

BSQVIEW_EXPORT int bsqview_names(const char* text, std::size_t size, const char* name) {
    // Read apart, so that a names file with a bad line leaves the one in use.
    bsq::NamesFile names;
    const std::vector<bsq::NamesError> errors =
        bsq::read_names_text(std::string_view(text, size), names);
    bsq::tell_names_errors(name, errors);
    if (!errors.empty()) {
        return 1;
    }
    opened.names = std::move(names);
    return 0;
}

BSQVIEW_EXPORT const char* bsqview_owner(std::uint32_t offset) {
    write_owner(opened.owner, offset);
    return opened.owner.c_str();
}

BSQVIEW_EXPORT const std::uint8_t* bsqview_owner_classes(std::uint32_t from, std::uint32_t count) {
    opened.classes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        opened.classes[i] = owner_of(from + i).kind;
    }
    return opened.classes.data();
}
