#include "midi_run/program_skeleton.h"

#include "cli/arguments.h"
#include "cli/open_input.h"
#include "conversion/conversion.h"
#include "conversion/mixer.h"
#include "conversion/program_map.h"
#include "io/input.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"
#include "names/names.h"
#include "output/output.h"
#include "walk/walk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bsq {

namespace {

// Where each program name is used, as its line's comment: for each file and
// BSEQ in the walk's order, "FILE BSEQ N: " and its places, each once.
struct NameUses {
    std::string name; // as the listing shows it
    std::string text;
    const char* file = nullptr; // of the group being written
    std::int16_t bseq = -1;
    std::vector<std::string> places; // of that group
};

struct Uses {
    std::array<NameUses, program_name_count> names{};
};

void add_use(Uses& uses, const char* file, std::int16_t bseq, std::uint16_t word,
             const std::string& place) {
    NameUses& n = uses.names[program_name_index(word)];
    if (n.name.empty()) {
        n.name = std::string(program_name(word).view());
    }
    if (n.file != file || n.bseq != bseq) {
        n.text += n.text.empty() ? "" : "; ";
        n.text += std::string(file) + " BSEQ " + std::to_string(bseq) + ": ";
        n.file = file;
        n.bseq = bseq;
        n.places.clear();
    } else if (std::find(n.places.begin(), n.places.end(), place) != n.places.end()) {
        return;
    } else {
        n.text += ", ";
    }
    n.text += place;
    n.places.push_back(place);
}

// The walk's visitor: the programs that the used BSEQs' note tracks start
// with and change to.
struct ProgramUses {
    Uses& uses;
    const char* file;
    const BseqParams* params = nullptr; // of the BSEQ walked
    std::int16_t current = 0;           // its number

    bool has_directory = false;

    void directory(const TrackDirectory& /*directory*/) {
        has_directory = true;
    }
    void bseq(std::int16_t /*bseq*/, const BseqParams& p, BseqUse /*use*/) {
        params = &p;
    }
    void track(std::int16_t bseq, std::int16_t track, std::uint32_t /*start*/) {
        current = bseq;
        if (track == kbd_track) {
            add_use(uses, file, bseq, word_le(params->kbd1.program), "KBD1");
        } else if (const TrackControl* record = track_record(*params, track)) {
            const auto k = record - params->track_control + 1;
            add_use(uses, file, bseq, word_le(record->program),
                    "TRACK " + std::to_string(k) + " CONTROL DATA");
        }
    }
    void event(std::uint64_t /*offset*/, const EventWord& e, std::int16_t track) {
        if (track == ctrl_track || track == chord_track) {
            return; // their PROGRAM events play nothing
        }
        const DecodedEvent d = decode_event(e, track);
        if (d.kind == EventKind::program) {
            add_use(uses, file, current, d.program,
                    "PROGRAM in " + std::string(slot_name(track).view()));
        }
    }
};

constexpr const char* skeleton_head =
    "# A program map for bsq2mid -m: every program name that the files' used\n"
    "# BSEQs play, commented out, with where it is used. As it stands it maps\n"
    "# nothing. To map a name, take away the \"# \" before it and write after it\n"
    "# \"drums\" or a General MIDI program 1 to 128 [bank MSB [bank LSB]].\n";

} // namespace

int write_program_skeleton(std::span<const char* const> names) {
    auto uses = std::make_unique<Uses>();
    auto input = std::make_unique<Input>();
    int status = 0;
    for (const char* name : names) {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(open_input(name), std::fclose);
        if (!stream) {
            status = 1;
            continue;
        }
        input_open(*input, stream.get(), name);
        ProgramUses visitor{*uses, name};
        if (walk_file(*input, visitor) != ReadStatus::ok) {
            status = 1; // told by the walk
        } else if (!visitor.has_directory) {
            // As bsq2mid tells a file it cannot convert.
            (void)std::fprintf(stderr, "%s: file ends before the track directory\n", name);
            status = 1;
        }
    }
    errno = 0;
    bool written = std::fputs(skeleton_head, stdout) >= 0;
    for (std::size_t i = 0; i < program_name_count; ++i) {
        const NameUses& n = uses->names[i];
        if (!n.text.empty()) {
            const std::string line = "# " + n.name + "   # " + n.text + "\n";
            written = written && std::fputs(line.c_str(), stdout) >= 0;
        }
    }
    if (std::fflush(stdout) != 0 || !written) {
        return standard_output_error(last_error_number());
    }
    return status;
}

} // namespace bsq
