#include "document/document.h"

#include "document/document_paths.h"
#include "events/events.h"
#include "fields/event_fields.h"
#include "fields/fields.h"
#include "fields/ownership.h"
#include "json_writer/json_writer.h"
#include "model/event.h"
#include "model/records.h"
#include "names/names.h"
#include "names_file/names_file.h"
#include "output/format.h"
#include "walk/walk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace bsq {

namespace {

// An event's object, and the array of a track's events.
using EventObject = JsonObject<json_compact>;
using EventArray = JsonArray<json_block>;

// ---- parameter blocks ------------------------------------------------------

// A member of the places, written out here: "key": N, or "named": true.
// They go out through one put() of a text, so that the page's code holds
// one copy of the writing of a member, not one for each key.
[[gnu::noinline]] void put_member_text(JsonObject<json_inline>& object, const char* text) {
    object.put_item<"%s">(text);
}

// `text` at `at`; yields the end.
[[gnu::noinline]] char* append_chars(char* at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
    return at;
}

// The decimal digits of `value` at `at`; yields the end.
[[gnu::noinline]] char* append_number(char* at, std::uint64_t value) {
    char digits[20];
    char* digit = digits;
    do {
        *digit++ = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (digit != digits) {
        *at++ = *--digit;
    }
    return at;
}

// "key": N at `at`, after ", " unless it is the first; yields the end.
[[gnu::noinline]] char* append_member(char* at, const char* key, std::uint64_t value,
                                      bool first = false) {
    at = append_chars(at, first ? "\"" : ", \"");
    at = append_chars(at, key);
    return append_number(append_chars(at, "\": "), value);
}

// The bytes as numbers, "1, 2, 3", at `at`; yields the end.
[[gnu::noinline]] char* append_bytes(char* at, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        at = append_number(i == 0 ? at : append_chars(at, ", "), bytes[i]);
    }
    return at;
}

// "key": N, or "key": -N of a negative value.
[[gnu::noinline]] void put_number(JsonObject<json_inline>& object, const char* key,
                                  std::int64_t value) {
    char text[48]; // "key": and the digits of the greatest number
    char* at = append_chars(append_chars(append_chars(text, "\""), key), "\": ");
    if (value < 0) {
        *at++ = '-';
    }
    *append_number(at, value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                 : static_cast<std::uint64_t>(value)) = '\0';
    put_member_text(object, text);
}

// Where a field lies in the file: its first byte's offset, its bytes, and
// the bits of its byte that it reads where it reads only some; chord_flags,
// whose bits are the fields after it, has its offset alone.
void put_field_place(JsonObject<json_inline>& object, const Field& field, std::uint32_t base) {
    const std::uint8_t mask = field_mask(field);
    put_number(object, "offset", base + field.offset);
    if (mask != 0) {
        put_number(object, "size", field.width);
    }
    if (mask != 0 && mask != 0xFF) {
        put_number(object, "mask", mask);
    }
}

// The members of a field's object: the stored value, and the text that the
// listing shows; a field that the listing does not show has no text.
void put_field_members(JsonObject<json_inline>& object, const Field& field,
                       const std::uint8_t* record) {
    put_number(object, "value", stored_value(field, record));
    if (field.shown != Shown::raw) {
        const ShortText text = shown_text(field, record);
        object.string<"text">(text.chars, text.length, false);
    }
}

// "key": {"value": V, "text": "T", "offset": O, "size": S}; `base` is the
// file offset of the record's first byte.
void put_field(JsonObject<json_inline>& parent, const Field& field, const std::uint8_t* record,
               std::uint32_t base) {
    JsonObject<json_inline> object = parent.object<json_inline>(field.json_name);
    put_field_members(object, field, record);
    put_field_place(object, field, base);
}

// The fields of a record, in the table's order.
void put_fields(JsonObject<json_inline>& parent, std::span<const Field> fields,
                const std::uint8_t* record, std::uint32_t base) {
    for (const Field& field : fields) {
        put_field(parent, field, record, base);
    }
}

// A piece that the names file names, as a field of its record: its value,
// the name of that value where the file gives one, its place, and
// "named": true. `region` is the piece's region's first byte, at file
// offset `base`.
void put_named_pieces(JsonObject<json_inline>& parent, const NamesFile* names, FieldRegion region,
                      const std::uint8_t* bytes, std::uint32_t base) {
    if (names == nullptr) {
        return;
    }
    for (const NamedPiece& piece : names->pieces) {
        if (piece.region != region) {
            continue;
        }
        JsonObject<json_inline> object = parent.object<json_inline>(piece.name.c_str());
        const std::uint32_t value = piece_value(piece, bytes);
        put_number(object, "value", value);
        if (const ValueName* named = value_name(piece, value)) {
            object.string<"text">(named->text.data(), named->text.size(), false);
        }
        put_number(object, "offset", base + piece.offset);
        put_number(object, "size", piece.size);
        if (piece.first_bit >= 0) {
            put_number(object, "mask", piece_mask(piece));
        }
        put_member_text(object, "\"named\": true");
    }
}

void put_kbd_part(JsonObject<json_inline>& parent, const char* key, const KbdPart& part,
                  std::uint32_t base) {
    JsonObject<json_inline> object = parent.object<json_inline>(key);
    put_fields(object, kbd_part_fields, record_bytes(part), base);
}

void put_track_control(Output& out, const TrackControl& record, std::uint32_t base,
                       const NamesFile* names) {
    JsonObject<json_inline> object(out);
    put_fields(object, track_control_fields, record_bytes(record), base);
    put_named_pieces(object, names, FieldRegion::control, record_bytes(record), base);
}

// Block `bseq`'s fields; `base` is the block's file offset.
void put_params(Output& out, const BseqParams& p, std::uint32_t base, const NamesFile* names) {
    const std::span<const Field> fields = params_fields;
    const std::uint8_t* const bytes = record_bytes(p);
    JsonObject<json_inline> params(out);
    put_fields(params, fields.first(params_field::tempo), bytes, base);
    {
        // The tempo with its BPM too.
        const Field& field = fields[params_field::tempo];
        JsonObject<json_inline> tempo = params.object<json_inline>(field.json_name);
        put_field_members(tempo, field, bytes);
        put_number(tempo, "bpm", tempo_bpm(p.tempo));
        put_field_place(tempo, field, base);
    }
    put_fields(params,
               fields.subspan(params_field::tempo + 1,
                              params_field::keyboard_track_on - params_field::tempo - 1),
               bytes, base);
    put_kbd_part(params, document_kbd_key(0), p.kbd1, base + offsetof(BseqParams, kbd1));
    put_kbd_part(params, document_kbd_key(1), p.kbd2, base + offsetof(BseqParams, kbd2));
    put_fields(params, fields.subspan(params_field::keyboard_track_on), bytes, base);
    put_named_pieces(params, names, FieldRegion::params, bytes, base);
    params.line();
    JsonArray<json_block> track_control = params.array<document_key::track_control, json_block>();
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        const auto at =
            static_cast<std::uint32_t>(base + offsetof(BseqParams, track_control) +
                                       sizeof(TrackControl) * static_cast<std::size_t>(i));
        put_track_control(track_control.value(), p.track_control[i], at, names);
    }
}

