#include "midi_files/midi_files.h"

#include "cli/open_input.h"
#include "cli/output_file.h"
#include "cli/parallel.h"
#include "cli/shared_input.h"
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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>

namespace bsq {

namespace {

// The BSQ file being converted: its fixed regions, read first, and its
// stream, open while its BSEQs are converted, each of which reads its own
// tracks.
struct OpenedBsq {
    const char* name = "";
    std::FILE* stream = nullptr;
    FileId id; // the file it is, which no target may be
    FixedRegions regions;

    OpenedBsq() = default;
    OpenedBsq(const OpenedBsq&) = delete;
    OpenedBsq& operator=(const OpenedBsq&) = delete;
    ~OpenedBsq() {
        if (stream != nullptr) {
            (void)std::fclose(stream);
        }
    }
};

// Opens the BSQ file `name` and reads it up to its track directory; false,
// told on standard error, when it cannot be.
bool open_bsq(const char* name, OpenedBsq& file) {
    file.name = name;
    file.stream = open_input(name);
    if (file.stream == nullptr) {
        return false;
    }
    file.id = file_id(file.stream);
    auto input = std::make_unique<Input>();
    input_open(*input, file.stream, name);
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
void convert(const OpenedBsq& file, std::int16_t bseq, MemoryBudget& budget,
             std::optional<BudgetShare>& share, Converted& out) {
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
            if (!convert_bseq(*input, file.regions, bseq, *survey, out.c)) {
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

// "FILE: BSEQ N: REASON" of a failed conversion.
void report_failure(const OpenedBsq& file, std::int16_t bseq, Failure failure, int error,
                    std::int16_t slot) {
    if (failure == Failure::too_long) {
        const std::string chunk = slot == conductor_slot ? std::string("the conductor track")
                                  : slot == chords_slot
                                      ? "the track " + std::string(chords_track_name)
                                      : "the track " + slot_name(slot);
        (void)std::fprintf(stderr,
                           "%s: BSEQ %d: %s would be longer than a MIDI track chunk can be "
                           "(4 GiB)\n",
                           file.name, bseq, chunk.c_str());
        return;
    }
    (void)std::fprintf(stderr, "%s: BSEQ %d: %s\n", file.name, bseq,
                       std::strerror(failure == Failure::memory ? ENOMEM : error));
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
    Failure failure = Failure::none; // of the conversion, before the file
    int error = 0;
    std::int16_t slot = no_slot;
    std::size_t tracks = 0;
    std::size_t notes = 0;
    unsigned left_out = 0;
};

Written convert_to_file(const OpenedBsq& file, const MidiTarget& t, bool replace,
                        MemoryBudget& budget) {
    Written w;
    std::optional<BudgetShare> share;
    Converted converted;
    convert(file, t.bseq, budget, share, converted);
    w.failure = converted.failure;
    w.error = converted.error;
    w.slot = converted.slot;
    if (w.failure != Failure::none) {
        return w;
    }
    const Conversion& c = converted.c;
    w.tracks = c.tracks.size();
    w.notes = c.note_count;
    w.left_out = c.left_out;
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

void tell_what_it_holds(const char* path, std::size_t tracks, std::size_t notes,
                        unsigned left_out) {
    (void)std::fprintf(stderr, "%s: %zu tracks, %zu notes, %u events left out\n", path, tracks,
                       notes, left_out);
}

// -b N -o -: the one target, to standard output.
int write_to_standard_output(const OpenedBsq& file, std::int16_t bseq, bool verbose) {
    MemoryBudget budget;
    std::optional<BudgetShare> share;
    Converted converted;
    convert(file, bseq, budget, share, converted);
    if (converted.failure != Failure::none) {
        report_failure(file, bseq, converted.failure, converted.error, converted.slot);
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
        tell_what_it_holds("-", c.tracks.size(), c.note_count, c.left_out);
    }
    return 0;
}

// The BSEQs converted and written side by side; what became of each is told
// afterwards, in their order.
int write_side_by_side(const OpenedBsq& file, const std::vector<MidiTarget>& targets,
                       const MidiRequest& request) {
    remove_temporary_on_signals();
    std::vector<Written> written(targets.size());
    MemoryBudget budget;
    for_each_parallel(targets.size(), [&](std::size_t i) {
        written[i] = convert_to_file(file, targets[i], request.replace, budget);
    });
    int status = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        if (w.failure != Failure::none) {
            report_failure(file, targets[i].bseq, w.failure, w.error, w.slot);
            status = 1;
        } else if (!w.written) {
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
    // Each BSEQ's conversion tells for itself when memory runs out; this is
    // for the rest of the run.
    try {
        OpenedBsq file;
        if (!open_bsq(name, file)) {
            return 1;
        }
        const std::vector<MidiTarget> targets = midi_targets(file.regions.directory, name, request);
        if (!may_write(targets, name, file.id, request)) {
            return 1;
        }
        if (targets.front().path == "-") {
            return write_to_standard_output(file, targets.front().bseq, request.verbose);
        }
        return write_side_by_side(file, targets, request);
    } catch (const std::bad_alloc&) {
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(ENOMEM));
        return 1;
    }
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
