#include "diff/text_diff.h"

#include "diff/shown.h"
#include "diff/summary.h"
#include "events/events.h"
#include "names/names.h"
#include "output/format.h"

#include <algorithm>
#include <cstring>

namespace bsq {

namespace {

// ---- columns ---------------------------------------------------------------

// The writer's state: the files and the width of the offset columns (the
// digits of the larger file's size, at least the listing's four).
struct TextWriter {
    Output& out;
    const DiffFiles& files;
    std::size_t width;
};

std::size_t offset_width(const DiffFiles& files) {
    const auto size =
        static_cast<std::uint32_t>(std::max(files.old_file.image_size, files.new_file.image_size));
    return std::max<std::size_t>(4, hex_digits(size).count);
}

// An offset zero-padded to the column's width, or blanks for a file that
// lacks the line.
ShortText offset_column(const TextWriter& w, bool present, std::uint32_t offset) {
    ShortText text;
    if (!present) {
        std::memset(text.chars, ' ', w.width);
        text.length = static_cast<std::uint8_t>(w.width);
        return text;
    }
    // The digits of the offset, of which as many as it needs or the
    // column holds.
    const HexDigits digits = hex_digits(offset);
    const std::size_t count = std::max<std::size_t>(digits.count, w.width);
    std::memcpy(text.chars, digits.chars + hex_digits_most - count, count);
    text.length = static_cast<std::uint8_t>(count);
    return text;
}

// The start of a line: its mark and its offsets in OLD and in NEW.
void put_line_start(TextWriter& w, char mark, bool in_old, std::uint32_t old_offset, bool in_new,
                    std::uint32_t new_offset) {
    const char marks[2] = {mark, '\0'};
    put<"%s%s %s: ">(w.out, marks, offset_column(w, in_old, old_offset),
                     offset_column(w, in_new, new_offset));
}

// A hunk's heading: where its first line stands in each file, "none" in a
// file that lacks the part; the part's words follow.
void put_hunk_start(TextWriter& w, bool in_old, std::uint32_t old_offset, bool in_new,
                    std::uint32_t new_offset) {
    put<"@@ -">(w.out);
    if (in_old) {
        put<"%04lX">(w.out, std::uint64_t{old_offset});
    } else {
        put<"none">(w.out);
    }
    put<" +">(w.out);
    if (in_new) {
        put<"%04lX">(w.out, std::uint64_t{new_offset});
    } else {
        put<"none">(w.out);
    }
    put<" @@ ">(w.out);
}

// "NAME OLD → NEW"
void put_change(Output& out, const char* name, std::int32_t old_value, std::int32_t new_value) {
    put<"%s ">(out, name);
    put_value(out, old_value);
    put<" → ">(out);
    put_value(out, new_value);
}

void put_bytes(Output& out, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        put<"%s%02X">(out, i == 0 ? "" : " ", bytes[i]);
    }
}

// ---- headings ----------------------------------------------------------------

// The listing's heading of a BSEQ's parameter block, of the file that
// holds it, OLD if both do.
void put_block_heading(TextWriter& w, std::int16_t bseq) {
    const BsqFile& file = bseq < w.files.old_file.blocks ? w.files.old_file : w.files.new_file;
    put<"BSEQ%d %10.10s">(w.out, bseq, file.params[bseq].name);
}

void put_region_heading(TextWriter& w, const RegionKey& key) {
    switch (key.region) {
    case Region::header: put<"header">(w.out); break;
    case Region::params: put_block_heading(w, key.bseq); break;
    case Region::directory: put<"directory">(w.out); break;
    case Region::track: put<"BSEQ %d  Track %s">(w.out, key.bseq, slot_name(key.slot)); break;
    }
}

void put_difference_heading(TextWriter& w, const Difference& d) {
    put_hunk_start(w, d.old_side.present, d.old_side.offset, d.new_side.present, d.new_side.offset);
    if (d.outside) {
        put<"bytes after ">(w.out);
    }
    put_region_heading(w, d.region);
    put<"\n">(w.out);
}

// ---- bytes -------------------------------------------------------------------

constexpr std::uint32_t bytes_per_line = 16;

// The line of bytes [from, from + 16) of a side, relative to its start,
// when the side holds any of them.
void put_bytes_line(TextWriter& w, char mark, const char* words, const Difference& d,
                    const Side& side, const BsqFile& file, std::uint32_t from) {
    if (from >= side.size) {
        return;
    }
    const bool is_old = mark == '-';
    const Side& other = is_old ? d.new_side : d.old_side;
    const bool in_other = other.present && from < other.size;
    const std::uint32_t offset = side.offset + from;
    const std::uint32_t other_offset = other.offset + from;
    put_line_start(w, mark, is_old || in_other, is_old ? offset : other_offset, !is_old || in_other,
                   is_old ? other_offset : offset);
    put<"%s">(w.out, words);
    put_bytes(w.out, file.image.get() + offset, std::min(bytes_per_line, side.size - from));
    put<"\n">(w.out);
}

// Runs of bytes: as many lines of 16 as each side holds, each line of OLD
// before the same line of NEW when both are as long, else all of OLD's
// first.
void put_bytes_lines(TextWriter& w, const Difference& d, const char* words) {
    const Side& a = d.old_side;
    const Side& b = d.new_side;
    const bool side_by_side = a.present && b.present && a.size == b.size;
    const std::uint32_t longer = std::max(a.present ? a.size : 0, b.present ? b.size : 0);
    for (std::uint32_t from = 0; from < longer; from += bytes_per_line) {
        if (a.present) {
            put_bytes_line(w, '-', words, d, a, w.files.old_file, from);
        }
        if (side_by_side) {
            put_bytes_line(w, '+', words, d, b, w.files.new_file, from);
        }
    }
    if (!side_by_side && b.present) {
        for (std::uint32_t from = 0; from < b.size; from += bytes_per_line) {
            put_bytes_line(w, '+', words, d, b, w.files.new_file, from);
        }
    }
}

// ---- parameter blocks --------------------------------------------------------

// "Tempo 120", "TRACK 3 CONTROL DATA Volume: 100", "TRACK 1 CONTROL DATA
// Velocity: 1-127": the record's heading, the label and the text of a
// field, or of the range that it is an end of.
void put_field_words(TextWriter& w, const Difference& d, const BsqFile& file) {
    const RecordName record = record_name(d);
    if (record.length > 0) {
        put<"%s ">(w.out, record);
    }
    const std::uint8_t* const bytes = record_in(file, d);
    const std::int16_t low = range_low_end(d);
    if (low < 0) {
        put<"%s %s">(w.out, field_of(d).label, shown_text(field_of(d), bytes));
        return;
    }
    Difference low_end = d;
    low_end.field = static_cast<std::uint8_t>(low);
    Difference high_end = d;
    high_end.field = static_cast<std::uint8_t>(low + 1);
    put<"%s %s-%s">(w.out, field_of(low_end).label, shown_text(field_of(low_end), bytes),
                    shown_text(field_of(high_end), bytes));
}

// The lines of one field, or of both ends of a range (`also`, or nullptr).
void put_field_lines(TextWriter& w, const Difference& d, const Difference* also) {
    const Side& a = d.old_side;
    const Side& b = d.new_side;
    if (a.present) {
        put_line_start(w, '-', true, a.offset, b.present, b.offset);
        put_field_words(w, d, w.files.old_file);
        put<"\n">(w.out);
    }
    if (b.present) {
        put_line_start(w, '+', a.present, a.offset, true, b.offset);
        put_field_words(w, d, w.files.new_file);
        if (a.present) {
            put<"  (">(w.out);
            for (const Difference* e : {&d, also}) {
                if (e == nullptr) {
                    continue;
                }
                put<"%s">(w.out, e == &d ? "" : ", ");
                put_change(w.out, field_of(*e).json_name,
                           stored_value(field_of(*e), record_in(w.files.old_file, *e)),
                           stored_value(field_of(*e), record_in(w.files.new_file, *e)));
            }
            put<")">(w.out);
        }
        put<"\n">(w.out);
    }
}

void put_name_lines(TextWriter& w, const Difference& d) {
    const Side& a = d.old_side;
    const Side& b = d.new_side;
    const char* old_name = w.files.old_file.params[d.region.bseq].name;
    const char* new_name = w.files.new_file.params[d.region.bseq].name;
    if (a.present) {
        put_line_start(w, '-', true, a.offset, b.present, b.offset);
        put<"BSEQ%d %10.10s\n">(w.out, d.region.bseq, old_name);
    }
    if (b.present) {
        put_line_start(w, '+', a.present, a.offset, true, b.offset);
        put<"BSEQ%d %10.10s">(w.out, d.region.bseq, new_name);
        // Names alike up to their ends differ after them: their bytes tell.
        if (a.present && strnlen(old_name, a.size) == strnlen(new_name, b.size) &&
            std::memcmp(old_name, new_name, strnlen(old_name, a.size)) == 0) {
            put<"  (name_bytes ">(w.out);
            put_bytes(w.out, w.files.old_file.image.get() + a.offset, a.size);
            put<" → ">(w.out);
            put_bytes(w.out, w.files.new_file.image.get() + b.offset, b.size);
            put<")">(w.out);
        }
        put<"\n">(w.out);
    }
}

// A named piece's value: the name of it, or the number.
void put_named_value(Output& out, const NamedPiece& piece, std::uint32_t value) {
    const ValueName* const name = value_name(piece, value);
    if (name != nullptr) {
        put<"%s">(out, name->text.c_str());
    } else {
        put<"%u">(out, value);
    }
}

// "fill_in OFF", "TRACK 3 CONTROL DATA status_extra 2"; on NEW's line, the
// change by the values' names: "(fill_in OFF → ON)".
void put_named_lines(TextWriter& w, const Difference& d) {
    const Side& a = d.old_side;
    const Side& b = d.new_side;
    const NamedPiece& piece = piece_of(w.files, d);
    const RecordName record = d.region.region == Region::header ? RecordName{} : record_name(d);
    const auto words = [&](const BsqFile& file) {
        if (record.length > 0) {
            put<"%s ">(w.out, record);
        }
        put<"%s ">(w.out, piece.name.c_str());
        put_named_value(w.out, piece, named_value(w.files, file, d));
    };
    if (a.present) {
        put_line_start(w, '-', true, a.offset, b.present, b.offset);
        words(w.files.old_file);
        put<"\n">(w.out);
    }
    if (b.present) {
        put_line_start(w, '+', a.present, a.offset, true, b.offset);
        words(w.files.new_file);
        if (a.present) {
            put<"  (%s ">(w.out, piece.name.c_str());
            put_named_value(w.out, piece, named_value(w.files, w.files.old_file, d));
            put<" → ">(w.out);
            put_named_value(w.out, piece, named_value(w.files, w.files.new_file, d));
            put<")">(w.out);
        }
        put<"\n">(w.out);
    }
}

// Whether `e` is the high end of the range whose low end is `d`, in the
// same record.
bool is_high_end_of(const Difference& d, const Difference& e) {
    return e.kind == DifferenceKind::field && e.region == d.region && e.record == d.record &&
           e.record_index == d.record_index && range_low_end(d) == d.field &&
           e.field == d.field + 1;
}

// The differences of one parameter block, from `first` on; yields the
// number written.
std::size_t put_block(TextWriter& w, const Difference* first, const Difference* end) {
    put_difference_heading(w, *first);
    const Difference* d = first;
    for (; d < end && d->region == first->region && !d->outside; ++d) {
        switch (d->kind) {
        case DifferenceKind::name: put_name_lines(w, *d); break;
        case DifferenceKind::named: put_named_lines(w, *d); break;
        case DifferenceKind::field: {
            const Difference* also = d + 1 < end && is_high_end_of(*d, d[1]) ? d + 1 : nullptr;
            put_field_lines(w, *d, also);
            d += also != nullptr ? 1 : 0;
            break;
        }
        default: put_bytes_lines(w, *d, "not interpreted "); break;
        }
    }
    return static_cast<std::size_t>(d - first);
}

// ---- the directory -------------------------------------------------------------

void put_word_words(TextWriter& w, std::int16_t word, const BsqFile& file) {
    if (word == 0) {
        put<"E(0, 0) ">(w.out);
    } else {
        put<"word %d ">(w.out, word);
    }
    put<"%04X">(w.out, static_cast<std::uint32_t>(directory_word(file, word)));
}

void put_word_lines(TextWriter& w, const Difference& d) {
    const Side& a = d.old_side;
    const Side& b = d.new_side;
    if (a.present) {
        put_line_start(w, '-', true, a.offset, b.present, b.offset);
        put_word_words(w, d.word, w.files.old_file);
        put<"\n">(w.out);
    }
    if (b.present) {
        put_line_start(w, '+', a.present, a.offset, true, b.offset);
        put_word_words(w, d.word, w.files.new_file);
        if (a.present) {
            put<"  (">(w.out);
            put_change(w.out, "directory", directory_word(w.files.old_file, d.word),
                       directory_word(w.files.new_file, d.word));
            put<")">(w.out);
        }
        put<"\n">(w.out);
    }
}

// ---- events ------------------------------------------------------------------

struct TrackLines {
    const Difference& d;
    std::int16_t slot;
};

// An event's line: its mark, its offsets and its listing text, taken from
// the file that the mark names (OLD for ' '), with its line end unless
// something follows on the line.
void put_event_line(TextWriter& w, const TrackLines& t, char mark, bool in_old,
                    std::uint32_t old_index, bool in_new, std::uint32_t new_index, bool line_end) {
    const Side& a = t.d.old_side;
    const Side& b = t.d.new_side;
    put_line_start(w, mark, in_old, event_offset(a, old_index), in_new, event_offset(b, new_index));
    const EventWord e = mark == '+' ? event_at(w.files.new_file, b, new_index)
                                    : event_at(w.files.old_file, a, old_index);
    write_event_text(w.out, e, t.slot);
    // The text's last put() wrote its line end, so that it stands in the
    // buffer.
    if (!line_end) {
        --w.out.at;
    }
}

// "  (velocity 100 → 96)", or the bytes of two events that differ in no
// field.
void put_event_changes(TextWriter& w, const EventWord& a, const EventWord& b, std::int16_t slot) {
    const EventChanges changes = event_changes(a, b, slot);
    put<"  (">(w.out);
    if (changes.count == 0) {
        put<"bytes %02X %02X %02X %02X → %02X %02X %02X %02X">(w.out, a.b0, a.b1, a.b2, a.b3, b.b0,
                                                               b.b1, b.b2, b.b3);
    }
    for (std::size_t i = 0; i < changes.count; ++i) {
        const EventFieldChange& c = changes.fields[i];
        put<"%s%s ">(w.out, i == 0 ? "" : ", ", c.name);
        if (c.in_old) {
            put_value(w.out, c.old_value);
        } else {
            put<"none">(w.out);
        }
        put<" → ">(w.out);
        if (c.in_new) {
            put_value(w.out, c.new_value);
        } else {
            put<"none">(w.out);
        }
    }
    put<")">(w.out);
}

void put_edit(TextWriter& w, const TrackLines& t, const Edit& e) {
    for (std::uint32_t k = 0; k < e.count; ++k) {
        switch (e.kind) {
        case EditKind::removed:
            put_event_line(w, t, '-', true, e.old_index + k, false, e.new_index, true);
            break;
        case EditKind::inserted:
            put_event_line(w, t, '+', false, e.old_index, true, e.new_index + k, true);
            break;
        case EditKind::changed:
            put_event_line(w, t, '-', true, e.old_index + k, true, e.new_index + k, true);
            put_event_line(w, t, '+', true, e.old_index + k, true, e.new_index + k, false);
            put_event_changes(w, event_at(w.files.old_file, t.d.old_side, e.old_index + k),
                              event_at(w.files.new_file, t.d.new_side, e.new_index + k), t.slot);
            put<"\n">(w.out);
            break;
        }
    }
}

void put_context(TextWriter& w, const TrackLines& t, std::uint32_t old_index,
                 std::uint32_t new_index, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        put_event_line(w, t, ' ', true, old_index + i, true, new_index + i, true);
    }
}

