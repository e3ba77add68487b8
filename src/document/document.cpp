#include "document/document.h"

#include "events/events.h"
#include "model/event.h"
#include "model/records.h"
#include "names/compose.h"
#include "names/names.h"
#include "output/format.h"
#include "params/params.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace bsq {

namespace {

// ---- strings ---------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at the start of `s` (of
// `n` bytes), or 0 when it starts with no such sequence.
std::size_t utf8_sequence(const unsigned char* s, std::size_t n) {
    const unsigned lead = s[0];
    std::size_t length = 0;
    unsigned low = 0x80; // the range of the second byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length || s[1] < low || s[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// True when the text needs no escape inside a JSON string: no byte below
// 0x20 or from 0x80 on, no '"' and no '\\'. Looks at eight bytes at a time,
// so up to 7 bytes past `end` must be readable (they are not looked at).
bool is_plain_json(const char* at, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    // High bit of each byte that is below n (for bytes below 0x80).
    const auto below = [](std::uint64_t w, std::uint64_t n) { return (w - ones * n) & ~w & highs; };
    const auto zero = [below](std::uint64_t w) { return below(w, 1); };
    while (at < end) {
        const auto left = static_cast<std::size_t>(end - at);
        std::uint64_t w = 0;
        std::memcpy(&w, at, 8);
        if (left < 8) { // 'A's stand for the bytes past the end
            const unsigned past = 8 * (8 - static_cast<unsigned>(left));
            const std::uint64_t kept = std::endian::native == std::endian::little
                                           ? ~std::uint64_t{0} >> past
                                           : ~std::uint64_t{0} << past;
            w = (w & kept) | (ones * 'A' & ~kept);
        }
        if (((w & highs) | below(w, 0x20) | zero(w ^ (ones * '"')) | zero(w ^ (ones * '\\'))) !=
            0) {
            return false;
        }
        at += 8;
    }
    return true;
}

// ---- values ----------------------------------------------------------------

// Separates the members of an object or the elements of an array.
struct Separator {
    Output& out;
    bool first = true;
    void next() {
        if (!first) {
            put<", ">(out);
        }
        first = false;
    }
};

// "key": {"value": V, "text": "T"}, the text being what the listing shows.
template <typename T>
void put_field(Output& out, Separator& s, const char* key, std::uint32_t value, const T& text) {
    s.next();
    put<"\"%s\": {\"value\": %u, \"text\": ">(out, key, value);
    const std::string_view view = view_of(text);
    put_json_string(out, view.data(), view.size(), false);
    put<"}">(out);
}

template <typename T>
void put_signed_field(Output& out, Separator& s, const char* key, std::int16_t value,
                      const T& text) {
    s.next();
    put<"\"%s\": {\"value\": %d, \"text\": ">(out, key, value);
    const std::string_view view = view_of(text);
    put_json_string(out, view.data(), view.size(), false);
    put<"}">(out);
}

// The listing's text of a number: "%d".
ShortText decimal_text(std::int16_t value) {
    ShortText text;
    return finish_text(text, put_decimal(text.chars, value));
}

void put_byte_array(Output& out, const std::uint8_t* bytes, std::size_t count) {
    put<"[">(out);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            put<", ">(out);
        }
        put<"%u">(out, bytes[i]);
    }
    put<"]">(out);
}

// ---- parameter blocks ------------------------------------------------------

void put_kbd_part(Output& out, Separator& s, const char* key, const KbdPart& part) {
    s.next();
    put<"\"%s\": {">(out, key);
    Separator inner{out};
    put_field(out, inner, "program", word_le(part.program), program_name(word_le(part.program)));
    put_signed_field(out, inner, "octave", part.octave, decimal_text(shown_octave(part)));
    put<"}">(out);
}

void put_track_control(Output& out, const TrackControl& r) {
    Separator s{out};
    put<"{">(out);
    put_field(out, s, "program", word_le(r.program), program_name(word_le(r.program)));
    put_field(out, s, "volume", r.volume, decimal_text(r.volume));
    put_field(out, s, "pan", r.pan, pan_name(r.pan));
    put_field(out, s, "send_levels", r.send_levels, send_levels_text(r.send_levels));
    put_field(out, s, "track_status", r.track_status, track_status_name(r.track_status));
    put_field(out, s, "bendrange", r.bendrange, decimal_text(r.bendrange));
    put_signed_field(out, s, "transpose", r.transpose, decimal_text(r.transpose));
    put_field(out, s, "detune", r.detune, decimal_text(r.detune));
    put_field(out, s, "protect", r.protect, on_off_name(r.protect));
    put_field(out, s, "channel", r.channel, decimal_text(r.channel));
    put_field(out, s, "velocity_low", r.velocity_low, decimal_text(r.velocity_low));
    put_field(out, s, "velocity_high", r.velocity_high, decimal_text(r.velocity_high));
    put_field(out, s, "key_low", r.key_low, note_name(r.key_low, -1));
    put_field(out, s, "key_high", r.key_high, note_name(r.key_high, -1));
    put<"}">(out);
}

