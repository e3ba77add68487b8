/*
 * Builds a Kaitai Struct description of the BSQ format as YAML text and prints it for --ksy.
 * ksy_text joins fixed raw strings, whose {key} marks filled_in replaces by layout constants, with
 * sections generated from the field tables, the value formatters and an optional names file.
 * Everything is appended to one string, so the order of the put_ calls is the order of the YAML,
 * and nesting rests on the indents they pass. ksy_command checks the arguments and the names
 * before anything goes to standard output.
 */
#include "ksy/ksy.h"

#include "cli/arguments.h"
#include "fields/event_fields.h"
#include "fields/ownership.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"
#include "names/names.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bsq {

namespace {

// ---- the parts that no table holds ---------------------------------------
//
// The meta section, the root and its instances, a BSEQ, the instances of a
// track control record, a track and the event's reading by its class and
// track: text, with the layout's sizes and places, the event's selectors
// and the tempo's offset filled in from model/layout.h, model/event.h and
// model/records.h ("{event_area_start}", "{bend}" and the like).

constexpr std::string_view head_text = R"ksy(meta:
  id: bsq
  title: BSQ file of an arranger keyboard (ten backing sequences)
  file-extension:
    - bsq
    - BSQ
  license: MIT
  # quoted, or YAML reads the number 0.1, which compilers from 0.11 on refuse
  ks-version: "0.10"
  endian: le
doc: |
  A BSQ file holds the ten backing sequences (BSEQ 0 to BSEQ 9) of an
  arranger keyboard: a 16-byte header, ten 195-byte parameter blocks, a
  directory of 171 little-endian words, and from offset 2308 (0x904) the
  event area, in which every track is a stream of 4-byte events.

  The format is only partly known. This description reads a file the way
  the bsqlist project's listing reads it, field for field; docs/format.md of
  that project is the reference, and the names of the parameter fields, of
  the event kinds and of the events' fields are those of its bsq2json
  document, so that a tool can hold one against the other. Where a `doc`
  says "this project's reading", the meaning is one that the project gives
  a field, not one the keyboard is known to give it; bytes that nothing
  reads are kept as `not_interpreted_*`.

  A file cut short reads as the listing reads it, and never fails past the
  header: `bseqs` holds the BSEQs whose parameter block is whole (ten in a
  whole file), `directory` and every BSEQ's `used` and `tracks` are none
  when the directory is not whole, and a track's `events` stop at its last
  whole event. A file shorter than 16 bytes, or one that does not begin
  with `KORG`, fails to parse: the listing calls it no BSQ file.
doc-ref: docs/format.md
seq:
  - id: header
    type: header
  - id: bseqs
    type: bseq(_index)
    repeat: expr
    repeat-expr: block_count
    doc: |
      The BSEQs whose parameter block the file holds whole, BSEQ i's at
      16 + 195 * i: ten in a whole file.
  - id: directory
    type: u2
    repeat: expr
    repeat-expr: {directory_words}
    if: has_directory
    doc: |
      The track directory at 1966 (0x7AE): word bseq * 17 + slot is the
      entry E(bseq, slot) of that BSEQ's track in that slot, counting
      16-byte paragraphs; E(0, 0) marks the start of the event area. The
      171st word follows the last slot and is never used. None when the
      file ends before the directory's end.
instances:
  block_count:
    value: '_io.size >= {directory_start} ? {bseq_count} : (_io.size - {params_start}) / {params_size}'
    doc: How many parameter blocks the file holds whole.
  has_directory:
    value: '_io.size >= {event_area_start}'
    doc: True when the file holds the whole directory.
)ksy";

// The `used` expression names each of the 17 tracks by hand, while the repeat count comes from
// {tracks_per_bseq}. A change of that constant therefore needs the expression changed as well.
constexpr std::string_view bseq_text = R"ksy(  bseq:
    params:
      - id: number
        type: u1
        doc: The BSEQ's number, 0 to 9.
    seq:
      - id: params
        type: params
    instances:
      tracks:
        type: track(number, _index)
        repeat: expr
        repeat-expr: {tracks_per_bseq}
        if: _root.has_directory
        doc: |
          The BSEQ's 17 tracks, by slot: 0 the keyboard track, 1 the control
          track, 2 the chord track, 3 to 7 unnamed, 8 to 15 the extra tracks
          1 to 8, 16 the tempo track. None without the directory.
      used:
        value: >-
          not (tracks[0].is_empty and tracks[1].is_empty and tracks[2].is_empty
          and tracks[3].is_empty and tracks[4].is_empty and tracks[5].is_empty
          and tracks[6].is_empty and tracks[7].is_empty and tracks[8].is_empty
          and tracks[9].is_empty and tracks[10].is_empty and tracks[11].is_empty
          and tracks[12].is_empty and tracks[13].is_empty and tracks[14].is_empty
          and tracks[15].is_empty and tracks[16].is_empty)
        if: _root.has_directory
        doc: |
          False when all 17 tracks are empty: the listing calls such a BSEQ
          "not used". None without the directory.
)ksy";

// put_track_control appends this right after the record's seq. It opens the `instances:` key under
// which put_piece_instances then adds its own at the same indent, so nothing may come between the
// two. A send_levels byte of 0xA3 gives level C 10 and level D 3.
constexpr std::string_view tctl_inst_text = R"ksy(    instances:
      send_level_c:
        value: send_levels >> 4
      send_level_d:
        value: send_levels & 15
      is_mute:
        value: (track_status & {mute_bit}) != 0
      routing:
        value: track_status & {route_bits}
        enum: track_routing
        doc: What the listing shows when is_mute is false.
)ksy";