// The hunks of a track: each run of edits less than 2 * context + 1 common
// events apart, with up to `context` common events before and after it.
void put_track(TextWriter& w, const Comparison& c, const Difference& d, std::uint32_t context) {
    const TrackLines t{d, d.region.slot};
    const Edit* const edits = c.edits.data() + d.first_edit;
    const std::size_t count = d.edit_count;
    const std::uint32_t old_count = w.files.old_file.tracks[d.region.bseq][d.region.slot].count;
    for (std::size_t i = 0; i < count;) {
        std::size_t last = i;
        while (last + 1 < count &&
               edits[last + 1].old_index - old_end(edits[last]) <= 2 * std::uint64_t{context}) {
            ++last;
        }
        const std::uint32_t before = std::min(context, edits[i].old_index);
        const std::uint32_t after = std::min(context, old_count - old_end(edits[last]));
        const std::uint32_t old_first = edits[i].old_index - before;
        const std::uint32_t new_first = edits[i].new_index - before;
        // A track on one side only is that side's: the other's offset
        // would be another track's.
        put_hunk_start(w, d.old_side.present, event_offset(d.old_side, old_first),
                       d.new_side.present, event_offset(d.new_side, new_first));
        put_region_heading(w, d.region);
        put<"%s\n">(w.out, d.by_place ? " (too different to align: compared by place)" : "");
        put_context(w, t, old_first, new_first, before);
        for (std::size_t k = i; k <= last; ++k) {
            put_edit(w, t, edits[k]);
            if (k < last) {
                put_context(w, t, old_end(edits[k]), new_end(edits[k]),
                            edits[k + 1].old_index - old_end(edits[k]));
            }
        }
        put_context(w, t, old_end(edits[last]), new_end(edits[last]), after);
        i = last + 1;
    }
}