void put_params(Output& out, const BseqParams& p) {
    Separator s{out};
    put<"\"params\": {">(out);
    put_field(out, s, "arrangement", word_le(p.arrangement), program_name(word_le(p.arrangement)));
    put_field(out, s, "style", word_le(p.style), program_name(word_le(p.style)));
    put_signed_field(out, s, "variation", signed_word(p.variation),
                     decimal_text(shown_variation(p)));
    put_field(out, s, "tempo", p.tempo, decimal_text(tempo_bpm(p.tempo)));
    put_field(out, s, "keyboard_assign", p.keyboard_assign,
              keyboard_assign_name(p.keyboard_assign));
    s.next();
    put<"\"chord_flags\": {\"value\": %u}">(out, p.chord_flags);
    const struct {
        const char* key;
        ChordSwitch which;
    } switches[] = {{"chord_scan_low", ChordSwitch::scan_low},
                    {"chord_scan_high", ChordSwitch::scan_high},
                    {"bass_inversion", ChordSwitch::bass_inversion},
                    {"chord_hold", ChordSwitch::hold},
                    {"chord_latch", ChordSwitch::latch}};
    for (const auto& sw : switches) {
        const std::uint16_t on = chord_switch(p, sw.which);
        put_field(out, s, sw.key, on, on_off_name(on));
    }
    put_kbd_part(out, s, "kbd1", p.kbd1);
    put_kbd_part(out, s, "kbd2", p.kbd2);
    put_field(out, s, "keyboard_track_on", p.keyboard_track_on, on_off_name(p.keyboard_track_on));
    put_field(out, s, "control_track_on", p.control_track_on, on_off_name(p.control_track_on));
    put_field(out, s, "chord_track_on", p.chord_track_on, on_off_name(p.chord_track_on));
    put_field(out, s, "auto_tempo", p.auto_tempo, decimal_text(tempo_bpm(p.auto_tempo)));
    put_field(out, s, "beat", p.beat, beat_name(p.beat));
    put_field(out, s, "splitpoint", p.splitpoint, note_name(p.splitpoint, 2));
    put_signed_field(out, s, "transpose", p.transpose, decimal_text(p.transpose));
    put_field(out, s, "dynamic_velocity", p.dynamic_velocity, on_off_name(dynamic_velocity_on(p)));
    put_field(out, s, "next_bsq", p.next_bsq, decimal_text(p.next_bsq));
    put_field(out, s, "auto_start", p.auto_start, on_off_name(p.auto_start));
    put<",\n\"track_control\": [\n">(out);
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        put_track_control(out, p.track_control[i]);
        put<"%s">(out, i + 1 < track_control_count ? ",\n" : "\n");
    }
    put<"]}">(out);
}

// ---- events ----------------------------------------------------------------

const char* kind_word(EventKind kind) {
    switch (kind) {
    case EventKind::note: return "note";
    case EventKind::bend: return "bend";
    case EventKind::aftertouch: return "aftertouch";
    case EventKind::program: return "program";
    case EventKind::controller: return "controller";
    case EventKind::tempo: return "tempo";
    case EventKind::bar: return "bar";
    case EventKind::end_track: return "end_track";
    case EventKind::setting: return "setting";
    case EventKind::chord: return "chord";
    default: return "unknown";
    }
}

