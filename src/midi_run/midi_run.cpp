#include "midi_run/midi_run.h"

#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/shared_input.h"
#include "cli/signals.h"
#include "conversion/conversion.h"
#include "io/bsq_file.h"
#include "io/input.h"
#include "midi_run/map_file.h"
#include "midi_run/progress.h"
#include "names/names.h"
#include "output/output.h"
#include "smf/smf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace bsq {

namespace {

// How a BSQ file's opening for its BSEQs' tracks went.
enum class Reopened : std::uint8_t {
    not_yet,
    open,
    failed,  // it could not be opened: `error`
    changed, // it is not the file read first, or no longer as it was then
};

// The BSQ file being converted: its fixed regions, read first, and the
// version of the file they were read from. It is closed then, and opened
// again, once, by the first of its BSEQs to be converted: each of them reads
// its own tracks through the stream, which is closed when the last is
// written. So the files open at once are bounded by the conversions running,
// however many files are named.
struct OpenedBsq {
    const char* name = "";
    std::FILE* stream = nullptr; // from the first BSEQ converted to the last written
    FileVersion version;         // the file it is, which no target may be, as it was read
    FixedRegions regions;
    std::mutex opening; // held while it is opened again
    Reopened reopened = Reopened::not_yet;
    int error = 0;

    OpenedBsq() = default;
    OpenedBsq(const OpenedBsq&) = delete;
    OpenedBsq& operator=(const OpenedBsq&) = delete;
    ~OpenedBsq() {
        if (stream != nullptr) {
            (void)std::fclose(stream);
        }
    }
};

// Reads the BSQ file `name` up to its track directory, then closes it;
// false, told on standard error, when it cannot be read.
bool read_bsq(const char* name, OpenedBsq& file) {
    file.name = name;
    std::FILE* opened = open_input(name);
    if (opened == nullptr) {
        return false;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(opened, std::fclose);
    file.version = file_version(stream.get());
    auto input = std::make_unique<Input>();
    input_open(*input, stream.get(), name);
    BsqHeader header{};
    if (!check_header(*input, header)) {
        (void)report_not_bsq(*input);
        return false;
    }
    if (!read_fixed_regions(*input, file.regions)) {
        (void)report_read_error(*input);
        return false;
    }
    if (!file.regions.has_directory) {
        (void)std::fprintf(stderr, "%s: file ends before the track directory\n", name);
        return false;
    }
    return true;
}

// Opens the file read by read_bsq() again for its tracks, the first time it
// is called; false when it cannot be opened or is no longer that file as it
// was (`file.reopened` tells which). The file read is the file checked: one
// replaced or written meanwhile is not read, and none of its BSEQs is
// converted.
bool reopen_bsq(OpenedBsq& file) {
    const std::lock_guard<std::mutex> hold(file.opening);
    if (file.reopened == Reopened::not_yet) {
        file.stream = open_input_untold(file.name);
        if (file.stream == nullptr) {
            file.reopened = Reopened::failed;
            file.error = last_error_number();
        } else if (!same_version(file_version(file.stream), file.version)) {
            (void)std::fclose(std::exchange(file.stream, nullptr));
            file.reopened = Reopened::changed;
        } else {
            file.reopened = Reopened::open;
        }
    }
    return file.reopened == Reopened::open;
}

// The conversions side by side take memory together: one starts only while
// those running and it stay within the budget by their estimates
// (conversion_memory()), or when it would run alone.
constexpr std::uint64_t side_by_side_memory = std::uint64_t{512} * 1024 * 1024;

class MemoryBudget {
  public:
    // Waits until `bytes` fit, and takes them.
    void take(std::uint64_t bytes) {
        std::unique_lock<std::mutex> hold(lock_);
        freed_.wait(hold,
                    [this, bytes] { return taken_ == 0 || taken_ + bytes <= side_by_side_memory; });
        taken_ += bytes;
    }
    void give(std::uint64_t bytes) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            taken_ -= bytes;
        }
        freed_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable freed_;
    std::uint64_t taken_ = 0;
};

// A conversion's share of the budget, given back when it ends, after the
// conversion's memory.
struct BudgetShare {
    MemoryBudget& budget;
    std::uint64_t bytes;