// ---- the summary ---------------------------------------------------------------

// "BSEQ 3's EXTRA TRACK 2", "the header", "BSEQ 0's parameter block".
void put_part_words(Output& out, const RegionKey& key) {
    switch (key.region) {
    case Region::header: put<"the header">(out); break;
    case Region::params: put<"BSEQ %d's parameter block">(out, key.bseq); break;
    case Region::directory: put<"the directory">(out); break;
    case Region::track: put<"BSEQ %d's %s">(out, key.bseq, slot_name(key.slot)); break;
    }
}

// "OLD a.bsq: 8194 bytes", "NEW b.bsq: 4096 bytes, 4098 shorter: it ends at
// 0x1000, inside BSEQ 3's EXTRA TRACK 2".
void put_size_line(Output& out, const char* which, const char* name, std::uint64_t size,
                   std::uint64_t other_size, const Place& end) {
    put<"%s %s: %lu bytes">(out, which, name, size);
    if (size < other_size) {
        put<", %lu shorter: it ends at 0x%04lX, ">(out, other_size - size, size);
        if (end.outside) {
            put<"in the bytes after ">(out);
        } else {
            put<"%s">(out, end.begin == size ? "at the start of " : "inside ");
        }
        put_part_words(out, end.key);
    }
    put<"\n">(out);
}