// The `kind` expression yields plain numbers, 0 to 10, which must match the order of event_kinds
// as put_enums writes it. Example: bytes 30 A0 60 78 (hex) on slot 8 have time 48 and class 2,
// hence a note: number 0x78 >> 1 = 60, velocity 0xA0 & 0x7E = 32, length 96. On slot 1 the same
// bytes are a control event of kind (0xA0 >> 1) & 0x1F = 16, the program of keyboard part 2.
constexpr std::string_view track_event_text = R"ksy(  track:
    doc: |
      One track of a BSEQ. It lies from its start in the directory, as a
      stream of 4-byte events with no count, up to its END TRACK; the next
      track's start is no limit, so a track without END TRACK runs on
      through the tracks stored after it to the end of the file, and the
      events there are read by the class rules of this track's slot.
    params:
      - id: bseq
        type: u1
      - id: slot
        type: u1
        doc: The track's slot, 0 to 16 (see track_role).
    instances:
      role:
        value: slot
        enum: track_role
        doc: The slot's name; slots 3 to 7 have none ("??? TRACK").
      index:
        value: bseq * {tracks_per_bseq} + slot
        doc: The track's word in the directory.
      entry:
        value: _root.directory[index]
      is_empty:
        value: index == {last_track_word} or entry >= _root.directory[index + 1]
        doc: |
          True when the entry is not below the entry of the slot after it
          (compared unsigned); BSEQ 9's tempo track, which has no slot after
          it, is always empty.
      start:
        value: {event_area_start} + {paragraph_size} * ((entry - _root.directory[0]) & 0xffff)
        if: not is_empty
        doc: |
          The file offset of the track's first event, none for an empty
          track: the event area's start plus the track's distance from E(0, 0)
          in paragraphs, taken modulo 65536, so that an entry below E(0, 0)
          lies far beyond the event area (up to 0x1008F4). Never compared
          with the file's size.
      events:
        io: _root._io
        pos: start
        type: event(slot)
        repeat: until
        repeat-until: _.kind == event_kind::end_track or _io.pos + 4 > _io.size
        if: not is_empty and start + 4 <= _root._io.size
        doc: |
          The events from the start up to and with END TRACK, or up to the
          last whole event before the end of the file. None for an empty
          track, and for one that starts where no whole event is left: the
          listing lists no event of it.
  event:
    doc: |
      A 4-byte event, b0 to b3 in file order. Common to all: the 9-bit time
      field and the class (bits 6-7 of b1). The class and the track's slot
      decide how the rest reads: classes 0 and 1 are general events on
      every track; class 2 is a control event on the control track and a
      note elsewhere; class 3 is a chord on the chord track and a note
      elsewhere. The fields of each kind are present only for that kind,
      under bsq2json's names.
    params:
      - id: slot
        type: u1
        doc: The slot of the track that reads the event.
    seq:
      - id: b0
        type: u1
      - id: b1
        type: u1
      - id: b2
        type: u1
      - id: b3
        type: u1
    instances:
      time:
        value: b0 | ((b1 & 1) << 8)
        doc: |
          The time field, 0 to 511: the position in the bar at 96 ticks to
          the beat (shown beat.tick, the beat from 1); 510 shows TIE. This
          project's reading: an event's tick is its bar's start plus its
          time field, TIE the bar's start.
      event_class:
        value: b1 >> 6
      family:
        value: >-
          event_class < 2 ? 0 : (event_class == 2 ? (slot == 1 ? 2 : 1)
          : (slot == 2 ? 3 : 1))
        enum: event_family
      selector:
        value: b1 >> 1
        doc: A general event's kind, 0 to 63; six are known.
      data_word:
        value: b2 | (b3 << 8)
      kind:
        value: >-
          family == event_family::general ? (selector == {bend} ? 1
          : (selector == {aftertouch} ? 2 : (selector == {program} ? 3
          : (selector == {controller} ? (b2 == {tempo_controller} ? 5 : 4)
          : (selector == {bar} ? 6 : (selector == {end_track} ? 7 : 10))))))
          : (family == event_family::note ? 0
          : (family == event_family::control ? (((b1 >> 1) & 0x1f) < {setting_kinds} ? 8 : 10)
          : 9))
        enum: event_kind
        doc: |
          What the event is, named as bsq2json names it. A general event of
          another selector, and a control event of kind 19 to 31, is
          unknown: the listing shows its bytes.
      note:
        value: b3 >> 1
        if: kind == event_kind::note
        doc: The note number, 0 to 127 (bits 1-7 of b3).
      velocity:
        value: b1 & 0x7e
        if: kind == event_kind::note
        doc: |
          Bits 1-6 of b1, even, 0 to 126; bit 6 is also the class's low
          bit, so class-2 notes have velocities 0 to 62 and class-3 notes
          64 to 126.
      length:
        value: b2 | ((b3 & 1) << 8)
        if: kind == event_kind::note
        doc: |
          Ticks, 0 to 511; 254 and 510 show TIE. This project's reading: a
          TIE length holds the note to the end of its bar, and a note at
          position TIE goes on with one of its pitch held so far.
      bend_raw:
        value: b3 * 128 + b2
        if: kind == event_kind::bend
      bend:
        value: >-
          bend_raw >= 8192 and bend_raw < 32768 ? (bend_raw & 0x1fff)
          : (bend_raw & 0x1fff) - 8192
        if: kind == event_kind::bend
        doc: |
          BEND (selector 8): b3 * 128 + b2 read as a signed 16-bit number;
          from 8192 on its low 13 bits, below them less 8192, so 00 00 is
          -8192, 00 40 is 0 and 7F 7F is 8191.
      aftertouch:
        value: 'data_word >= 32768 ? data_word - 65536 : data_word'
        if: kind == event_kind::aftertouch
        doc: AFTT (selector 16), b2 and b3 as a signed word.
      program:
        value: data_word
        if: >-
          kind == event_kind::program or (kind == event_kind::setting
          and (setting == setting_kind::kbd1_program
          or setting == setting_kind::kbd2_program))
        doc: |
          PROGRAM (selector 24), b2 and b3 as a word, shown as a program
          name; also the program of the control events KBD1.prog and
          KBD2.prog (b2 low, b3 high).
      controller:
        value: b2
        if: kind == event_kind::controller
        doc: CTRL (selector 32, any controller but 107).
      value:
        value: 'kind == event_kind::controller ? b3 : b2'
        if: kind == event_kind::controller or kind == event_kind::setting
        doc: A controller's value (b3), or a control event's setting (b2).
      bpm:
        value: b3 + {tempo_offset}
        if: kind == event_kind::tempo
        doc: TEMPO (selector 32, controller 107), 30 to 285 BPM.
      bar:
        value: time
        if: kind == event_kind::bar
        doc: |
          BAR (selector 48): the bar number counted from 0 (the listing shows
          it + 1). This project's reading: it starts that bar for the events
          after it on its track.
      meter:
        value: b3 & 0x3f
        enum: time_signature
        if: kind == event_kind::bar
        doc: |
          The bar's time signature (bits 0-5 of b3). This project's reading:
          a bar's meter is the first that a BAR event of the BSEQ's tracks
          names for it, in slot order and file order.
      end_value:
        value: 'data_word >= 32768 ? data_word - 65536 : data_word'
        if: kind == event_kind::end_track
        doc: END TRACK (selector 56), b2 and b3 as a signed word; ends the track.
      setting:
        value: (b1 >> 1) & 0x1f
        enum: setting_kind
        if: kind == event_kind::setting
        doc: A control event's kind; b3 only serves as a program's high byte.
      style_element:
        value: b2
        enum: style_element
        if: kind == event_kind::setting and setting == setting_kind::style_element
      keyboard_assign:
        value: b2
        enum: keyboard_assign
        if: kind == event_kind::setting and setting == setting_kind::keyboard_assign
      chord_scan:
        value: b2
        enum: chord_scan
        if: kind == event_kind::setting and setting == setting_kind::chord_scan
      type:
        value: (b1 >> 1) & 0x1f
        enum: chord_type
        if: kind == event_kind::chord
        doc: The chord type, 0 to 31 (bits 1-5 of b1); 21 to 31 have no name.
      root:
        value: b2 & 15
        enum: pitch_class
        if: kind == event_kind::chord
        doc: The root, 0 to 15; the listing names it modulo 12.
      bass:
        value: b2 >> 4
        enum: pitch_class
        if: kind == event_kind::chord
        doc: The bass, 0 to 15; the listing names it modulo 12.
      tensions:
        value: b3 & 0x7f
        if: kind == event_kind::chord
        doc: |
          One bit each, bit 0 to 6: b9, 9, #9, 11, #11, b13, 13. Bit 7 of b3
          has no role.
)ksy";

// The text with each "{KEY}" of `keys` replaced by its number.
struct Key {
    // Written without braces, as filled_in compares it with the text between them.
    std::string_view key;
    int value;
};

// A key that the list does not hold stays in the text with its braces, which lets ksy_text fill
// one text in twice with different lists. Numbers put in are not scanned again. With bseq_count
// 10, "{bseq_count} : (" becomes "10 : (". Precondition: each opening brace has a closing one
// after it, because the scan goes on from one past the close.
std::string filled_in(std::string_view text, std::initializer_list<Key> keys) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        const std::size_t close = text.find('}', open);
        const std::string_view key = text.substr(open + 1, close - open - 1);
        bool found = false;
        for (const Key& k : keys) {
            if (k.key == key) {
                out += std::to_string(k.value);
                found = true;
            }
        }
        if (!found) {
            out += text.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    return out;
}

