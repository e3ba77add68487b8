// bsq2mid [-d DIR] [-b N [-o FILE]] [-f] [-v] FILE: writes each used BSEQ of a
// BSQ file as a Standard MIDI File, STEM-N.mid in DIR, or BSEQ N alone.
//
// Exit status: 0 when every file was written; 1 when the input cannot be
// read or holds nothing to convert, a target exists, or a file cannot be
// written; 2 after a usage error.
#include "cli/cli.h"
#include "cli/parallel.h"
#include "conversion/conversion.h"
#include "midi/smf.h"
#include "model/bsq_file.h"
#include "output/output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* usage = "usage: bsq2mid [-d DIR] [-b N [-o FILE]] [-f] [-v] FILE\n";

constexpr const char* help =
    "usage: bsq2mid [-d DIR] [-b N [-o FILE]] [-f] [-v] FILE\n"
    "Writes each used BSEQ of the BSQ file FILE as a Standard MIDI File, STEM-N.mid.\n"
    "\n"
    "  -d DIR      write the files into DIR (default: the current folder)\n"
    "  -b N        convert BSEQ N (0 to 9) only\n"
    "  -o FILE     with -b: write it to FILE (- for standard output)\n"
    "  -f          replace files that exist\n"
    "  -v          tell on standard error what each file holds\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

// FILE's base name without its last extension: songs/SET1.BSQ gives SET1.
std::string stem_of(const std::string& path) {
    std::string name = bsq::base_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

struct Target {
    std::int16_t bseq;
    std::string path;
};

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// What became of one target: its file written, or the failure to report.
struct Written {
    bsq::OutputFile out;
    bool ok = false;
    std::size_t tracks = 0;
    std::size_t notes = 0;
    unsigned left_out = 0;
};

// The file's parts in their order: the header, then the track chunks.
std::vector<std::span<const std::uint8_t>> smf_parts(const std::array<std::uint8_t, 14>& header,
                                                     const bsq::Conversion& c) {
    std::vector<std::span<const std::uint8_t>> parts = {header};
    for (const bsq::SmfTrack& track : c.tracks) {
        parts.push_back(track.bytes());
    }
    return parts;
}

Written convert_to_file(const bsq::BsqFile& file, const Target& t, bool replace) {
    Written w;
    const bsq::Conversion c = bsq::convert_bseq(file, t.bseq, bsq::Keep::midi);
    w.tracks = c.tracks.size();
    w.notes = c.note_count;
    w.left_out = c.left_out;
    const auto header = bsq::smf_header(bsq::ticks_per_quarter, c.tracks.size());
    // Handed over in one write, not one a chunk, and not copied into one
    // buffer first.
    if (bsq::output_file_create(w.out, t.path)) {
        if (bsq::output_file_write(w.out, smf_parts(header, c))) {
            w.ok = bsq::output_file_commit(w.out, replace);
        } else {
            bsq::output_file_discard(w.out);
        }
    }
    return w;
}

bool write_to_stdout(const bsq::Conversion& c) {
    const auto header = bsq::smf_header(bsq::ticks_per_quarter, c.tracks.size());
    errno = 0;
    bool written = true;
    for (const std::span<const std::uint8_t> part : smf_parts(header, c)) {
        written = written && std::fwrite(part.data(), 1, part.size(), stdout) == part.size();
    }
    if (std::fflush(stdout) != 0 || !written) {
        (void)std::fprintf(stderr, "-: %s\n", std::strerror(bsq::last_error_number()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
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
    const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'V'},
                                   {nullptr, 0, nullptr, 0}};
    std::string dir;
    std::string out_path;
    int only = -1;
    bool replace = false;
    bool verbose = false;
    opterr = 0;
    for (int c = 0; (c = getopt_long(argc, argv, "d:b:o:fv", long_options, nullptr)) != -1;) {
        switch (c) {
        case 'd': dir = optarg; break;
        case 'b':
            if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '9') {
                return bsq::usage_error(usage);
            }
            only = optarg[0] - '0';
            break;
        case 'o': out_path = optarg; break;
        case 'f': replace = true; break;
        case 'v': verbose = true; break;
        case 'h': return std::fputs(help, stdout) < 0 ? 1 : 0;
        case 'V': return std::printf("bsq2mid %s\n", BSQLIST_VERSION) < 0 ? 1 : 0;
        default: return bsq::usage_error(usage);
        }
    }
    if (argc - optind != 1 || (!out_path.empty() && only < 0) ||
        (!out_path.empty() && !dir.empty())) {
        return bsq::usage_error(usage);
    }
    const char* name = argv[optind];
    std::FILE* stream = bsq::open_input(name);
    if (stream == nullptr) {
        return 1;
    }
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, name);
    auto file = std::make_unique<bsq::BsqFile>();
    const bsq::ReadStatus read = bsq::read_bsq_file(*input, *file);
    (void)std::fclose(stream);
    if (read != bsq::ReadStatus::ok) {
        return 1;
    }
    if (!file->has_directory) {
        (void)std::fprintf(stderr, "%s: file ends before the track directory\n", name);
        return 1;
    }

    std::vector<Target> targets;
    const std::string folder = dir.empty() ? "" : dir + (dir.back() == '/' ? "" : "/");
    for (std::int16_t bseq = 0; bseq < bsq::bseq_count; ++bseq) {
        if ((only < 0 || only == bseq) && !bsq::bseq_is_unused(file->directory, bseq)) {
            targets.push_back({bseq, out_path.empty() ? folder + stem_of(name) + "-" +
                                                            std::to_string(bseq) + ".mid"
                                                      : out_path});
        }
    }
    if (targets.empty()) {
        if (only >= 0) {
            (void)std::fprintf(stderr, "%s: BSEQ %d is not used\n", name, only);
        } else {
            (void)std::fprintf(stderr, "%s: no BSEQ is used\n", name);
        }
        return 1;
    }
    for (const Target& t : targets) {
        if (!replace && t.path != "-" && exists(t.path)) {
            (void)std::fprintf(stderr, "%s: File exists\n", t.path.c_str());
            return 1;
        }
    }

    if (targets.front().path == "-") { // -b N -o -: the one target
        const bsq::Conversion c = bsq::convert_bseq(*file, targets.front().bseq);
        if (!write_to_stdout(c)) {
            return 1;
        }
        if (verbose) {
            (void)std::fprintf(stderr, "-: %zu tracks, %zu notes, %u events left out\n",
                               c.tracks.size(), c.note_count, c.left_out);
        }
        return 0;
    }

    // The BSEQs are converted and written side by side; what became of each
    // is told afterwards, in their order.
    bsq::remove_temporary_on_signals();
    std::vector<Written> written(targets.size());
    bsq::for_each_parallel(targets.size(), [&](std::size_t i) {
        written[i] = convert_to_file(*file, targets[i], replace);
    });
    int status = 0;
    for (const Written& w : written) {
        if (!w.ok) {
            bsq::report_output_error(w.out);
            status = 1;
        } else if (verbose) {
            (void)std::fprintf(stderr, "%s: %zu tracks, %zu notes, %u events left out\n",
                               w.out.path.c_str(), w.tracks, w.notes, w.left_out);
        }
    }
    return status;
}