// A piece of a parameter block that nothing reads: `size` whole bytes, or
// the bits `mask` of one byte that its field does not read.
struct UnreadPiece {
    std::uint8_t offset;
    std::uint8_t size; // 0 for bits of one byte
    std::uint8_t mask;
};

// The pieces of a parameter block that neither a field nor a named piece
// reads, in the block's order: runs of whole bytes, and a byte's bits.
struct UnreadPieces {
    std::array<UnreadPiece, params_size> pieces{};
    std::uint32_t count = 0;
};

// The bits of each byte of a parameter block that no field reads, worked
// out at compile time from the fields' ownership (fields/ownership.h).
consteval std::array<std::uint8_t, params_size> unread_bits_of_fields() {
    std::array<std::uint8_t, params_size> bits{};
    for (std::uint32_t byte = 0; byte < params_size; ++byte) {
        bits[byte] = unread_mask(FieldRegion::params, byte);
    }
    return bits;
}

constexpr std::array<std::uint8_t, params_size> unread_bits = unread_bits_of_fields();

UnreadPieces unread_pieces(const NamesFile* names) {
    UnreadPieces unread;
    for (std::uint32_t byte = 0; byte < params_size; ++byte) {
        const std::uint8_t named =
            names != nullptr ? named_bits(*names, FieldRegion::params, byte) : 0;
        const auto mask = static_cast<std::uint8_t>(unread_bits[byte] & ~named);
        if (mask == 0) {
            continue;
        }
        UnreadPiece* last = unread.count > 0 ? &unread.pieces[unread.count - 1] : nullptr;
        if (mask == 0xFF && last != nullptr && last->size > 0 &&
            last->offset + last->size == byte) {
            ++last->size;
        } else {
            unread.pieces[unread.count++] = {static_cast<std::uint8_t>(byte),
                                             static_cast<std::uint8_t>(mask == 0xFF ? 1 : 0), mask};
        }
    }
    return unread;
}

