#include "document/document.h"

#include "clock/clock.h"
#include "events/events.h"
#include "fields/event_fields.h"
#include "fields/fields.h"
#include "json_writer/json_writer.h"
#include "model/event.h"
#include "model/records.h"
#include "names/names.h"
#include "output/format.h"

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
        return static_cast<std::int16_t>(field.value(d));
    } else {
        return static_cast<std::uint32_t>(field.value(d));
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
// hex digits (`at`) and its place on the BSEQ's clock (`clock`, which it
// moves on to its bar); yields the listing's verdict, so that the track ends
// where the listing ends it.
Verdict put_event(Output& out, const ShortText& separator, std::uint64_t offset,
                  const HexDigits& at, const EventWord& e, std::int16_t track, TrackClock& clock) {
    const DecodedEvent d = decode_event(e, track);
    const std::uint32_t tick = clock.tick_of(d);
    put<"%s{\"offset\":%lu,\"at\":\"%04lX\",\"bytes\":[%u,%u,%u,%u],\"kind\":\"%s\",\"time\":%u">(
        out, separator, offset, at, e.b0, e.b1, e.b2, e.b3, kind_fields(d.kind).word,
        static_cast<std::uint32_t>(d.time));
    put_event_fields(out, d);
    put<",\"clock\":{\"bar\":%u,\"tick\":%u},\"text\":\"">(
        out, static_cast<std::uint32_t>(clock.bar), tick);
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
        static_assert(capture_size > 64 + 8, "room for the line and for reading past it");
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

// The events of a track from its start to END TRACK or the end of the file,
// on the BSEQ's clock. Yields false after a read or positioning error.
bool put_track_events(Input& in, Output& out, std::uint32_t start, std::int16_t track,
                      const Clock& clock) {
    if (!input_seek(in, start)) {
        return false;
    }
    put<"\"events\": [">(out);
    ShortText separator = text_of("\n");
    // The events follow each other, 4 bytes apart: the offset's digits are
    // made for the first and counted up from there.
    HexDigits at = hex_digits(start);
    TrackClock track_clock{clock};
    read_events(in, [&](std::uint64_t offset, const EventWord& e) {
        if (at.value != offset) {
            at = hex_digits(offset);
        }
        const Verdict verdict = put_event(out, separator, offset, at, e, track, track_clock);
        separator = text_of(",\n");
        hex_digits_add(at, sizeof e);
        return verdict == Verdict::end_of_track;
    });
    put<"\n]">(out);
    return in.error == 0;
}

// The clock of a used BSEQ, from the BAR events of its tracks, read in a
// pass of their own before any of its events is written. A read error met
// here is forgotten: the writing pass meets it again where it lies, so that
// the document holds every event before it, as the listing does.
Clock bseq_clock(Input& in, const FixedRegions& r, std::int16_t bseq) {
    NamedBars bars;
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        if (track_is_empty(r.directory, bseq, track)) {
            continue;
        }
        if (!input_seek(in, track_start_offset(r.directory, bseq, track))) {
            break;
        }
        read_events(in, [&bars](std::uint64_t /*offset*/, const EventWord& e) {
            if (is_bar(e)) {
                name_bar(bars, e);
            }
            return is_end_track(e);
        });
        if (in.error != 0) {
            break;
        }
    }
    input_forget_error(in);
    return make_clock(bars, r.params[bseq].beat);
}

// A BSEQ's object. Yields false after a read error in its tracks.
bool put_bseq(Input& in, Output& out, const FixedRegions& r, std::int16_t bseq) {
    const BseqParams& p = r.params[bseq];
    put<"{\"number\": %d, \"name\": \"">(out, bseq);
    put_json_chars(out, p.name, sizeof p.name, false);
    put<"\", \"name_bytes\": ">(out);
    put_byte_array(out, reinterpret_cast<const std::uint8_t*>(p.name), sizeof p.name);
    const ShortText title = sequence_title(p.name, bseq);
    put<", \"title\": ">(out);
    put_json_string(out, title.chars, title.length, false);
    const bool used = r.has_directory && !bseq_is_unused(r.directory, bseq);
    put<", \"used\": %s,\n">(out, !r.has_directory ? "null" : used ? "true" : "false");
    put_params(out, p);
    put<",\n\"tracks\": [">(out);
    const Clock clock = used ? bseq_clock(in, r, bseq) : Clock{};
    bool read_ok = true;
    const char* separator = "\n";
    for (std::int16_t track = 0; used && read_ok && track < tracks_per_bseq; ++track) {
        if (track_is_empty(r.directory, bseq, track)) {
            continue;
        }
        const std::uint32_t start = track_start_offset(r.directory, bseq, track);
        put<"%s{\"slot\": %d, \"name\": \"%s\", \"start\": %u, ">(out, separator, track,
                                                                  track_name(track), start);
        separator = ",\n";
        read_ok = put_track_events(in, out, start, track, clock);
        put<"}">(out);
    }
    put<"%s]}">(out, used ? "\n" : "");
    return read_ok;
}

} // namespace

ReadStatus write_bsq_json(Input& in, Output& out) {
    BsqHeader header{};
    if (!check_header(in, header)) {
        return report_not_bsq(in);
    }
    std::uint64_t size = 0;
    FixedRegions r;
    if (!input_size(in, size) || !input_seek(in, header_size) || !read_fixed_regions(in, r)) {
        return report_read_error(in);
    }

    put<"{\"file\": \"">(out);
    put_json_chars(out, in.name, std::strlen(in.name), true);
    char size_text[24];
    (void)std::snprintf(size_text, sizeof size_text, "%llu", static_cast<unsigned long long>(size));
    put<"\",\n\"size\": %s">(out, size_text);
    put<",\n\"header\": ">(out);
    put_byte_array(out, reinterpret_cast<const std::uint8_t*>(&header), sizeof header);
    put<",\n\"directory\": ">(out);
    if (r.has_directory) {
        put<"[">(out);
        for (std::int16_t k = 0; k < directory_words; ++k) {
            put<"%s%u">(out, k == 0 ? "" : ", ",
                        static_cast<std::uint32_t>(word_le(r.directory.words[k])));
        }
        put<"]">(out);
    } else {
        put<"null">(out);
    }
    put<",\n\"bseqs\": [\n">(out);
    bool read_ok = true;
    for (std::int16_t bseq = 0; read_ok && bseq < r.blocks; ++bseq) {
        if (bseq > 0) {
            put<",\n">(out);
        }
        read_ok = put_bseq(in, out, r, bseq);
    }
    put<"%s],\n\"truncated\": %s}\n">(out, r.blocks > 0 ? "\n" : "",
                                      r.has_directory ? "false" : "true");
    return read_ok ? ReadStatus::ok : report_read_error(in);
}

} // namespace bsq