// "BSEQ 0 of NEW is BSEQ 1 of OLD, moved", "BSEQ 3 of NEW is a copy of BSEQ 1
// of OLD", "BSEQ 2's EXTRA TRACK 2 of NEW is its EXTRA TRACK 1 of OLD, moved".
void put_move_line(Output& out, const Move& m) {
    if (m.new_slot < 0) {
        put<"BSEQ %d of NEW is %sBSEQ %d of OLD%s\n">(out, m.new_bseq, m.copy ? "a copy of " : "",
                                                      m.old_bseq, m.copy ? "" : ", moved");
        return;
    }
    put<"BSEQ %d's %s of NEW is %sits %s of OLD%s\n">(
        out, m.new_bseq, slot_name(m.new_slot), m.copy ? "a copy of " : "", slot_name(m.old_slot),
        m.copy ? "" : ", moved");
}

// "; events 1 changed, 2 inserted", the counts that are not 0; yields
// whether it wrote any.
bool put_counts(Output& out, bool first, const char* what, const Counts& c) {
    if (c.changed == 0 && c.inserted == 0 && c.removed == 0) {
        return false;
    }
    put<"%s%s">(out, first ? ": " : "; ", what);
    const char* between = " ";
    for (const auto& [count, word] :
         {std::pair{c.changed, "changed"}, std::pair{c.inserted, "inserted"},
          std::pair{c.removed, "removed"}}) {
        if (count > 0) {
            put<"%s%u %s">(out, between, count, word);
            between = ", ";
        }
    }
    return true;
}