// "not_interpreted": the block's unread pieces, each with its bytes or its
// bits' value (the byte with the bits read cleared).
[[gnu::noinline]] void put_not_interpreted(JsonObject<json_inline>& object,
                                           const UnreadPieces& unread, const BseqParams& p,
                                           std::uint32_t base) {
    const std::uint8_t* const bytes = record_bytes(p);
    // Each piece goes out as one text, which the object's ", " parts from
    // the one before; the first opens the array, the last closes it.
    char text[64 + 5 * params_size];
    if (unread.count == 0) {
        put_member_text(object, "\"not_interpreted\": []");
    }
    for (std::uint32_t i = 0; i < unread.count; ++i) {
        const UnreadPiece& piece = unread.pieces[i];
        char* at = append_chars(text, i == 0 ? "\"not_interpreted\": [{" : "{");
        at = append_member(at, "offset", base + piece.offset, true);
        if (piece.size > 0) {
            at = append_member(at, "size", piece.size);
            at = append_bytes(append_chars(at, ", \"bytes\": ["), bytes + piece.offset, piece.size);
            at = append_chars(at, "]");
        } else {
            at = append_member(at, "mask", piece.mask);
            at = append_member(at, "value", bytes[piece.offset] & piece.mask);
        }
        *append_chars(at, i + 1 == unread.count ? "}]" : "}") = '\0';
        put_member_text(object, text);
    }
}

// ---- events ----------------------------------------------------------------
//
// An event's fields are written from its kind's table (fields/event_fields.h),
// which is walked at compile time: the fields that the event always has go
// out in one put() whose format is made of their names, those that it has
// only sometimes in one more, under their condition, so that an event's
// object costs what a written-out format would.

// The members of the fields of `Kind` of presence `P`, "name":%u for each,
// or "name":%d for a signed one, as the event's object spaces them.
template <EventKind Kind, Presence P> consteval JsonFormatText fields_format() {
    JsonFormatText format;
    bool first = true;
    for (const EventField& field : kind_fields(Kind).fields) {
        if (field.presence == P) {
            add_json_member(format, json_compact, first, field.json_name,
                            field.is_signed ? "%d" : "%u");
            first = false;
        }
    }
    return format;
}

// How many fields of `presence` the kind has, and where in its table they
// stand.
template <EventKind Kind, Presence P> consteval std::size_t fields_count() {
    std::size_t count = 0;
    for (const EventField& field : kind_fields(Kind).fields) {
        count += field.presence == P ? 1 : 0;
    }
    return count;
}

template <EventKind Kind, Presence P>
consteval std::array<std::size_t, fields_count<Kind, P>()> fields_places() {
    std::array<std::size_t, fields_count<Kind, P>()> places{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < kind_fields(Kind).fields.size(); ++i) {
        if (kind_fields(Kind).fields[i].presence == P) {
            places[count++] = i;
        }
    }
    return places;
}

