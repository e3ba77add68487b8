#include "document/document.h"

#include "events/events.h"
#include "fields/event_fields.h"
#include "fields/fields.h"
#include "json_writer/json_writer.h"
#include "model/event.h"
#include "model/records.h"
#include "names/names.h"
#include "output/format.h"
#include "walk/walk.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>

namespace bsq {

namespace {

// ---- parameter blocks ------------------------------------------------------

// "key": {"value": V, "text": "T" without the closing brace: the stored
// value, and the text that the listing shows; a field that the listing does
// not show has no text. put_field() closes the object, or the caller after
// members of its own.
void put_field_open(Output& out, Separator& s, const Field& field, const std::uint8_t* record) {
    s.next();
    const std::int32_t value = stored_value(field, record);
    if (field.is_signed) {
        put<"\"%s\": {\"value\": %d">(out, field.json_name, static_cast<std::int16_t>(value));
    } else {
        put<"\"%s\": {\"value\": %u">(out, field.json_name, static_cast<std::uint32_t>(value));
    }
    if (field.shown != Shown::raw) {
        const ShortText text = shown_text(field, record);
        put<", \"text\": ">(out);
        put_json_string(out, text.chars, text.length, false);
    }
}

// "key": {"value": V, "text": "T"}.
void put_field(Output& out, Separator& s, const Field& field, const std::uint8_t* record) {
    put_field_open(out, s, field, record);
    put<"}">(out);
}

// The fields of a record, in the table's order.
void put_fields(Output& out, Separator& s, std::span<const Field> fields,
                const std::uint8_t* record) {
    for (const Field& field : fields) {
        put_field(out, s, field, record);
    }
}

void put_kbd_part(Output& out, Separator& s, const char* key, const KbdPart& part) {
    s.next();
    put<"\"%s\": {">(out, key);
    Separator inner{out};
    put_fields(out, inner, kbd_part_fields, record_bytes(part));
    put<"}">(out);
}

void put_track_control(Output& out, const TrackControl& record) {
    Separator s{out};
    put<"{">(out);
    put_fields(out, s, track_control_fields, record_bytes(record));
    put<"}">(out);
}

void put_params(Output& out, const BseqParams& p) {
    const std::span<const Field> fields = params_fields;
    const std::uint8_t* const bytes = record_bytes(p);
    Separator s{out};
    put<"\"params\": {">(out);
    put_fields(out, s, fields.first(params_field::tempo), bytes);
    // The tempo with its BPM too.
    put_field_open(out, s, fields[params_field::tempo], bytes);
    put<", \"bpm\": %d}">(out, tempo_bpm(p.tempo));
    put_fields(out, s,
               fields.subspan(params_field::tempo + 1,
                              params_field::keyboard_track_on - params_field::tempo - 1),
               bytes);
    put_kbd_part(out, s, "kbd1", p.kbd1);
    put_kbd_part(out, s, "kbd2", p.kbd2);
    put_fields(out, s, fields.subspan(params_field::keyboard_track_on), bytes);
    put<",\n\"track_control\": [\n">(out);
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        put_track_control(out, p.track_control[i]);
        put<"%s">(out, i + 1 < track_control_count ? ",\n" : "\n");
    }
    put<"]}">(out);
}

// ---- events ----------------------------------------------------------------
//
// An event's fields are written from its kind's table (fields/event_fields.h),
// which is walked at compile time: the fields that the event always has go
// out in one put() whose format is made of their names, those that it has
// only sometimes in one more, under their condition, so that an event's
// object costs what a written-out format would.

// ,"name":%u for each field of `Kind` of presence `P`, or ,"name":%d for
// a signed one.
struct EventFieldsFormat {
    char text[96] = {};
};

template <EventKind Kind, Presence P> consteval EventFieldsFormat fields_format() {
    EventFieldsFormat format;
    std::size_t at = 0;
    const auto add = [&format, &at](const char* piece) {
        while (*piece != '\0') {
            format.text[at++] = *piece++;
        }
    };
    for (const EventField& field : kind_fields(Kind).fields) {
        if (field.presence == P) {
            add(",\"");
            add(field.json_name);
            add(field.is_signed ? "\":%d" : "\":%u");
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
inline constexpr EventFieldsFormat fields_format_of = fields_format<Kind, P>();

template <EventKind Kind, Presence P>
inline constexpr auto fields_places_of = fields_places<Kind, P>();

// The argument of field `I` of `Kind`: a std::int16_t for "%d", a
// std::uint32_t for "%u".
template <EventKind Kind, std::size_t I> auto field_argument(const DecodedEvent& d) {
    constexpr EventField field = kind_fields(Kind).fields[I];
    if constexpr (field.is_signed) {
        return static_cast<std::int16_t>(member_value(d, field.member));
    } else {
        return static_cast<std::uint32_t>(member_value(d, field.member));
    }
}

template <EventKind Kind, Presence P, std::size_t... I>
[[gnu::always_inline]] inline void put_fields_at(Output& out, const DecodedEvent& d,
                                                 std::index_sequence<I...> /*places*/) {
    put<fields_format_of<Kind, P>.text>(out,
                                        field_argument<Kind, fields_places_of<Kind, P>[I]>(d)...);
}

template <EventKind Kind, Presence P>
[[gnu::always_inline]] inline void put_fields_of(Output& out, const DecodedEvent& d) {
    constexpr std::size_t count = fields_places_of<Kind, P>.size();
    if constexpr (count > 0) {
        if (is_present(d, P)) {
            put_fields_at<Kind, P>(out, d, std::make_index_sequence<count>{});
        }
    }
}

// Yields true, so that the kinds' tests below stop at the event's kind.
template <EventKind Kind>
[[gnu::always_inline]] inline bool put_kind_fields(Output& out, const DecodedEvent& d) {
    put_fields_of<Kind, Presence::always>(out, d);
    put_fields_of<Kind, Presence::program_setting>(out, d);
    return true;
}

template <std::size_t... K>
[[gnu::always_inline]] inline void put_fields_of_kind(Output& out, const DecodedEvent& d,
                                                      std::index_sequence<K...> /*kinds*/) {
    (void)((d.kind == static_cast<EventKind>(K) &&
            put_kind_fields<static_cast<EventKind>(K)>(out, d)) ||
           ...);
}

// The fields of the event's kind, after its time. Kept out of put_event(),
// so that the compiler keeps put_event()'s own put() inline.
[[gnu::noinline]] void put_event_fields(Output& out, const DecodedEvent& d) {
    put_fields_of_kind(out, d, std::make_index_sequence<event_kind_count>{});
}

// One event's object after `separator`, its offset also as the listing's
// hex digits (`at`), and its place on the BSEQ's clock; yields the
// listing's verdict.
Verdict put_event(Output& out, const ShortText& separator, std::uint64_t offset,
                  const HexDigits& at, const EventWord& e, std::int16_t track, EventPlace place) {
    const DecodedEvent d = decode_event(e, track);
    put<"%s{\"offset\":%lu,\"at\":\"%04lX\",\"bytes\":[%u,%u,%u,%u],\"kind\":\"%s\",\"time\":%u">(
        out, separator, offset, at, e.b0, e.b1, e.b2, e.b3, kind_fields(d.kind).word,
        static_cast<std::uint32_t>(d.time));
    put_event_fields(out, d);
    put<",\"clock\":{\"bar\":%u,\"tick\":%u},\"text\":\"">(
        out, static_cast<std::uint32_t>(place.bar), place.tick);
    // The listing's line goes straight into the output, with room made so
    // that no part of it is handed on before it is checked: its texts are
    // printable ASCII without '"' and '\\', and should a character want an
    // escape after all, the line is written again, escaped.
    OutputCursor c = output_cursor(out);
    make_room(out, c, capture_size);
    output_advance(out, c);
    char* const start = c.at;
    const Verdict verdict = write_event_text(out, e, track);
    char* end = out.at;
    if (end > start && end[-1] == '\n') {
        --end;
    }
    if (!is_plain_json(start, end)) {
        char line[capture_size];
        static_assert(capture_size > 64 + 16, "room for the line and for reading past it");
        const auto length = static_cast<std::size_t>(end - start);
        std::memcpy(line, start, length);
        out.at = start;
        put_json_chars(out, line, length, false);
        end = out.at;
    }
    out.at = end;
    put<"\"}">(out);
    return verdict;
}

// The document as the walk visits the file: its head once the fixed regions
// are read, then a BSEQ's object with its tracks' events, each on the
// BSEQ's clock. After a read error the objects still open are closed, so
// that what was written parses.
struct Document {
    Output& out;
    const char* name;
    std::uint64_t file_size = 0;
    BsqHeader head{};
    const FixedRegions* r = nullptr;
    bool used = false;
    const char* track_separator = "\n";
    ShortText separator{};
    // The events follow each other, 4 bytes apart: the offset's digits are
    // made for the first and counted up from there.
    HexDigits at{};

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
        put<"{\"file\": \"">(out);
        put_json_chars(out, name, std::strlen(name), true);
        char size_text[24];
        (void)std::snprintf(size_text, sizeof size_text, "%llu",
                            static_cast<unsigned long long>(file_size));
        put<"\",\n\"size\": %s">(out, size_text);
        put<",\n\"header\": ">(out);
        put_byte_array(out, reinterpret_cast<const std::uint8_t*>(&head), sizeof head);
        put<",\n\"directory\": ">(out);
        if (r->has_directory) {
            put<"[">(out);
            for (std::int16_t k = 0; k < directory_words; ++k) {
                put<"%s%u">(out, k == 0 ? "" : ", ",
                            static_cast<std::uint32_t>(word_le(r->directory.words[k])));
            }
            put<"]">(out);
        } else {
            put<"null">(out);
        }
        put<",\n\"bseqs\": [\n">(out);
        return true;
    }
    // A BSEQ's object up to its tracks.
    void bseq(std::int16_t bseq, const BseqParams& p, BseqUse use) {
        if (bseq > 0) {
            put<",\n">(out);
        }
        put<"{\"number\": %d, \"name\": \"">(out, bseq);
        put_json_chars(out, p.name, sizeof p.name, false);
        put<"\", \"name_bytes\": ">(out);
        put_byte_array(out, reinterpret_cast<const std::uint8_t*>(p.name), sizeof p.name);
        const ShortText title = sequence_title(p.name, bseq);
        put<", \"title\": ">(out);
        put_json_string(out, title.chars, title.length, false);
        used = use == BseqUse::used;
        put<", \"used\": %s,\n">(out, use == BseqUse::no_directory ? "null"
                                      : used                       ? "true"
                                                                   : "false");
        put_params(out, p);
        put<",\n\"tracks\": [">(out);
        track_separator = "\n";
    }
    void track(std::int16_t /*bseq*/, std::int16_t track, std::uint32_t start) {
        put<"%s{\"slot\": %d, \"name\": \"%s\", \"start\": %u, ">(out, track_separator, track,
                                                                  track_name(track), start);
        track_separator = ",\n";
    }
    void events_begin(std::uint32_t start) {
        put<"\"events\": [">(out);
        separator = text_of("\n");
        at = hex_digits(start);
    }
    [[gnu::flatten]] void event(std::uint64_t offset, const EventWord& e, std::int16_t track,
                                EventPlace place) {
        if (at.value != offset) {
            at = hex_digits(offset);
        }
        (void)put_event(out, separator, offset, at, e, track, place);
        separator = text_of(",\n");
        hex_digits_add(at, sizeof e);
    }
    void events_end(bool /*read_ok*/) {
        put<"\n]">(out);
    }
    void track_end() {
        put<"}">(out);
    }
    void bseq_end(std::int16_t /*bseq*/) {
        put<"%s]}">(out, used ? "\n" : "");
    }
    void file_end() {
        put<"%s],\n\"truncated\": %s}\n">(out, r->blocks > 0 ? "\n" : "",
                                          r->has_directory ? "false" : "true");
    }
};

} // namespace

ReadStatus write_bsq_json(Input& in, Output& out) {
    Document document{out, in.name};
    return walk_file(in, document);
}

} // namespace bsq
