#include "midi_files/midi_files.h"

#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/signals.h"
#include "conversion/conversion.h"
#include "midi/smf.h"
#include "midi_files/map_file.h"
#include "midi_files/progress.h"
#include "model/bsq_file.h"
#include "model/input.h"
#include "output/output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace bsq {

namespace {

// The whole BSQ file `name`; none, told on standard error, when it cannot be
// read whole up to its track directory.
std::unique_ptr<BsqFile> read_input(const char* name) {
    std::FILE* stream = open_input(name);
    if (stream == nullptr) {
        return nullptr;
    }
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

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// One FILE of the command line: its name, and once read, its file and the
// files to write of it.
struct Source {
    const char* name = nullptr;
    std::unique_ptr<BsqFile> file; // none when it cannot be converted
    std::vector<MidiTarget> targets;
};

// Reads the source's file and names its targets; false, told on standard
// error, when it cannot be read or holds nothing to convert.
bool read_source(Source& s, const MidiRequest& request) {
    s.file = read_input(s.name);
    if (!s.file) {
        return false;
    }
    s.targets = midi_targets(s.file->directory, s.name, request);
    if (s.targets.empty()) {
        if (request.only >= 0) {
            (void)std::fprintf(stderr, "%s: BSEQ %d is not used\n", s.name, request.only);
        } else {
            (void)std::fprintf(stderr, "%s: no BSEQ is used\n", s.name);
        }
        s.file.reset();
        return false;
    }
    return true;
}

// Before anything is written: no two inputs give one target, and none of
// the targets exists unless it is to be replaced. Tells on standard error
// each pair of inputs that give one target (at the first they share), and
// the first target that exists.
bool may_write(const std::vector<Source>& sources, const MidiRequest& request) {
    bool clear = true;
    std::unordered_map<std::string, std::size_t> given; // a target path, and its source
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::vector<std::size_t> told; // the earlier sources told with this one
        for (const MidiTarget& t : sources[i].targets) {
            const auto [at, first] = given.emplace(t.path, i);
            const std::size_t other = at->second;
            if (!first && std::find(told.begin(), told.end(), other) == told.end()) {
                (void)std::fprintf(stderr, "%s and %s both give %s\n", sources[other].name,
                                   sources[i].name, t.path.c_str());
                told.push_back(other);
                clear = false;
            }
        }
    }
    if (!clear || request.replace) {
        return clear;
    }
    for (const Source& s : sources) {
        const auto existing =
            std::find_if(s.targets.begin(), s.targets.end(),
                         [](const MidiTarget& t) { return t.path != "-" && exists(t.path); });
        if (existing != s.targets.end()) {
            (void)std::fprintf(stderr, "%s: File exists\n", existing->path.c_str());
            return false;
        }
    }
    return true;
}

// The file's parts in their order: the header, then the track chunks.
std::vector<std::span<const std::uint8_t>> smf_parts(const SmfHeader& header, const Conversion& c) {
    std::vector<std::span<const std::uint8_t>> parts = {header};
    for (const SmfTrack& track : c.tracks) {
        parts.push_back(track.bytes());
    }
    return parts;
}

// What a file holds, as -v tells it.
struct Holds {
    std::size_t tracks = 0;
    std::size_t notes = 0;
    unsigned left_out = 0;
    std::size_t shortened = 0;
    std::size_t merged = 0;
};

Holds holds_of(const Conversion& c) {
    return {c.tracks.size(), c.note_count, c.left_out, c.shortened, c.merged};
}

// What became of one target: its file written, or the failure to tell.
struct Written {
    OutputFile out;
    bool written = false;
    Holds holds;
};

Written convert_to_file(const BsqFile& file, const MidiTarget& t, bool replace,
                        const ProgramMap& map) {
    Written w;
    const Conversion c = convert_bseq(file, t.bseq, Keep::midi, map);
    w.holds = holds_of(c);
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

void tell_what_it_holds(const char* path, const Holds& h) {
    (void)std::fprintf(stderr,
                       "%s: %zu tracks, %zu notes, %u events left out, %zu notes shortened, %zu "
                       "merged\n",
                       path, h.tracks, h.notes, h.left_out, h.shortened, h.merged);
}

// -b N -o -: the one target, to standard output.
int write_to_standard_output(const BsqFile& file, std::int16_t bseq, bool verbose,
                             const ProgramMap& map) {
    const Conversion c = convert_bseq(file, bseq, Keep::midi, map);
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
        tell_what_it_holds("-", holds_of(c));
    }
    return 0;
}

// One file to write: a target of a source.
struct Job {
    std::size_t source;
    std::size_t target;
};

// The targets of every source converted and written side by side, in
// source and BSEQ order; a source's file is let go when its last target is
// written. What became of each is told afterwards, in that order.
int write_side_by_side(std::vector<Source>& sources, const MidiRequest& request,
                       const ProgramMap& map, Progress& progress) {
    std::vector<Job> jobs;
    std::vector<std::atomic<std::size_t>> left(sources.size()); // targets yet to write
    for (std::size_t s = 0; s < sources.size(); ++s) {
        left[s] = sources[s].targets.size();
        for (std::size_t t = 0; t < sources[s].targets.size(); ++t) {
            jobs.push_back({s, t});
        }
    }
    remove_temporary_on_signals();
    std::vector<Written> written(jobs.size());
    for_each_parallel(jobs.size(), [&](std::size_t i) {
        Source& source = sources[jobs[i].source];
        written[i] =
            convert_to_file(*source.file, source.targets[jobs[i].target], request.replace, map);
        if (left[jobs[i].source].fetch_sub(1) == 1) {
            source.file.reset();
            progress_file_done(progress);
        }
    });
    progress_end(progress);
    int status = 0;
    for (const Written& w : written) {
        if (!w.written) {
            report_output_error(w.out);
            status = 1;
        } else if (request.verbose) {
            tell_what_it_holds(w.out.path.c_str(), w.holds);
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

int write_midi_files(std::span<const char* const> names, const MidiRequest& request) {
    auto map = std::make_unique<ProgramMap>();
    if (!request.map_path.empty() && !load_program_map(request.map_path, *map)) {
        return 2;
    }
    std::vector<Source> sources(names.size());
    std::size_t failed = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sources[i].name = names[i];
        failed += read_source(sources[i], request) ? 0U : 1U;
    }
    if (!may_write(sources, request)) {
        return 1;
    }
    int status = failed == 0 ? 0 : 1;
    if (failed == sources.size()) {
        return status;
    }
    if (sources.size() == 1 && sources.front().targets.front().path == "-") {
        const Source& s = sources.front();
        return write_to_standard_output(*s.file, s.targets.front().bseq, request.verbose, *map);
    }
    constexpr std::size_t counted_from = 11; // files, for a count of those done
    Progress progress;
    progress_start(progress, sources.size(), failed,
                   sources.size() >= counted_from && isatty(STDERR_FILENO) == 1);
    status |= write_side_by_side(sources, request, *map, progress);
    return status;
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