// ---- writing YAML ----------------------------------------------------------

void put_line(std::string& out, int indent, std::string_view text) {
    // YAML takes its nesting from these leading spaces alone, so an indent that is off moves the
    // line to another parent or makes the text invalid.
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += '\n';
}

// "doc: TEXT" of one line, or "doc: |" and its lines; nothing for no doc.
void put_doc(std::string& out, int indent, std::string_view doc) {
    if (doc.empty()) {
        return;
    }
    // A one-line doc goes out as a plain YAML scalar. It must therefore hold no ": " or " #" and
    // not start with a character that means something to YAML. A text with a line break takes the
    // block form below, where none of this matters.
    if (doc.find('\n') == std::string_view::npos) {
        put_line(out, indent, std::string("doc: ") + std::string(doc));
        return;
    }
    put_line(out, indent, "doc: |");
    std::size_t at = 0;
    while (at < doc.size()) {
        std::size_t end = doc.find('\n', at);
        if (end == std::string_view::npos) {
            end = doc.size();
        }
        // Standing two deeper than the key marks the lines as the block's content. "a\nb" gives
        // two lines, and a break at the very end of the doc adds no empty one.
        put_line(out, indent + 2, doc.substr(at, end - at));
        at = end + 1;
    }
}

// YAML reads these words as booleans or null unless quoted.
bool needs_quotes(std::string_view id) {
    // Lower case is enough here: the identifiers that arrive are made by identifier_of or are the
    // lower-case literals of chord_type_ids. A value shown as "OFF" is the usual case, as its
    // identifier is off.
    constexpr std::string_view words[] = {"off", "on",   "yes",   "no",  "y",
                                          "n",   "true", "false", "null"};
    // Not std::ranges::any_of, which the page's standard library lacks.
    return std::any_of(std::begin(words), std::end(words),
                       [id](std::string_view word) { return id == word; });
}

std::string quoted_if_needed(const std::string& id) {
    return needs_quotes(id) ? "\"" + id + "\"" : id;
}

// An identifier of Kaitai Struct made of a name's text: lower case, "#" as
// "_sharp", every other character but letters and digits as one "_", none
// at either end.
std::string words_of(std::string_view text) {
    // An underscore is added only after some other character, which folds runs into one and drops
    // those in front: " M7 (b5)" becomes m7_b5 and "4/4" becomes 4_4. Bytes outside ASCII count as
    // other characters too.
    std::string id;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            id += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            id += c;
        } else if (c == '#') {
            id += "_sharp";
        } else if (!id.empty() && id.back() != '_') {
            id += '_';
        }
    }
    while (!id.empty() && id.back() == '_') {
        id.pop_back();
    }
    return id;
}

// The same, with "v" before a leading digit, for an identifier on its own.
std::string identifier_of(std::string_view text) {
    std::string id = words_of(text);
    // "4 beats" becomes v4_beats. A text without a letter or digit, such as "--", leaves nothing
    // behind and becomes v alone, so the result is never empty.
    if (id.empty() || (id[0] >= '0' && id[0] <= '9')) {
        id = "v" + id;
    }
    return id;
}

// One value of an enum: the identifier, and the doc when the identifier is
// not the text in lower case.
void put_enum_value(std::string& out, const std::string& key, const std::string& id,
                    std::string_view doc) {
    // Without a doc the value takes the short form, key and identifier on one line; with one it
    // becomes a mapping of `id` and `doc`, two columns deeper. The indents fit an enum whose own
    // name stands at 2.
    if (doc.empty()) {
        put_line(out, 4, key + ": " + quoted_if_needed(id));
        return;
    }
    put_line(out, 4, key + ":");
    put_line(out, 6, "id: " + quoted_if_needed(id));
    // A doc that YAML would read as a number, or whose first character
    // means something to YAML, is the text in quotes.
    const bool number = doc.find_first_not_of("0123456789") == std::string_view::npos;
    // Within a plain scalar ": " would start a mapping and " #" a comment, so texts with either
    // are quoted as well. doc[0] exists, because an empty doc has returned above.
    const bool plain =
        !number &&
        std::string_view("-#&*!|>'\"%@`{}[],?:").find(doc[0]) == std::string_view::npos &&
        doc.find(": ") == std::string_view::npos && doc.find(" #") == std::string_view::npos;
    // The quoted form puts double quotes inside single ones: a doc of 88 is written '"88"', which
    // YAML reads as a string, the double quotes being part of it.
    put_line(out, 6, plain ? "doc: " + std::string(doc) : "doc: '\"" + std::string(doc) + "\"'");
}

// The enum of a value formatter over 0..`count` - 1: each value whose text
// names it (no "???" or "?/?"), its identifier made of the text.
template <typename Name>
void put_named_enum(std::string& out, const char* name, int count, Name text_of_value,
                    bool hex = false) {
    // The formatter is asked for each value from 0 to count - 1, which for a byte means 256 calls.
    // It must answer values without a name with a text that holds a question mark, since that
    // alone keeps them out of the enum.
    put_line(out, 2, std::string(name) + ":");
    for (int value = 0; value < count; ++value) {
        const std::string text = text_of_value(value);
        if (text.find('?') != std::string::npos) {
            continue;
        }
        const std::string id = identifier_of(text);
        std::string lower = text;
        for (char& c : lower) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        // Eight bytes hold "0xff", or a decimal of up to seven digits, with the closing zero.
        char key[8];
        (void)std::snprintf(key, sizeof key, hex ? "0x%02x" : "%d", value);
        // "OFF" in lower case equals its identifier off, so no doc is needed. "Lower 2" gives
        // lower_2, which differs from "lower 2", and the original text is kept as the doc.
        put_enum_value(out, key, id, lower == id ? std::string_view{} : std::string_view{text});
    }
}

// ---- the records -----------------------------------------------------------

// The docs of the records' fields: what the tables do not say.
struct FieldDoc {
    const char* record; // "params", "kbd_part" or "track_control"
    // The json_name of a table field, the name of bseq_name_span, or the name of a tempo instance
    // that put_params makes by adding _bpm.
    const char* name;
    const char* doc;
};