void put_event_fields(Output& out, const DecodedEvent& d) {
    const auto u = [](unsigned value) { return static_cast<std::uint32_t>(value); };
    switch (d.kind) {
    case EventKind::note:
        put<",\"note\":%u,\"velocity\":%u,\"length\":%u">(out, d.note, d.velocity, u(d.length));
        break;
    case EventKind::bend: put<",\"bend\":%d">(out, d.bend); break;
    case EventKind::aftertouch: put<",\"aftertouch\":%d">(out, d.aftertouch); break;
    case EventKind::program: put<",\"program\":%u">(out, u(d.program)); break;
    case EventKind::controller:
        put<",\"controller\":%u,\"value\":%u">(out, d.controller, d.value);
        break;
    case EventKind::tempo: put<",\"bpm\":%d">(out, d.bpm); break;
    case EventKind::bar: put<",\"bar\":%u,\"meter\":%u">(out, u(d.time), d.meter); break;
    case EventKind::end_track: put<",\"end_value\":%d">(out, d.end_value); break;
    case EventKind::setting:
        put<",\"setting\":%u,\"value\":%u">(out, d.setting, d.value);
        if (d.setting == setting_kbd1_program || d.setting == setting_kbd2_program) {
            put<",\"program\":%u">(out, u(d.program));
        }
        break;
    case EventKind::chord:
        put<",\"type\":%u,\"root\":%u,\"bass\":%u,\"tensions\":%u">(out, d.chord_type, d.root,
                                                                    d.bass, d.tensions);
        break;
    default: break;
    }
}

// One event's object; yields the listing's verdict, so that the track ends
// where the listing ends it.
Verdict put_event(Output& out, std::uint64_t offset, const EventWord& e, std::int16_t track) {
    const DecodedEvent d = decode_event(e, track);
    put<"{\"offset\":%lu,\"bytes\":[%u,%u,%u,%u],\"kind\":\"%s\",\"time\":%u">(
        out, offset, e.b0, e.b1, e.b2, e.b3, kind_word(d.kind), static_cast<std::uint32_t>(d.time));
    put_event_fields(out, d);
    put<",\"text\":\"">(out);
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

// The events of a track from its start to END TRACK or the end of the file.
// Yields false after a read or positioning error.
bool put_track_events(Input& in, Output& out, std::uint32_t start, std::int16_t track) {
    if (!input_seek(in, start)) {
        return false;
    }
    put<"\"events\": [">(out);
    const char* separator = "\n";
    read_events(in, [&out, &separator, track](std::uint64_t offset, const EventWord& e) {
        put<"%s">(out, separator);
        separator = ",\n";
        return put_event(out, offset, e, track) == Verdict::end_of_track;
    });
    put<"\n]">(out);
    return in.error == 0;
}

// A BSEQ's object. Yields false after a read error in its tracks.
bool put_bseq(Input& in, Output& out, const FixedRegions& r, std::int16_t bseq) {
    const BseqParams& p = r.params[bseq];
    put<"{\"number\": %d, \"name\": \"">(out, bseq);
    put_json_chars(out, p.name, sizeof p.name, false);
    put<"\", \"name_bytes\": ">(out);
    put_byte_array(out, reinterpret_cast<const std::uint8_t*>(p.name), sizeof p.name);
    const bool used = r.has_directory && !bseq_is_unused(r.directory, bseq);
    put<", \"used\": %s,\n">(out, !r.has_directory ? "null" : used ? "true" : "false");
    put_params(out, p);
    put<",\n\"tracks\": [">(out);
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
        read_ok = put_track_events(in, out, start, track);
        put<"}">(out);
    }
    put<"%s]}">(out, used ? "\n" : "");
    return read_ok;
}

} // namespace

void put_json_chars(Output& out, const char* bytes, std::size_t count, bool keep_utf8) {
    constexpr char hex[] = "0123456789ABCDEF";
    constexpr std::size_t piece = 1024; // input bytes per room made: at most 6 out for each
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count) {
        const std::size_t end = count - i < piece ? count : i + piece;
        OutputCursor c = output_cursor(out);
        // A UTF-8 sequence may run up to 3 bytes past `end`.
        make_room(out, c, 6 * (end - i) + 6);
        char* at = c.at;
        while (i < end) {
            const unsigned char b = s[i];
            if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
                *at++ = static_cast<char>(b);
                ++i;
                continue;
            }
            const std::size_t sequence =
                keep_utf8 && b >= 0x80 ? utf8_sequence(s + i, count - i) : 0;
            if (sequence > 0) {
                std::memcpy(at, s + i, sequence);
                at += sequence;
                i += sequence;
            } else if (b == '"' || b == '\\') {
                *at++ = '\\';
                *at++ = static_cast<char>(b);
                ++i;
            } else {
                const char escape[] = {'\\', 'u', '0', '0', hex[b >> 4U], hex[b & 15U]};
                std::memcpy(at, escape, sizeof escape);
                at += sizeof escape;
                ++i;
            }
        }
        c.at = at;
        output_advance(out, c);
    }
}

void put_json_string(Output& out, const char* bytes, std::size_t count, bool keep_utf8) {
    put<"\"">(out);
    put_json_chars(out, bytes, count, keep_utf8);
    put<"\"">(out);
}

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