    BudgetShare(MemoryBudget& from, std::uint64_t wanted) : budget(from), bytes(wanted) {
        budget.take(bytes);
    }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare() {
#ifdef __GLIBC__
        // What a large conversion took goes back to the system: each
        // thread's heap keeps what is freed in it (keep_conversion_memory()),
        // and the next large conversion may run on another thread.
        if (bytes >= side_by_side_memory / 8) {
            (void)malloc_trim(0);
        }
#endif
        budget.give(bytes);
    }
};

// How a BSEQ's conversion failed before its file was written.
enum class Failure : std::uint8_t {
    none,
    opening,  // its BSQ file could not be opened again: `error`
    changed,  // its BSQ file is not the one read first, as it was
    read,     // its tracks could not be read: `error`
    memory,   // memory ran out
    too_long, // a chunk would be longer than a chunk can be: `slot`
};

struct Converted {
    Conversion c;
    Failure failure = Failure::none;
    int error = 0;
    std::int16_t slot = no_slot;
};

// Converts BSEQ `bseq`, reading its tracks through a stream of its own,
// with its share of `budget` held in `share` for as long as its MIDI is
// kept. Memory that runs out is a failure like the others.
void convert(OpenedBsq& file, std::int16_t bseq, const ProgramMap& map, MemoryBudget& budget,
             std::optional<BudgetShare>& share, Converted& out) {
    if (!reopen_bsq(file)) {
        out.failure = file.reopened == Reopened::failed ? Failure::opening : Failure::changed;
        out.error = file.error;
        return;
    }
    try {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(open_shared_input(file.stream),
                                                                     std::fclose);
        if (!stream) {
            out.failure = Failure::read;
            out.error = last_error_number();
            return;
        }
        auto input = std::make_unique<Input>();
        input_open(*input, stream.get(), file.name);
        const auto survey = std::make_unique<BseqSurvey>();
        if (!survey_bseq(*input, file.regions, bseq, *survey)) {
            out.failure = Failure::read;
            out.error = input->error;
            return;
        }
        out.slot = chunk_past_limit(*survey);
        if (out.slot == no_slot) {
            share.emplace(budget, conversion_memory(*survey));
            if (!convert_bseq(*input, file.regions, bseq, *survey, out.c, Keep::midi, map)) {
                out.failure = Failure::read;
                out.error = input->error;
                return;
            }
            out.slot = out.c.too_long;
        }
        if (out.slot != no_slot) {
            out.failure = Failure::too_long;
        }
    } catch (const std::bad_alloc&) {
        out.failure = Failure::memory; // what was made is freed with `out`
    }
}

// "FILE: BSEQ N: REASON" of a failed conversion; "FILE: REASON" when the
// file could not be read again, for all its BSEQs.
void report_failure(const char* name, std::int16_t bseq, Failure failure, int error,
                    std::int16_t slot) {
    if (failure == Failure::opening) {
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(error));
        return;
    }
    if (failure == Failure::changed) {
        (void)std::fprintf(stderr, "%s: file changed since it was first read\n", name);
        return;
    }
    if (failure == Failure::too_long) {
        const std::string chunk = slot == conductor_slot ? std::string("the conductor track")
                                  : slot == chords_slot
                                      ? "the track " + std::string(chords_track_name)
                                      : "the track " + std::string(slot_name(slot).view());
        (void)std::fprintf(stderr,
                           "%s: BSEQ %d: %s would be longer than a MIDI track chunk can be "
                           "(4 GiB)\n",
                           name, bseq, chunk.c_str());
        return;
    }
    (void)std::fprintf(stderr, "%s: BSEQ %d: %s\n", name, bseq,
                       std::strerror(failure == Failure::memory ? ENOMEM : error));
}

// One FILE of the command line: its name, and once read, its fixed regions
// and the files to write of it.
struct Source {
    const char* name = nullptr;
    std::unique_ptr<OpenedBsq> file; // none when it cannot be converted
    std::vector<MidiTarget> targets;
};

