#include "midi_files/midi_files.h"

#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/signals.h"
#include "conversion/conversion.h"
#include "midi/smf.h"
#include "model/bsq_file.h"
#include "model/input.h"
#include "output/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <span>

namespace bsq {

namespace {

// The whole BSQ file `name`, and in `id` the file it is; none, told on
// standard error, when it cannot be read whole up to its track directory.
std::unique_ptr<BsqFile> read_input(const char* name, FileId& id) {
    std::FILE* stream = open_input(name);
    if (stream == nullptr) {
        return nullptr;
    }
    id = file_id(stream);
    auto input = std::make_unique<Input>();
    input_open(*input, stream, name);
    auto file = std::make_unique<BsqFile>();
    const ReadStatus read = read_bsq_file(*input, *file);
    (void)std::fclose(stream);
    if (read != ReadStatus::ok) {
        return nullptr;
    }
    if (!file->has_directory) {
        (void)std::fprintf(stderr, "%s: file ends before the track directory\n", name);
        return nullptr;
    }
    return file;
}

// Before anything is written: there is a target, none of them is the input,
// and none takes the place of a file unless it is to be replaced. Tells on
// standard error what is not so.
bool may_write(const std::vector<MidiTarget>& targets, const char* name, const FileId& input,
               const MidiRequest& request) {
    if (targets.empty()) {
        if (request.only >= 0) {
            (void)std::fprintf(stderr, "%s: BSEQ %d is not used\n", name, request.only);
        } else {
            (void)std::fprintf(stderr, "%s: no BSEQ is used\n", name);
        }
        return false;
    }
    const auto is_input = [&](const MidiTarget& t) {
        return t.path != "-" && output_file_is(t.path, input);
    };
    const auto taken = [&](const MidiTarget& t) {
        return t.path != "-" && !request.replace && output_file_takes_place(t.path);
    };
    const auto refused = std::find_if(targets.begin(), targets.end(),
                                      [&](const MidiTarget& t) { return is_input(t) || taken(t); });
    if (refused == targets.end()) {
        return true;
    }
    if (is_input(*refused)) {
        report_output_is_input(refused->path);
    } else {
        (void)std::fprintf(stderr, "%s: File exists\n", refused->path.c_str());
    }
    return false;
}

// The file's parts in their order: the header, then the track chunks.
std::vector<std::span<const std::uint8_t>> smf_parts(const SmfHeader& header, const Conversion& c) {
    std::vector<std::span<const std::uint8_t>> parts = {header};
    for (const SmfTrack& track : c.tracks) {
        parts.push_back(track.bytes());
    }
    return parts;
}

// What became of one target: its file written, or the failure to tell.
struct Written {
    OutputFile out;
    bool written = false;
    std::size_t tracks = 0;
    std::size_t notes = 0;
    unsigned left_out = 0;
};

Written convert_to_file(const BsqFile& file, const MidiTarget& t, bool replace) {
    Written w;
    const Conversion c = convert_bseq(file, t.bseq, Keep::midi);
    w.tracks = c.tracks.size();
    w.notes = c.note_count;
    w.left_out = c.left_out;
    const SmfHeader header = smf_header(ticks_per_quarter, c.tracks.size());
    // Handed over in one write, not one a chunk, and not copied into one
    // buffer first.
    if (output_file_create(w.out, t.path)) {
        if (output_file_write(w.out, smf_parts(header, c))) {
            w.written = output_file_commit(w.out, replace);
        } else {
            output_file_discard(w.out);
        }
    }
    return w;
}

void tell_what_it_holds(const char* path, std::size_t tracks, std::size_t notes,
                        unsigned left_out) {
    (void)std::fprintf(stderr, "%s: %zu tracks, %zu notes, %u events left out\n", path, tracks,
                       notes, left_out);
}

// -b N -o -: the one target, to standard output.
int write_to_standard_output(const BsqFile& file, std::int16_t bseq, bool verbose) {
    const Conversion c = convert_bseq(file, bseq);
    const SmfHeader header = smf_header(ticks_per_quarter, c.tracks.size());
    errno = 0;
    bool no_error_so_far = true;
    for (const std::span<const std::uint8_t> part : smf_parts(header, c)) {
        no_error_so_far =
            no_error_so_far && std::fwrite(part.data(), 1, part.size(), stdout) == part.size();
    }
    if (std::fflush(stdout) != 0 || !no_error_so_far) {
        (void)std::fprintf(stderr, "-: %s\n", std::strerror(last_error_number()));
        return 1;
    }
    if (verbose) {
        tell_what_it_holds("-", c.tracks.size(), c.note_count, c.left_out);
    }
    return 0;
}

// The BSEQs converted and written side by side; what became of each is told
// afterwards, in their order.
int write_side_by_side(const BsqFile& file, const std::vector<MidiTarget>& targets,
                       const MidiRequest& request) {
    remove_temporary_on_signals();
    std::vector<Written> written(targets.size());
    for_each_parallel(targets.size(), [&](std::size_t i) {
        written[i] = convert_to_file(file, targets[i], request.replace);
    });
    int status = 0;
    for (const Written& w : written) {
        if (!w.written) {
            report_output_error(w.out);
            status = 1;
        } else if (request.verbose) {
            tell_what_it_holds(w.out.path.c_str(), w.tracks, w.notes, w.left_out);
        }
    }
    return status;
}

} // namespace

std::string stem_of(const std::string& path) {
    std::string name = base_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

std::vector<MidiTarget> midi_targets(const TrackDirectory& directory, const std::string& name,
                                     const MidiRequest& request) {
    const std::string& dir = request.dir;
    const std::string folder = dir.empty() ? "" : dir + (dir.back() == '/' ? "" : "/");
    std::vector<MidiTarget> targets;
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        if ((request.only < 0 || request.only == bseq) && !bseq_is_unused(directory, bseq)) {
            targets.push_back({bseq, request.out_path.empty() ? folder + stem_of(name) + "-" +
                                                                    std::to_string(bseq) + ".mid"
                                                              : request.out_path});
        }
    }
    return targets;
}

int write_midi_files(const char* name, const MidiRequest& request) {
    FileId input;
    const std::unique_ptr<BsqFile> file = read_input(name, input);
    if (!file) {
        return 1;
    }
    const std::vector<MidiTarget> targets = midi_targets(file->directory, name, request);
    if (!may_write(targets, name, input, request)) {
        return 1;
    }
    if (targets.front().path == "-") {
        return write_to_standard_output(*file, targets.front().bseq, request.verbose);
    }
    return write_side_by_side(*file, targets, request);
}

void keep_conversion_memory() {
#ifdef __GLIBC__
    // The conversion of each BSEQ takes some megabytes and gives them back:
    // kept in the heap rather than returned to the system, they are not
    // faulted in again for the next BSEQ of the same thread.
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // A heap grows in steps of 16 MiB of address space, not of memory: pages
    // are only faulted in when first written. Each step changes the memory
    // map of the process, which the page faults of the other threads wait
    // for; small steps, one every few pages, made the conversions side by
    // side wait for each other.
    (void)mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

} // namespace bsq