template <EventKind Kind, Presence P>
inline constexpr JsonFormatText fields_format_of = fields_format<Kind, P>();

template <EventKind Kind, Presence P>
inline constexpr auto fields_places_of = fields_places<Kind, P>();

// The argument of field `I` of `Kind`: a std::int16_t for "%d", a
// std::uint32_t for "%u".
template <EventKind Kind, std::size_t I> auto field_argument(const DecodedEvent& d) {
    constexpr EventField field = kind_fields(Kind).fields[I];
    if constexpr (field.is_signed) {
        return static_cast<std::int16_t>(field.value(d));
    } else {
        return static_cast<std::uint32_t>(field.value(d));
    }
}

template <EventKind Kind, Presence P, std::size_t... I>
[[gnu::always_inline]] inline void put_fields_at(EventObject& event, const DecodedEvent& d,
                                                 std::index_sequence<I...> /*places*/) {
    event.put_item<fields_format_of<Kind, P>.text>(
        field_argument<Kind, fields_places_of<Kind, P>[I]>(d)...);
}

template <EventKind Kind, Presence P>
[[gnu::always_inline]] inline void put_fields_of(EventObject& event, const DecodedEvent& d) {
    constexpr std::size_t count = fields_places_of<Kind, P>.size();
    if constexpr (count > 0) {
        if (is_present(d, P)) {
            put_fields_at<Kind, P>(event, d, std::make_index_sequence<count>{});
        }
    }
}

// Yields true, so that the kinds' tests below stop at the event's kind.
template <EventKind Kind>
[[gnu::always_inline]] inline bool put_kind_fields(EventObject& event, const DecodedEvent& d) {
    put_fields_of<Kind, Presence::always>(event, d);
    put_fields_of<Kind, Presence::program_setting>(event, d);
    return true;
}

template <std::size_t... K>
[[gnu::always_inline]] inline void put_fields_of_kind(EventObject& event, const DecodedEvent& d,
                                                      std::index_sequence<K...> /*kinds*/) {
    (void)((d.kind == static_cast<EventKind>(K) &&
            put_kind_fields<static_cast<EventKind>(K)>(event, d)) ||
           ...);
}

// The fields of the event's kind, after its time. Inlined into put_event():
// called, bsq2json took 4% more instructions, each of its puts reading
// the event object's state from memory.
[[gnu::always_inline]] inline void put_event_fields(EventObject& event, const DecodedEvent& d) {
    put_fields_of_kind(event, d, std::make_index_sequence<event_kind_count>{});
}

// One event's object, the next of `events`, its offset also as the
// listing's hex digits (`at`), and its place on the BSEQ's clock; yields the
// listing's verdict.
Verdict put_event(EventArray& events, std::uint64_t offset, const HexDigits& at, const EventWord& e,
                  std::int16_t track, EventPlace place) {
    const DecodedEvent d = decode_event(e, track);
    EventObject event = events.object<json_compact>();
    event.members<"offset", "%lu", "at", "\"%04lX\"", "bytes",
                  json_array_of<json_compact, "%u", "%u", "%u", "%u">, "kind", "\"%s\"", "time",
                  "%u">(offset, at, e.b0, e.b1, e.b2, e.b3, kind_fields(d.kind).word,
                        static_cast<std::uint32_t>(d.time));
    put_event_fields(event, d);
    return event
        .written_last<"text", "clock", json_object_of<json_compact, "bar", "%u", "tick", "%u">>(
            [&e, track](Output& out) { return write_event_text(out, e, track); },
            static_cast<std::uint32_t>(place.bar), place.tick);
}

// A scope of the document kept from one visit of the walk to a later one:
// made in its place from the call that opens it, since a scope is not
// moved.
template <typename Scope> struct Kept {
    template <typename Open> Kept(std::in_place_t /*made*/, Open&& open) : scope(open()) {}
    Scope scope;
};