// Entries are looked up by record and name, so their order is free. One-line texts have to suit
// the plain form of put_doc. The marks {unread} and {Unread} are replaced by field_doc, hence only
// for fields that put_field writes; anywhere else they would be printed as they stand.
constexpr FieldDoc field_docs[] = {
    {"params", "name",
     "The name, ten bytes, ending at a zero byte if there is one (bsq2json's\n"
     "name_bytes); the listing shows it in the BSEQ's heading."},
    {"params", "arrangement", "An arrangement, shown as a program name (A11 to D88, Dr1 to Dr8)."},
    {"params", "style", "A style, shown as a program name."},
    {"params", "variation", "Shown as the signed word + 1."},
    {"params", "tempo", "The tempo less 30 BPM (see tempo_bpm)."},
    {"params", "chord_flags",
     "The chord switches, one bit each: see chord_scan_low to\n"
     "chord_latch. {Unread} not interpreted."},
    {"params", "keyboard_track_on",
     "The keyboard track's switch, shown \"OFF\" for 0, \"ON \" otherwise."},
    {"params", "control_track_on", "The control track's switch, likewise."},
    {"params", "chord_track_on", "The chord track's switch, likewise."},
    {"params", "auto_tempo", "Shown as the byte + 30."},
    {"params", "beat",
     "The time signature. This project's reading: bsq2mid takes it as\n"
     "the meter of bar 0 when no BAR event names one (4/4 when it names\n"
     "none)."},
    {"params", "splitpoint", "A note number, shown with octave offset +2 (36 is C5)."},
    {"params", "dynamic_velocity", "Bit 0 is the switch; {unread} not interpreted."},
    {"params", "next_bsq", "Unsigned, shown as it is, also above 9."},
    {"params", "auto_start", "Shown \"OFF\" for 0, \"ON \" otherwise."},
    {"params", "tempo_bpm", "The tempo in BPM, 30 to 285 (bsq2json's tempo.bpm)."},
    {"params", "auto_tempo_bpm", "The auto tempo as the listing shows it."},
    {"kbd_part", "program", "A program, shown as a program name."},
    {"kbd_part", "octave", "Shown as the signed byte + 1."},
    {"track_control", "program", "A program, shown as a program name."},
    {"track_control", "pan", "Codes 32 to 254 have no name; the listing shows \"???\"."},
    {"track_control", "send_levels",
     "Two levels of 0 to 15, C in the high nibble, D in the low one."},
    {"track_control", "track_status",
     "Bit 2 set shows MUTE; otherwise bits 1-0 name the routing;\n"
     "{unread} not interpreted."},
    {"track_control", "protect", "Shown \"OFF\" for 0, \"ON \" otherwise."},
    {"track_control", "channel", "Shown as stored."},
    {"track_control", "key_low", "A note number, shown with octave offset -1 (60 is C4)."},
    {"track_control", "key_high",
     "Likewise; the listing shows both keys as stored, never swapped."},
};

// Takes the first entry that matches both names. No match yields an empty view, for which put_doc
// writes nothing, so a missing entry costs only the doc. The views point to string literals and
// stay valid after the call.
std::string_view doc_of(std::string_view record, std::string_view name) {
    for (const FieldDoc& doc : field_docs) {
        if (record == doc.record && name == doc.name) {
            return doc.doc;
        }
    }
    return {};
}

// The type of a field of the tables.
std::string type_of(const Field& field) {
    // A width of 2 gives a two-byte type and any other width a single byte: signed with width 2 is
    // s2, unsigned with width 1 is u1. The byte order comes from `endian: le` in head_text.
    return std::string(field.is_signed ? "s" : "u") + (field.width == 2 ? "2" : "1");
}

// The enum that names a field's values, by how the listing shows it.
const char* enum_of(const Field& field) {
    // Each name returned must be that of an enum written by put_enums; a further case here needs
    // its enum there. Other ways of showing a value, such as decimal, yield null, and put_entry
    // then leaves the enum line out.
    switch (field.shown) {
    case Shown::keyboard_assign: return "keyboard_assign";
    case Shown::beat: return "time_signature";
    case Shown::pan: return "pan";
    default: return nullptr;
    }
}

// One entry of a seq at indent 6: its id, "type: TYPE" or "size: N" (in
// `kind`), its enum, lines of its own and its doc.
void put_entry(std::string& out, const std::string& id, const std::string& kind,
               const char* enum_name, std::initializer_list<std::string_view> lines,
               std::string_view doc) {
    // The dash and its space take two columns, so the entry's other keys at indent 8 line up with
    // `id` and belong to the same list item.
    put_line(out, 6, "- id: " + id);
    put_line(out, 8, kind);
    if (enum_name != nullptr) {
        put_line(out, 8, std::string("enum: ") + enum_name);
    }
    for (const std::string_view line : lines) {
        put_line(out, 8, line);
    }
    put_doc(out, 8, doc);
}

// "bits 5 to 7 are" of the bits that no field reads (fields/ownership.h), or
// "bit 5 is"; "Bits"/"Bit" for "{Unread}".
std::string unread_bits_text(std::uint8_t mask, bool capital) {
    // Zeros counted from both ends give the lowest and highest set bit: mask 0xE0 has 5 below and
    // 0 above, hence "bits 5 to 7 are", and 0x20 gives "bit 5 is". The set bits must form one
    // unbroken run, because a gap would not show, and the mask must not be 0, which would give 8
    // and -1.
    const int low = std::countr_zero(mask);
    const int high = 7 - std::countl_zero(mask);
    std::string text = capital ? "Bit" : "bit";
    if (low == high) {
        return text + " " + std::to_string(low) + " is";
    }
    return text + "s " + std::to_string(low) + " to " + std::to_string(high) + " are";
}

// A field's doc, "{unread}" in it filled in with the bits of its byte that
// no field reads; the record lies at `base` in `region`.
std::string field_doc(const char* record, const Field& field, FieldRegion region,
                      std::uint32_t base) {
    std::string doc(doc_of(record, field.json_name));
    // The mask is asked for by the byte's place in the region, not in the record: a keyboard
    // part's field adds the part's offset in the parameter block, a field of the block or of a
    // control record adds 0.
    const std::uint8_t mask = unread_mask(region, base + field.offset);
    for (const bool capital : {false, true}) {
        const std::string token = capital ? "{Unread}" : "{unread}";
        // The bits are put into words only when the mark is there. A field whose byte is read in
        // full, with a mask of 0, thus never reaches unread_bits_text unless its doc asks for it.
        if (const std::size_t at = doc.find(token); at != std::string::npos) {
            doc.replace(at, token.size(), unread_bits_text(mask, capital));
        }
    }
    return doc;
}

// Name, type and enum come from the field table, and only the doc from field_docs. A field added
// to a table therefore appears in the description by itself, without a doc until one is given.
void put_field(std::string& out, const char* record, const Field& field, FieldRegion region,
               std::uint32_t base = 0) {
    put_entry(out, field.json_name, "type: " + type_of(field), enum_of(field), {},
              field_doc(record, field, region, base));
}

// The named pieces of a region, in the names file's order.
std::vector<const NamedPiece*> pieces_of(const NamesFile* names, FieldRegion region) {
    // The pointers lead into names->pieces, so the names file must stay alive and its vector
    // unchanged while the list is in use. Null names give an empty list, with which the writers
    // put out the bare description.
    std::vector<const NamedPiece*> pieces;
    if (names != nullptr) {
        for (const NamedPiece& piece : names->pieces) {
            if (piece.region == region) {
                pieces.push_back(&piece);
            }
        }
    }
    return pieces;
}

std::string enum_name_of(const NamedPiece& piece) {
    // The prefix keeps these enums apart from the fixed ones: a piece called pan gets named_pan
    // beside the enum pan. put_enums and the entries that refer to an enum both get the name here,
    // so the two agree.
    return "named_" + piece.name;
}

const char* enum_of(const NamedPiece& piece, const std::string& name) {
    // The pointer leads into `name`, which the caller must keep until the entry is written. That
    // is why callers hold the result of enum_name_of in a local string. A piece without named
    // values has no enum, hence null.
    return piece.values.empty() ? nullptr : name.c_str();
}

std::string piece_doc(const NamedPiece& piece) {
    return "Named by the names file, line " + std::to_string(piece.line) + ".";
}