// Reads the source's file and names its targets; false, told on standard
// error, when it cannot be read or holds nothing to convert.
bool read_source(Source& s, const MidiRequest& request) {
    try {
        s.file = std::make_unique<OpenedBsq>();
        if (!read_bsq(s.name, *s.file)) {
            s.file.reset();
            return false;
        }
        s.targets = midi_targets(s.file->regions.directory, s.name, request);
    } catch (const std::bad_alloc&) {
        (void)std::fprintf(stderr, "%s: %s\n", s.name, std::strerror(ENOMEM));
        s.file.reset();
        s.targets.clear();
        return false;
    }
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

// Whether the target `path` is the file of one of the sources: the target
// looked up once, then held against each source's file.
bool is_an_input(const std::string& path, const std::vector<Source>& sources) {
    if (path == "-") {
        return false;
    }
    const FileId target = file_id(path.c_str());
    return target.known && std::any_of(sources.begin(), sources.end(), [&](const Source& s) {
               return s.file != nullptr && same_file(s.file->version.id, target);
           });
}

// Before anything is written: no two inputs give one target, none of the
// targets is an input, and none takes the place of a file unless it is to
// be replaced. Tells on standard error each pair of inputs that give one
// target (at the first they share), or else the first target refused.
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
    if (!clear) {
        return false;
    }
    for (const Source& s : sources) {
        for (const MidiTarget& t : s.targets) {
            if (is_an_input(t.path, sources)) {
                report_output_is_input(t.path);
                return false;
            }
            const int in_the_way =
                t.path == "-" || request.replace ? 0 : output_file_in_the_way(t.path);
            if (in_the_way != 0) {
                (void)std::fprintf(stderr, "%s: %s\n", t.path.c_str(),
                                   output_error_text(in_the_way));
                return false;
            }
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
    Failure failure = Failure::none; // of the conversion, before the file
    int error = 0;
    std::int16_t slot = no_slot;
    Holds holds;
};

Written convert_to_file(OpenedBsq& file, const MidiTarget& t, bool replace, const ProgramMap& map,
                        MemoryBudget& budget, LeftTemporaries& left, NamingTurns& turns) {
    Written w;
    w.out.through_dangling = replace;
    w.out.left = &left;
    w.out.turns = &turns;
    std::optional<BudgetShare> share;
    Converted converted;
    convert(file, t.bseq, map, budget, share, converted);
    w.failure = converted.failure;
    w.error = converted.error;
    w.slot = converted.slot;
    if (w.failure != Failure::none) {
        return w;
    }
    const Conversion& c = converted.c;
    w.holds = holds_of(c);
    const SmfHeader header = smf_header(ticks_per_quarter, c.tracks.size());
    try {
        // Handed over in one write, not one a chunk, and not copied into
        // one buffer first.
        const std::vector<std::span<const std::uint8_t>> parts = smf_parts(header, c);
        if (output_file_create(w.out, t.path)) {
            if (output_file_write(w.out, parts)) {
                w.written = output_file_commit(w.out, replace);
            } else {
                output_file_discard(w.out);
            }
        }
    } catch (const std::bad_alloc&) {
        if (w.out.file != nullptr) {
            output_file_discard(w.out);
        }
        w.failure = Failure::memory;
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
int write_to_standard_output(OpenedBsq& file, std::int16_t bseq, bool verbose,
                             const ProgramMap& map) {
    MemoryBudget budget;
    std::optional<BudgetShare> share;
    Converted converted;
    convert(file, bseq, map, budget, share, converted);
    if (converted.failure != Failure::none) {
        report_failure(file.name, bseq, converted.failure, converted.error, converted.slot);
        return 1;
    }
    const Conversion& c = converted.c;
    const SmfHeader header = smf_header(ticks_per_quarter, c.tracks.size());
    errno = 0;
    bool no_error_so_far = std::fwrite(header.data(), 1, header.size(), stdout) == header.size();
    for (const SmfTrack& track : c.tracks) {
        const std::span<const std::uint8_t> part = track.bytes();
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
// written. What became of each is told afterwards, in that order, a
// source's file that could not be read again once, at its first target.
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
    MemoryBudget budget;
    LeftTemporaries left_behind;
    NamingTurns turns;
    for_each_parallel(jobs.size(), [&](std::size_t i) {
        Source& source = sources[jobs[i].source];
        written[i] = convert_to_file(*source.file, source.targets[jobs[i].target], request.replace,
                                     map, budget, left_behind, turns);
        if (left[jobs[i].source].fetch_sub(1) == 1) {
            source.file.reset();
            progress_file_done(progress);
        }
    });
    progress_end(progress);
    int status = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        const Job& job = jobs[i];
        const bool whole_file = w.failure == Failure::opening || w.failure == Failure::changed;
        if (whole_file && job.target != 0) {
            status = 1; // told at the file's first target
        } else if (w.failure != Failure::none) {
            report_failure(sources[job.source].name, sources[job.source].targets[job.target].bseq,
                           w.failure, w.error, w.slot);
            status = 1;
        } else if (!w.written) {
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
    // Each BSEQ's conversion, and each FILE's opening, tells for itself
    // when memory runs out; this is for the rest of the run.
    try {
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
            Source& s = sources.front();
            return write_to_standard_output(*s.file, s.targets.front().bseq, request.verbose, *map);
        }
        constexpr std::size_t counted_from = 11; // files, for a count of those done
        Progress progress;
        progress_start(progress, sources.size(), failed,
                       sources.size() >= counted_from && isatty(STDERR_FILENO) == 1);
        status |= write_side_by_side(sources, request, *map, progress);
        return status;
    } catch (const std::bad_alloc&) {
        (void)std::fprintf(stderr, "%s: %s\n", names.size() == 1 ? names[0] : "bsq2mid",
                           std::strerror(ENOMEM));
        return 1;
    }
}

void keep_conversion_memory() {
#ifdef __GLIBC__
    // The conversion of each BSEQ takes some megabytes and gives them back:
    // kept in the heap rather than returned to the system, they are not
    // faulted in again for the next BSEQ of the same thread. Blocks of 1 MiB
    // and more (the events and chunks of long tracks) come from the system
    // and go back to it when freed: a thread's heap keeps what is freed at
    // its top (up to 64 MiB each, which malloc_trim() does not give back),
    // and ten large BSEQs converted on ten threads left that much on each,
    // past the budget of the conversions side by side.
    (void)mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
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