// The document as the walk visits the file: its head once the fixed regions
// are read, then a BSEQ's object with its tracks' events, each on the
// BSEQ's clock. After a read error the scopes still open are closed, so
// that what was written parses.
struct Document {
    Document(Input& input, Output& output, const NamesFile* names_file)
        : in(input), out(output), name(input.name), names(names_file),
          unread(unread_pieces(names_file)) {}

    Input& in;
    Output& out;
    const char* name;
    const NamesFile* names;
    UnreadPieces unread;
    std::uint64_t file_size = 0;
    BsqHeader head{};
    const FixedRegions* r = nullptr;
    HexDigits at{};
    std::uint32_t track_start = 0;
    std::uint64_t track_end_at = 0; // after the track's last event
    bool events_read = false;       // the track's events read to their end
    std::array<std::uint32_t, std::size_t{bseq_count} * tracks_per_bseq> starts{};
    std::size_t start_count = 0;
    // The scopes open, outermost first; each closes before the one around it.
    std::optional<Kept<JsonObject<json_rows>>> document;
    std::optional<Kept<JsonArray<json_block>>> bseqs;
    std::optional<Kept<JsonObject<json_inline>>> bseq_object;
    std::optional<Kept<JsonArray<json_block>>> tracks;
    std::optional<Kept<JsonObject<json_inline>>> track_object;
    std::optional<Kept<EventArray>> events;