// The bytes [from, to) of a region that no field reads, as entries: each
// whole-byte piece a number of its size, each byte with named bits a byte
// of its own (its bits instances), the rest blobs `base_OFFSET` (`base`
// alone for a run that no piece splits, where `whole_name` is set).
void put_unread(std::string& out, std::uint32_t from, std::uint32_t to, const char* base,
                bool whole_name, std::string_view doc,
                const std::vector<const NamedPiece*>& pieces) {
    // A first_bit below 0 marks a piece of whole bytes. It is found at its first byte only; the
    // loop below steps over its other bytes by adding the size.
    const auto whole_at = [&](std::uint32_t byte) -> const NamedPiece* {
        for (const NamedPiece* piece : pieces) {
            if (piece->first_bit < 0 && piece->offset == byte) {
                return piece;
            }
        }
        return nullptr;
    };
    // Several pieces may name bits of the same byte. The byte is then written once, and each of
    // those pieces becomes an instance that reads it.
    const auto bits_at = [&](std::uint32_t byte) {
        return std::any_of(pieces.begin(), pieces.end(), [byte](const NamedPiece* piece) {
            return piece->first_bit >= 0 && piece->offset == byte;
        });
    };
    const auto split = [&](std::uint32_t byte) {
        return whole_at(byte) != nullptr || bits_at(byte);
    };
    // The bare name is kept only if no piece touches the run. For header bytes 4 to 15 with a
    // one-byte piece at 6, the entries are not_examined_4 of 2 bytes, the piece, and
    // not_examined_7 of 9 bytes; without the piece there is one entry, not_examined, of 12.
    bool unsplit = whole_name;
    for (std::uint32_t byte = from; byte < to; ++byte) {
        unsplit = unsplit && !split(byte);
    }
    const std::string prefix = std::string(base) + "_";
    std::uint32_t at = from;
    while (at < to) {
        if (const NamedPiece* piece = whole_at(at)) {
            const std::string name = enum_name_of(*piece);
            if (piece->size == 3) {
                // Kaitai Struct has no 3-byte number: the bytes, and the
                // number an instance of them (put_piece_instances).
                put_entry(out, piece->name + "_bytes", "size: 3", nullptr, {},
                          "The bytes of " + piece->name + ".");
            } else {
                // The size goes straight into the type's name, which suits 1, 2 and 4, as Kaitai
                // Struct has u1, u2 and u4.
                put_entry(out, piece->name, "type: u" + std::to_string(piece->size),
                          enum_of(*piece, name), {}, piece_doc(*piece));
            }
            at += piece->size;
        } else if (bits_at(at)) {
            // The offset is part of the name here even where `whole_name` is set, since
            // byte_expression builds the same name, for example not_interpreted_20, when the bits'
            // instances refer to the byte.
            put_entry(out, prefix + std::to_string(at), "type: u1", nullptr, {},
                      "The byte of the named bits.");
            ++at;
        } else {
            // The blob grows up to the next piece or the end of the run, so neighbouring bytes
            // without a name share one entry.
            std::uint32_t end = at + 1;
            while (end < to && !split(end)) {
                ++end;
            }
            put_entry(out, unsplit ? std::string(base) : prefix + std::to_string(at),
                      "size: " + std::to_string(end - at), nullptr, {}, doc);
            at = end;
        }
    }
}

// The expression of byte `byte` of a region for an instance of its bits:
// the field that holds it, or the byte of its own that put_unread gives it.
std::string byte_expression(FieldRegion region, std::uint32_t byte) {
    // Finds the whole-byte field that starts at the byte when its record lies at `base`, and puts
    // the path in front of its name; an empty string means that the table has none. Entries for
    // single bits are passed over, because an expression needs the byte that holds them.
    const auto in_table = [&](const auto& table, std::uint32_t base,
                              const std::string& path) -> std::string {
        for (const Field& field : table) {
            if (field.bit == whole && base + field.offset == byte) {
                return path + field.json_name;
            }
        }
        return {};
    };
    switch (region) {
    // No field table is consulted for the header, so the byte goes by the name that put_unread
    // gives it there.
    case FieldRegion::header: return "not_examined_" + std::to_string(byte);
    // The byte is counted from the start of a record, and the instance stands inside the
    // track_control type itself. The field's bare name is therefore enough, and the instance
    // applies to each of the records.
    case FieldRegion::control: return in_table(track_control_fields, 0, "");
    case FieldRegion::params: break;
    }
    if (std::string found = in_table(params_fields, 0, ""); !found.empty()) {
        return found;
    }
    // The instance stands in params and reaches into a keyboard part from outside, so the part's
    // key and a dot go in front of the field's name.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const auto base = static_cast<std::uint32_t>(k == 0 ? offsetof(BseqParams, kbd1)
                                                            : offsetof(BseqParams, kbd2));
        if (std::string found =
                in_table(kbd_part_fields, base, std::string(kbd_part_keys[k]) + ".");
            !found.empty()) {
            return found;
        }
    }
    // Record k begins k * sizeof(TrackControl) bytes after the first. The index in the path picks
    // that one record: a byte in the third is read through "[2]." and the field's name, and the
    // instance leaves the other records alone.
    for (std::uint32_t k = 0; k < track_control_count; ++k) {
        const auto base = static_cast<std::uint32_t>(offsetof(BseqParams, track_control) +
                                                     k * sizeof(TrackControl));
        const std::string path = std::string(track_control_key) + "[" + std::to_string(k) + "].";
        if (std::string found = in_table(track_control_fields, base, path); !found.empty()) {
            return found;
        }
    }
    // Nothing in the tables starts here, so the name must be the one that put_unread makes from
    // the base that put_params passes.
    return "not_interpreted_" + std::to_string(byte);
}

// "(EXPR >> SHIFT) & MASK", or "EXPR & MASK" for no shift.
std::string bits_value(const std::string& expression, int shift, unsigned mask) {
    if (shift == 0) {
        return expression + " & " + std::to_string(mask);
    }
    // For expression x, shift 4 and mask 3 the text is "(x >> 4) & 3". The parentheses keep the
    // shift ahead of the mask.
    return "(" + expression + " >> " + std::to_string(shift) + ") & " + std::to_string(mask);
}

// The instances of the named bits of a region, and of its 3-byte pieces.
void put_piece_instances(std::string& out, FieldRegion region,
                         const std::vector<const NamedPiece*>& pieces) {
    for (const NamedPiece* piece : pieces) {
        // put_unread has written such a piece as an array NAME_bytes, and the number itself takes
        // the piece's own name here, so users of the description find it where they expect it.
        if (piece->first_bit < 0 && piece->size == 3) {
            const std::string bytes = piece->name + "_bytes";
            put_line(out, 6, piece->name + ":");
            // The lowest byte comes first: bytes 01 02 03 (hex) give 1 | 512 | 196608, which is
            // 197121.
            std::string value = "value: ";
            value += bytes;
            value += "[0] | (";
            value += bytes;
            value += "[1] << 8) | (";
            value += bytes;
            value += "[2] << 16)";
            put_line(out, 8, value);
            if (!piece->values.empty()) {
                put_line(out, 8, "enum: " + enum_name_of(*piece));
            }
            put_doc(out, 8, piece_doc(*piece) + " Three bytes, a little-endian number.");
        }
        // Pieces of other whole sizes already stand in the seq as numbers and need no instance.
        if (piece->first_bit < 0) {
            continue;
        }
        const std::string name = enum_name_of(*piece);
        put_line(out, 6, piece->name + ":");
        // Both ends count, hence the + 1. Bits 2 to 4 are a run of 3, the mask is (1 << 3) - 1 =
        // 7, and the value reads "(BYTE >> 2) & 7".
        const auto run = static_cast<unsigned>(piece->last_bit - piece->first_bit + 1);
        put_line(out, 8,
                 "value: " + bits_value(byte_expression(region, piece->offset), piece->first_bit,
                                        (1U << run) - 1U));
        if (const char* enum_name = enum_of(*piece, name)) {
            put_line(out, 8, std::string("enum: ") + enum_name);
        }
        put_doc(out, 8, piece_doc(*piece));
    }
}