void put_part_line(Output& out, const PartCounts& p) {
    if (p.directory) {
        put<"directory">(out);
    } else if (p.bseq < 0) {
        put<"header">(out);
    } else {
        put<"BSEQ %d">(out, p.bseq);
    }
    bool first = !put_counts(out, true, p.directory ? "words" : "fields", p.fields);
    first = !put_counts(out, first, "events", p.events) && first;
    if (p.byte_runs > 0) {
        put<"%sbytes %u %s">(out, first ? ": " : "; ", p.byte_runs,
                             p.byte_runs == 1 ? "run" : "runs");
    }
    put<"\n">(out);
}

void put_summary(Output& out, const DiffFiles& files, const Comparison& comparison) {
    const Summary s = summarize(files, comparison);
    put_size_line(out, "OLD", files.old_name, s.old_size, s.new_size, s.end);
    put_size_line(out, "NEW", files.new_name, s.new_size, s.old_size, s.end);
    for (const Move& m : comparison.moves) {
        put_move_line(out, m);
    }
    for (const PartCounts& p : s.parts) {
        put_part_line(out, p);
    }
}

} // namespace

void write_text_diff(Output& out, const DiffFiles& files, const Comparison& comparison,
                     std::uint32_t context, bool summary_only) {
    if (!files_differ(comparison)) {
        return;
    }
    put_summary(out, files, comparison);
    if (summary_only || comparison.differences.empty()) {
        return;
    }
    TextWriter w{out, files, offset_width(files)};
    put<"--- %s\n+++ %s\n">(out, files.old_name, files.new_name);
    const Difference* d = comparison.differences.data();
    const Difference* const end = d + comparison.differences.size();
    while (d < end) {
        if (d->region.region == Region::params && !d->outside) {
            d += put_block(w, d, end);
            continue;
        }
        switch (d->kind) {
        case DifferenceKind::events: put_track(w, comparison, *d, context); break;
        case DifferenceKind::named:
            put_difference_heading(w, *d);
            put_named_lines(w, *d);
            break;
        case DifferenceKind::word:
            put_difference_heading(w, *d);
            for (; d + 1 < end && d[1].kind == DifferenceKind::word; ++d) {
                put_word_lines(w, *d);
            }
            put_word_lines(w, *d);
            break;
        default:
            put_difference_heading(w, *d);
            put_bytes_lines(w, *d, "");
            break;
        }
        ++d;
    }
}

} // namespace bsq
