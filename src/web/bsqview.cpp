// The page's entry into the core: bsqview.html hands a file's bytes to
// bsqview_open(), then reads the listing, the list of BSEQs and, for the
// roll, one BSEQ on bsq2mid's clock, each as text in the module's memory.
//
// Every text is made by the run-wide output, written into a memory stream;
// messages go to standard error, which the page shows. The file is read
// through a memory stream too, so that the page runs the listing's own
// reading, positioning and failure reports.
#include "web/bsqview.h"

#include "driver/report.h"
#include "input/input.h"
#include "input/memory_file.h"
#include "model/bsq_file.h"
#include "output/format.h"
#include "output/output.h"
#include "timeline/timeline.h"
#include "json/json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define BSQVIEW_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define BSQVIEW_EXPORT
#endif

namespace {

// A text made by the run-wide output.
struct Text {
    char* bytes = nullptr;
    std::size_t size = 0;
};

// The opened file: its bytes, its name, and what was made of it.
struct Opened {
    std::vector<unsigned char> bytes;
    std::string name;
    Text listing;
    Text bseqs;
    Text bseq;
    std::unique_ptr<bsq::BsqFile> file;
    bool readable = false; // read whole, directory included
};

Opened opened;

void drop(Text& text) {
    std::free(text.bytes);
    text = {};
}

// Makes the output of `write` into `text`; false when memory ran out.
template <typename Write> bool make_text(Text& text, Write&& write) {
    drop(text);
    std::FILE* sink = open_memstream(&text.bytes, &text.size);
    if (sink == nullptr) {
        return false;
    }
    bsq::output_open(sink);
    write();
    const int error = bsq::output_close();
    return std::fclose(sink) == 0 && error == 0;
}

// Runs `read` on the opened bytes as the run-wide input: a stream that
// positions as a regular file does, so that the page lists as bsqlist does.
bsq::DumpResult with_input(bsq::DumpResult (*read)()) {
    std::FILE* input = bsq::open_memory_file(opened.bytes.data(), opened.bytes.size());
    if (input == nullptr) {
        (void)std::fprintf(stderr, "%s: %s\n", opened.name.c_str(),
                           std::strerror(bsq::last_error_number()));
        return bsq::DumpResult::read_failed;
    }
    bsq::input_open(input, opened.name.c_str());
    const bsq::DumpResult result = read();
    (void)std::fclose(input);
    return result;
}

void put_json_text(const std::string& text) {
    bsq::put_json_string(text.data(), text.size(), true);
}

// [{"number": N, "name": NAME, "used": BOOL}, ...] for the ten BSEQs; a BSEQ
// whose block the file does not hold whole has no name and is not used.
void write_bseqs() {
    bsq::put<"[">();
    for (std::int16_t n = 0; n < bsq::bseq_count; ++n) {
        const bool held = opened.file && n < opened.file->blocks;
        const bool used = opened.readable && bsq::bseq_is_unused(opened.file->directory, n) == 0;
        bsq::put<"%s{\"number\": %d, \"name\": ">(n == 0 ? "" : ", ", n);
        put_json_text(held ? bsq::sequence_name(opened.file->params[n], n) : std::string());
        bsq::put<", \"used\": %s}">(used ? "true" : "false");
    }
    bsq::put<"]">();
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

// One BSEQ as bsq2mid places it (bsqview_bseq() gives the form).
void write_bseq(std::int16_t n) {
    const bsq::Conversion c = bsq::convert_bseq(*opened.file, n, bsq::Keep::picture);
    std::uint32_t end = 0;
    for (const bsq::SmfTrack& track : c.tracks) {
        end = std::max(end, track.end_tick);
    }
    bsq::put<"{\"end\": %u, \"bars\": [">(end);
    for (std::uint16_t bar = 0; bar < bsq::bar_numbers; ++bar) {
        bsq::put<"%s%u">(bar == 0 ? "" : ",", c.clock.bar_start[bar]);
        if (c.clock.bar_start[bar + 1] > end) {
            break;
        }
    }
    bsq::put<"],\n\"tracks\": [">();
    bool first = true;
    std::int16_t last_slot = -1;
    for (const bsq::PlacedNote& note : c.notes) {
        if (note.slot != last_slot) { // a track's notes are together
            last_slot = note.slot;
            bsq::put<"%s{\"slot\": %d, \"name\": ">(first ? "" : ", ", note.slot);
            put_json_text(note.slot == bsq::chords_slot ? std::string("CHORDS")
                                                        : bsq::slot_name(note.slot));
            bsq::put<", \"channel\": %u}">(static_cast<std::uint32_t>(note.channel + 1U));
            first = false;
        }
    }
    bsq::put<"],\n\"notes\": [">();
    first = true;
    for (const bsq::PlacedNote& note : c.notes) {
        bsq::put<"%s[%d,%u,%u,%u,%u,%u,%u]">(
            first ? "\n" : ",\n", note.slot, static_cast<std::uint32_t>(note.channel + 1U),
            note.pitch, note.velocity, note.start, note.end, note.offset);
        first = false;
    }
    bsq::put<"],\n\"marks\": [">();
    first = true;
    for (const bsq::ConductorMark& mark : c.marks) {
        bsq::put<"%s{\"kind\": \"%s\", \"tick\": %u, \"value\": %u, \"text\": ">(
            first ? "\n" : ",\n", mark_kind(mark.kind), mark.tick, mark.value);
        const std::string_view text = c.texts.view(mark.text);
        bsq::put_json_string(text.data(), text.size(), true);
        bsq::put<", \"offset\": %u}">(mark.offset);
        first = false;
    }
    bsq::put<"]}\n">();
}

} // namespace

BSQVIEW_EXPORT int bsqview_open(const unsigned char* bytes, std::size_t size, const char* name) {
    opened.bytes.assign(bytes, bytes + size);
    opened.name = name;
    opened.readable = false;
    bsq::DumpResult listed = bsq::DumpResult::read_failed;
    if (!make_text(opened.listing, [&listed] { listed = with_input(bsq::dump_bsq_file); })) {
        return 1;
    }
    opened.file = std::make_unique<bsq::BsqFile>();
    if (listed == bsq::DumpResult::listed) {
        // Read again whole, for the roll: the same bytes, so it succeeds too,
        // and only the listing has said anything.
        bsq::output_open(nullptr);
        const bsq::DumpResult read = with_input([] { return bsq::read_bsq_file(*opened.file); });
        opened.readable = read == bsq::DumpResult::listed && opened.file->has_directory;
    }
    (void)make_text(opened.bseqs, write_bseqs);
    return listed == bsq::DumpResult::listed ? 0 : 1;
}

BSQVIEW_EXPORT const char* bsqview_listing() {
    return opened.listing.bytes;
}

BSQVIEW_EXPORT std::size_t bsqview_listing_size() {
    return opened.listing.size;
}

BSQVIEW_EXPORT const char* bsqview_bseqs() {
    return opened.bseqs.bytes != nullptr ? opened.bseqs.bytes : "[]";
}

BSQVIEW_EXPORT const char* bsqview_bseq(int n) {
    if (n < 0 || n >= bsq::bseq_count || !opened.readable ||
        bsq::bseq_is_unused(opened.file->directory, static_cast<std::int16_t>(n)) != 0) {
        return "null";
    }
    const bool made = make_text(opened.bseq, [n] { write_bseq(static_cast<std::int16_t>(n)); });
    return made ? opened.bseq.bytes : "null";
}