// put_header asks this first, because an `instances:` key with nothing under it would be null to
// YAML. The test has to cover the same pieces that put_piece_instances writes. params and
// track_control have instances of their own and write the key in any case.
bool has_piece_instances(const std::vector<const NamedPiece*>& pieces) {
    return std::any_of(pieces.begin(), pieces.end(), [](const NamedPiece* piece) {
        return piece->first_bit >= 0 || piece->size == 3;
    });
}

// The magic is given as `contents`, which makes a parser refuse a file that begins otherwise. The
// bytes after it, up to header_size, go to put_unread as one run, which keeps its plain name when
// no piece splits it.
void put_header(std::string& out, const std::vector<const NamedPiece*>& pieces) {
    put_line(out, 2, "header:");
    put_line(out, 4, "seq:");
    put_line(out, 6, "- id: " + std::string(magic_span.name));
    // sizeof gives the length, so no closing zero byte is looked for.
    put_line(out, 8, "contents: " + std::string(magic, sizeof magic));
    put_line(out, 8, "doc: The four upper-case letters that make a file a BSQ file.");
    put_unread(out, magic_span.offset + magic_span.size, header_size, "not_examined", true,
               "Not examined; no length field or checksum is known.", pieces);
    if (has_piece_instances(pieces)) {
        put_line(out, 4, "instances:");
        put_piece_instances(out, FieldRegion::header, pieces);
    }
}

// Walks the block from offset 0, and at each stop writes the name, a keyboard part, the control
// records, a table field or a run that nothing reads, then moves on by its size. A seq carries no
// offsets, each entry starting where the one before ended, so the sizes have to add up to
// params_size without a gap. Single bits, tempos in BPM and named bits take no room of their own
// and follow as instances.
void put_params(std::string& out, const std::vector<const NamedPiece*>& pieces) {
    put_line(out, 2, "params:");
    put_doc(out, 4,
            "The parameter block of a BSEQ, " + std::to_string(params_size) +
                " bytes: its settings. Every field is\n"
                "named as bsq2json names it; the listing shows each as docs/format.md\n"
                "says (program names, note names, \"ON \"/\"OFF\", and so on).");
    put_line(out, 4, "seq:");
    std::uint32_t at = 0;
    while (at < params_size) {
        // Only an entry for a whole byte or word can stand in the seq; those for single bits at
        // the same offset wait for the instances below.
        const Field* field = nullptr;
        for (const Field& f : params_fields) {
            if (f.offset == at && f.bit == whole) {
                field = &f;
                break;
            }
        }
        if (at == bseq_name_span.offset) {
            put_entry(out, bseq_name_span.name, "size: " + std::to_string(bseq_name_span.size),
                      nullptr, {}, doc_of("params", bseq_name_span.name));
            at += bseq_name_span.size;
        } else if (at == offsetof(BseqParams, kbd1) || at == offsetof(BseqParams, kbd2)) {
            // The offset tells which part this is. The index from 0 picks the key and the heading,
            // while the doc counts the parts from 1.
            const int k = at == offsetof(BseqParams, kbd1) ? 0 : 1;
            put_entry(out, kbd_part_keys[k], "type: kbd_part", nullptr, {},
                      "Keyboard part " + std::to_string(k + 1) + " (" +
                          kbd_part_heading(static_cast<std::int16_t>(k)).chars + ").");
            at += sizeof(KbdPart);
        } else if (at == offsetof(BseqParams, track_control)) {
            put_entry(out, track_control_key, "type: track_control", nullptr,
                      {"repeat: expr", "repeat-expr: " + std::to_string(track_control_count)},
                      "Eight records, record i shown as TRACK i + 1 CONTROL DATA.");
            // One repeated entry stands for all the records, so the walk passes them in a single
            // step.
            at += track_control_count * sizeof(TrackControl);
        } else if (field != nullptr) {
            put_field(out, "params", *field, FieldRegion::params);
            at += field->width;
        } else {
            // The byte at `at` has matched nothing above and is taken without asking, so the walk
            // moves on by at least one byte. The run then goes on until a byte of which some bit
            // is read.
            std::uint32_t end = at + 1;
            while (end < params_size && read_mask(FieldRegion::params, end) == 0) {
                ++end;
            }
            // With false even an unsplit run gets its offset in the name, because the block may
            // have several such runs and their identifiers must differ.
            put_unread(out, at, end, "not_interpreted", false, {}, pieces);
            at = end;
        }
    }
    put_line(out, 4, "instances:");
    std::string flags_byte;
    for (const Field& field : params_fields) {
        if (field.bit == whole) {
            continue;
        }
        // Finds the whole-byte field at the bit's offset, since the expression needs its name. For
        // a bit 3 in chord_flags the value is "(chord_flags >> 3) & 1", for bit 0 it is
        // "chord_flags & 1". The whole table is searched, so the bits may stand before or after
        // their byte.
        for (const Field& byte : params_fields) {
            if (byte.bit == whole && byte.offset == field.offset) {
                flags_byte = byte.json_name;
            }
        }
        put_line(out, 6, std::string(field.json_name) + ":");
        put_line(out, 8, "value: " + bits_value(flags_byte, field.bit, 1));
        put_line(out, 8,
                 "doc: Bit " + std::to_string(field.bit) + " of " + flags_byte +
                     (field.bit == 0 ? ", 0 or 1." : "."));
    }
    for (const Field& field : params_fields) {
        // A field shown as a decimal with the tempo's offset is taken to be a tempo and gets an
        // instance in BPM: 90 as stored gives 90 + 30 = 120. A further field of that kind would
        // get one too, its doc being looked up under the name with _bpm.
        if (field.shown == Shown::decimal && field.shown_offset == tempo_offset) {
            const std::string name = std::string(field.json_name) + "_bpm";
            put_line(out, 6, name + ":");
            put_line(out, 8,
                     std::string("value: ") + field.json_name + " + " +
                         std::to_string(tempo_offset));
            put_doc(out, 8, doc_of("params", name));
        }
    }
    // These go under the `instances:` key written above, at the same indent as the flags and
    // tempos, and so have to follow them.
    put_piece_instances(out, FieldRegion::params, pieces);
}

void put_kbd_part(std::string& out) {
    put_line(out, 2, "kbd_part:");
    put_line(out, 4, "doc: A keyboard part, " + std::to_string(sizeof(KbdPart)) + " bytes.");
    put_line(out, 4, "seq:");
    for (const Field& field : kbd_part_fields) {
        // Both keyboard parts use this one type, so unread bits are looked up at the place of
        // kbd1, which stands for kbd2 as well.
        put_field(out, "kbd_part", field, FieldRegion::params, offsetof(BseqParams, kbd1));
    }
}