    void size(std::uint64_t bytes) {
        file_size = bytes;
    }
    void header(const BsqHeader& header) {
        head = header;
    }
    bool fixed_end(const FixedRegions& regions, bool read_ok) {
        if (!read_ok) {
            return false;
        }
        r = &regions;
        document.emplace(std::in_place, [this] { return JsonObject<json_rows>(out); });
        JsonObject<json_rows>& doc = document->scope;
        doc.string<"file">(name, std::strlen(name), true);
        doc.number<"size">(file_size);
        const auto* const head_bytes = reinterpret_cast<const std::uint8_t*>(&head);
        doc.bytes<document_key::header>(head_bytes, sizeof head);
        if (names != nullptr &&
            std::any_of(names->pieces.begin(), names->pieces.end(), [](const NamedPiece& piece) {
                return piece.region == FieldRegion::header;
            })) {
            JsonObject<json_inline> fields(doc.value<"header_fields">());
            put_named_pieces(fields, names, FieldRegion::header, head_bytes, 0);
        }
        if (r->has_directory) {
            list_track_starts();
            JsonArray<json_inline> directory = doc.array<document_key::directory, json_inline>();
            for (std::int16_t k = 0; k < directory_words; ++k) {
                directory.number(static_cast<std::uint32_t>(word_le(r->directory.words[k])));
            }
        } else {
            doc.null<document_key::directory>();
        }
        bseqs.emplace(std::in_place,
                      [&doc] { return doc.array<document_key::bseqs, json_block>(); });
        return true;
    }
    // A BSEQ's object up to its tracks.
    void bseq(std::int16_t bseq, const BseqParams& p, BseqUse use) {
        bseq_object.emplace(std::in_place,
                            [this] { return JsonObject<json_inline>(bseqs->scope.value()); });
        JsonObject<json_inline>& object = bseq_object->scope;
        put_number(object, "number", bseq);
        object.string<document_key::name>(p.name, sizeof p.name, false);
        object.bytes<"name_bytes">(reinterpret_cast<const std::uint8_t*>(p.name), sizeof p.name);
        const ShortText title = sequence_title(p.name, bseq);
        object.string<"title">(title.chars, title.length, false);
        if (use == BseqUse::no_directory) {
            object.null<"used">();
        } else {
            object.boolean<"used">(use == BseqUse::used);
        }
        object.line();
        const std::uint32_t base = params_start + params_size * static_cast<std::uint32_t>(bseq);
        put_params(object.value<document_key::params>(), p, base, names);
        object.line();
        put_not_interpreted(object, unread, p, base);
        object.line();
        if (use != BseqUse::used) {
            (void)object.array<document_key::tracks, json_inline>(); // []
            return;
        }
        tracks.emplace(std::in_place,
                       [&object] { return object.array<document_key::tracks, json_block>(); });
    }
    void track(std::int16_t /*bseq*/, std::int16_t track, std::uint32_t start) {
        track_object.emplace(std::in_place, [this] { return tracks->scope.object<json_inline>(); });
        JsonObject<json_inline>& object = track_object->scope;
        put_number(object, "slot", track);
        object.word<"name">(track_name(track));
        put_number(object, "start", start);
        track_start = start;
        track_end_at = start;
        events_read = false;
    }
    void events_begin(std::uint32_t start) {
        // The events follow each other, 4 bytes apart: the offset's digits
        // are made for the first and counted up from there.
        events.emplace(std::in_place, [this] {
            return EventArray(track_object->scope.value<document_key::events>());
        });
        at = hex_digits(start);
    }
    [[gnu::flatten]] void event(std::uint64_t offset, const EventWord& e, std::int16_t track,
                                EventPlace place) {
        if (at.value != offset) {
            at = hex_digits(offset);
        }
        (void)put_event(events->scope, offset, at, e, track, place);
        hex_digits_add(at, sizeof e);
    }
    void events_end(bool read_ok) {
        events.reset();
        track_end_at = at.value; // counted on past each event
        events_read = read_ok;
    }
    // The track's end, and the bytes between it and the next track's start
    // in file order (or the end of the file) that no track holds.
    void track_end() {
        JsonObject<json_inline>& object = track_object->scope;
        put_number(object, "end", static_cast<std::int64_t>(track_end_at));
        const std::uint64_t next = next_track_start();
        if (events_read && track_end_at < next) {
            put_after(object, next);
        }
        track_object.reset();
    }
    // The listed tracks' starts, once the directory is read.
    void list_track_starts() {
        for (std::int16_t b = 0; b < bseq_count; ++b) {
            for (std::int16_t t = 0; t < tracks_per_bseq; ++t) {
                if (!track_is_empty(r->directory, b, t)) {
                    starts[start_count++] = track_start_offset(r->directory, b, t);
                }
            }
        }
    }
    // The least start of a listed track after this one's, or the file's size.
    std::uint64_t next_track_start() const {
        std::uint64_t next = file_size;
        for (std::size_t i = 0; i < start_count; ++i) {
            if (starts[i] > track_start && starts[i] < next) {
                next = starts[i];
            }
        }
        return next;
    }
    // "after": {"offset", "bytes"} of the bytes from the track's end to
    // `next`, read from the input as they come.
    void put_after(JsonObject<json_inline>& object, std::uint64_t next) {
        // As one text a block of bytes, which the object's ", " parts from
        // the one before: the first opens "after", the last closes it. A
        // block goes out once the next is read, so that the last is known.
        char text[64 + 5 * 128];
        char* at = append_member(append_chars(text, "\"after\": {"), "offset", track_end_at, true);
        at = append_chars(at, ", \"bytes\": [");
        std::uint64_t left = input_seek(in, track_end_at) ? next - track_end_at : 0;
        bool pending = false;
        while (left > 0) {
            std::uint8_t chunk[128];
            const std::size_t want =
                left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk;
            const std::size_t got = input_read(in, chunk, want);
            if (got == 0) {
                break;
            }
            left = got < want ? 0 : left - got;
            if (pending) {
                *at = '\0';
                put_member_text(object, text);
                at = text;
            }
            at = append_bytes(at, chunk, got);
            pending = true;
        }
        *append_chars(at, "]}") = '\0';
        put_member_text(object, text);
    }
    void bseq_end(std::int16_t /*bseq*/) {
        tracks.reset();
        bseq_object.reset();
    }
    void file_end() {
        bseqs.reset();
        document->scope.boolean<"truncated">(!r->has_directory);
        document.reset();
        put<"\n">(out);
    }
};

} // namespace

ReadStatus write_bsq_json(Input& in, Output& out, const NamesFile* names) {
    Document document{in, out, names};
    return walk_file(in, document);
}

} // namespace bsq