// Fields are written in table order with no filler between them, so the table has to cover the
// record byte for byte, in order, for the offsets to come out right. The fixed instances come next
// because they open the key under which the named ones go.
void put_track_control(std::string& out, const std::vector<const NamedPiece*>& pieces) {
    put_line(out, 2, "track_control:");
    put_line(out, 4,
             "doc: A track control record, " + std::to_string(sizeof(TrackControl)) + " bytes.");
    put_line(out, 4, "seq:");
    for (const Field& field : track_control_fields) {
        put_field(out, "track_control", field, FieldRegion::control);
    }
    out += filled_in(tctl_inst_text, {{"mute_bit", track_status_mute_bit},
                                      {"route_bits", track_status_route_bits}});
    put_piece_instances(out, FieldRegion::control, pieces);
}

// ---- the enums -------------------------------------------------------------

// The chord types' identifiers, whose names (chord_type_name) differ in
// case alone ("M7", "m7") or are no words ("-", "6").
constexpr const char* chord_type_ids[] = {
    "none",          "maj",          "sixth",  "maj7",     "maj7_flat5",   "sus4",       "sus2",
    "maj7_sus4",     "minor",        "minor6", "minor7",   "minor7_flat5", "minor_maj7", "seventh",
    "seventh_flat5", "seventh_sus4", "dim",    "dim_maj7", "aug",          "aug7",       "aug_maj7",
};
// put_enums picks the identifier by the chord type's number, so a type added to the model without
// one here stops the build.
static_assert(std::size(chord_type_ids) == chord_type_count);

// The setting kinds of the control events, as the listing words them
// (events/control.cpp) and named as bsq2json's settings.
constexpr std::string_view setting_kind_text = R"ksy(  setting_kind:
    0:
      id: arrangement
      doc: ARRANGEMENT, b2 an arrangement number (11 to 88)
    1:
      id: style
      doc: STYLE, b2 a style number (P11 to P68, U1 to U4, C1 to C4)
    2:
      id: style_element
      doc: STY.element
    3:
      id: keyboard_assign
      doc: KBD assign
    4:
      id: chord_scan
      doc: Chord Scan
    5: chord_hold
    6: bass_inversion
    7:
      id: transpose
      doc: Transpose, b2 a signed byte
    8: mute_drum
    9: mute_perc
    10: mute_bass
    11: mute_acc1
    12: mute_acc2
    13: mute_acc3
    14:
      id: drum_map
      doc: Drum.map
    15:
      id: kbd1_program
      doc: KBD1.prog, b2 + 256 * b3 a program
    16:
      id: kbd2_program
      doc: KBD2.prog
    17:
      id: kbd1_octave
      doc: KBD1.octave, b2 a signed byte
    18:
      id: kbd2_octave
      doc: KBD2.octave
)ksy";

std::string text_string(const char* text) {
    // Copies the formatter's text into an owned string, the type that put_named_enum works on.
    return text;
}

// A track's name less its word "TRACK": "KBD TRACK" is kbd, "EXTRA TRACK 1"
// extra_1.
std::string track_role_text(int slot) {
    // The blanks around the word stay and are folded later by identifier_of: "KBD TRACK" becomes
    // "KBD " and then kbd, "EXTRA TRACK 1" becomes "EXTRA  1" with two blanks and then extra_1.
    std::string name = track_name(static_cast<std::int16_t>(slot));
    const std::size_t word = name.find("TRACK");
    // A name with a question mark is returned as it is, so that put_enums can see the mark and
    // pass the slot over.
    if (word != std::string::npos && name.find('?') == std::string::npos) {
        name.erase(word, 5);
    }
    return name;
}

// An enum that the types mention has to be written here under exactly that name, whether it is
// mentioned in the raw texts, by enum_of or through enum_name_of. Those of the names file come
// last and are left out when there is none.
void put_enums(std::string& out, const NamesFile* names) {
    put_line(out, 0, "enums:");
    put_line(out, 2, "event_kind:");
    // The index is the number that the `kind` expression of track_event_text yields, so the table
    // must begin with the note at 0 and have the bar at 6. Reordering it would rename the events
    // without any error.
    for (std::size_t i = 0; i < event_kind_count; ++i) {
        put_line(out, 4, std::to_string(i) + ": " + event_kinds[i].word.chars);
    }
    put_line(out, 2, "event_family:");
    constexpr const char* families[] = {"general", "note", "control", "chord"};
    // The words follow the order of EventFamily, and the `family` expression uses the same
    // numbers. The assert stops the build if the last of them moves.
    static_assert(static_cast<int>(EventFamily::chord) == 3);
    for (int i = 0; i < 4; ++i) {
        put_line(out, 4, std::to_string(i) + ": " + families[i]);
    }
    put_line(out, 2, "track_role:");
    for (int slot = 0; slot < tracks_per_bseq; ++slot) {
        const std::string role = track_role_text(slot);
        // Unnamed slots get no entry, as several of them would share one identifier.
        if (role.find('?') != std::string::npos) {
            continue;
        }
        const std::string id = identifier_of(role);
        const char* name = track_name(static_cast<std::int16_t>(slot));
        // extra_1 says as much as "EXTRA TRACK 1", so those slots go without a doc. The others
        // keep the full name, as "KBD TRACK" beside kbd.
        const bool plain = std::string_view(name).starts_with("EXTRA");
        put_enum_value(out, std::to_string(slot), id, plain ? std::string_view{} : name);
    }
    put_named_enum(out, "keyboard_assign", 256, [](int v) {
        return text_string(keyboard_assign_name(static_cast<std::uint16_t>(v)));
    });
    // `routing` is masked with the route bits before the enum applies, so the values up to that
    // mask are all it can take: 0 to 3 for two bits.
    put_named_enum(out, "track_routing", track_status_route_bits + 1, [](int v) {
        return text_string(track_status_name(static_cast<std::uint16_t>(v)));
    });
    put_named_enum(out, "chord_scan", 256, [](int v) {
        return text_string(chord_scan_name(static_cast<std::uint16_t>(v)));
    });
    put_named_enum(out, "style_element", 256, [](int v) {
        return text_string(style_element_name(static_cast<std::uint16_t>(v)));
    });
    // The text has its indents already and holds no {key} marks, so it needs no filled_in.
    out += setting_kind_text;
    put_line(out, 2, "chord_type:");
    for (std::uint8_t type = 0; type < chord_type_count; ++type) {
        const std::string name = chord_type_name(type);
        std::string lower = name;
        for (char& c : lower) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        // The identifiers come from the list here, not from the names, so most of the meaning is
        // in the doc: "M7" in lower case equals no identifier and is kept as text.
        put_enum_value(out, std::to_string(type), chord_type_ids[type],
                       lower == chord_type_ids[type] ? std::string_view{} : name);
    }
    // Root and bass are four bits wide, so a file can hold 12 to 15 as well; those values have no
    // entry in the enum.
    put_named_enum(out, "pitch_class", 12, [](int v) {
        return text_string(pitch_class_name(static_cast<std::int16_t>(v)));
    });
    put_line(out, 2, "time_signature:");
    // The meter field is six bits wide, hence 64 codes. A numerator of 0 marks a code that stands
    // for no meter, and it is left out.
    for (int code = 0; code < 64; ++code) {
        if (meter_of_code(static_cast<std::uint16_t>(code)).numerator == 0) {
            continue;
        }
        char key[8];
        (void)std::snprintf(key, sizeof key, "0x%02x", code);
        // words_of is enough, because the prefix already puts a letter in front: a beat shown as
        // "4/4" becomes sig_4_4.
        put_line(out, 4,
                 std::string(key) + ": sig_" +
                     words_of(beat_name(static_cast<std::uint16_t>(code)).chars));
    }
    put_named_enum(out, "pan", 256,
                   [](int v) { return text_string(pan_name(static_cast<std::uint16_t>(v))); });
    if (names == nullptr) {
        return;
    }
    for (const NamedPiece& piece : names->pieces) {
        if (piece.values.empty()) {
            continue;
        }
        put_line(out, 2, enum_name_of(piece) + ":");
        std::vector<std::string> ids;
        for (const ValueName& value : piece.values) {
            std::string id = identifier_of(value.text);
            // Different texts can give the same identifier, which an enum may not hold twice.
            // "Hi!" for 3 and "hi" for 7 give hi and hi_7: the later value gets its number added.
            for (const std::string& before : ids) {
                if (before == id) {
                    id += "_" + std::to_string(value.value);
                }
            }
            ids.push_back(id);
            std::string lower = value.text;
            for (char& c : lower) {
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            put_enum_value(out, std::to_string(value.value), id,
                           lower == id ? std::string_view{} : std::string_view{value.text});
        }
    }
}

} // namespace

// The calls follow the order of the document: the head, `types:` with its types, then `enums:`.
// bseq_text and track_event_text begin at indent 2 and count on the `types:` line before them.
// With null names only the format's own fields and enums are written.
std::string ksy_text(const NamesFile* names) {
    std::string out;
    // The keys must be spelled as in the raw texts, for one that matches nothing stays in the
    // output with its braces. last_track_word is 10 * 17 - 1 = 169, the tempo track of BSEQ 9,
    // whose following word is no track's start.
    const std::initializer_list<Key> layout = {
        {"directory_words", directory_words},
        {"directory_start", static_cast<int>(directory_start)},
        {"bseq_count", bseq_count},
        {"params_start", static_cast<int>(params_start)},
        {"params_size", static_cast<int>(params_size)},
        {"event_area_start", static_cast<int>(event_area_start)},
        {"paragraph_size", static_cast<int>(paragraph_size)},
        {"tracks_per_bseq", tracks_per_bseq},
        {"last_track_word", bseq_count * tracks_per_bseq - 1},
    };
    out += filled_in(head_text, layout);
    put_line(out, 0, "types:");
    put_header(out, pieces_of(names, FieldRegion::header));
    out += filled_in(bseq_text, layout);
    put_params(out, pieces_of(names, FieldRegion::params));
    put_kbd_part(out);
    put_track_control(out, pieces_of(names, FieldRegion::control));
    // The inner call puts in the layout's numbers and leaves the event's keys standing, and the
    // outer call fills those in. The two lists share no key, so their order does not matter.
    out += filled_in(filled_in(track_event_text, layout), {{"bend", bend_selector},
                                                           {"aftertouch", aftertouch_selector},
                                                           {"program", program_selector},
                                                           {"controller", controller_selector},
                                                           {"tempo_controller", tempo_controller},
                                                           {"bar", bar_selector},
                                                           {"end_track", end_track_selector},
                                                           {"setting_kinds", setting_kinds},
                                                           {"tempo_offset", tempo_offset}});
    put_enums(out, names);
    return out;
}

namespace {

// Why a piece's name cannot be an identifier of the description: Kaitai
// Struct takes lower-case letters, digits and _, first a letter, and the
// blobs' names are the description's own. Empty when it can.
std::string ksy_name_reason(const std::string& name) {
    // The tests run from the name's form to its meaning, and the first that fails gives the
    // reason: "Foo" is refused for its capital, "class" as a keyword, "not_examined_4" as a name
    // of the description's own. The check for an empty name comes first so that name[0] is a real
    // character.
    const bool is_identifier =
        !name.empty() && name[0] >= 'a' && name[0] <= 'z' &&
        std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
    if (!is_identifier) {
        return name + " is no name of the Kaitai Struct description (lower-case letters, "
                      "digits and _, first a letter)";
    }
    // A Python parser names its fields as Python's attributes: a keyword
    // of Python's would not compile.
    constexpr std::string_view python_keywords[] = {
        "and",    "as",   "assert", "async",  "await",  "break",   "class",    "continue",
        "def",    "del",  "elif",   "else",   "except", "finally", "for",      "from",
        "global", "if",   "import", "in",     "is",     "lambda",  "nonlocal", "not",
        "or",     "pass", "raise",  "return", "try",    "while",   "with",     "yield"};
    // Keywords with a capital, such as None, need no place in the list, as the test above has
    // already refused them.
    if (std::find(std::begin(python_keywords), std::end(python_keywords), name) !=
        std::end(python_keywords)) {
        return name + " is a keyword of Python, which its parser could not name a field";
    }
    // The beginning is compared, not the whole name, because put_unread adds an offset to these
    // words and a piece could otherwise take the identifier of a blob.
    if (name.starts_with("not_interpreted") || name.starts_with("not_examined")) {
        return name + " is a name of the description's bytes not interpreted";
    }
    return {};
}

// Used for usage errors once --ksy is given, so the usage line shows this form of the command
// alone.
constexpr ProgramTexts ksy_program = {
    .name = "bsq2json", .usage = "usage: bsq2json --ksy [--names FILE]\n", .help = ""};

} // namespace

// Yields -1 when --ksy is not among the arguments, which leaves them to the caller. Otherwise the
// result is an exit status: 0 when the text was written, 2 for errors in the names file, else what
// usage_error or standard_output_error gives.
int ksy_command(int argc, char** argv) {
    bool ksy = false;
    const char* names_path = nullptr;
    // A pass of its own, because --ksy may stand anywhere: with "--names f --ksy" the loop below
    // would otherwise judge --names before it is known whether these arguments belong to this
    // command.
    for (int i = 1; i < argc; ++i) {
        ksy = ksy || std::strcmp(argv[i], "--ksy") == 0;
    }
    if (!ksy) {
        return -1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--ksy") {
            continue;
        }
        // Has to come before the branch that steps to the next argument, which for a last --names
        // would be the null at argv[argc].
        if (arg == "--names" && i + 1 == argc) {
            return usage_error(ksy_program, "--names wants an argument");
        }
        if (arg == "--names" && names_path == nullptr) {
            names_path = argv[++i];
        } else if (arg.starts_with("--names=") && names_path == nullptr) {
            // Eight is the length of "--names=", so the path begins right after the equals sign.
            names_path = argv[i] + 8;
        } else {
            // A second --names FILE ends up here too, since names_path is already set.
            return usage_error(ksy_program, "--ksy takes --names FILE and nothing else");
        }
    }
    NamesFile names;
    if (names_path != nullptr) {
        std::vector<NamesError> errors = load_names_file(names_path, names);
        // The names are checked even when loading has found errors, so that one run tells them
        // all. The loader accepts names for other uses as well, and what is refused here is
        // refused for the description alone.
        for (const NamedPiece& piece : names.pieces) {
            if (std::string reason = ksy_name_reason(piece.name); !reason.empty()) {
                errors.push_back({piece.line, std::move(reason)});
            }
        }
        tell_names_errors(names_path, errors);
        // One error is enough to stop before the text is made, so standard output stays empty.
        if (!errors.empty()) {
            return 2;
        }
    }
    const std::string text = ksy_text(names_path != nullptr ? &names : nullptr);
    // Cleared so that the number reported below comes from this write and not from an earlier
    // call.
    errno = 0;
    // The flush is part of the test, because fwrite may leave text in stdio's buffer, and a full
    // disk would then go unnoticed.
    const bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!written) {
        return standard_output_error(errno);
    }
    return 0;
}

} // namespace bsq
