#include "diff/run.h"

#include "diff/comparison.h"
#include "diff/json_diff.h"
#include "diff/text_diff.h"
#include "io/bsq_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsq {

namespace {

// The files mapped, where the handler of SIGBUS finds them: a page of a
// mapping that lies past the end of its file, which was cut short while it
// was compared, or that cannot be read from the disk, ends the run with
// "FILE: Input/output error" and exit status 2, as a read that fails would.
struct Mapping {
    const std::uint8_t* bytes;
    std::size_t size;
    const char* name;
};
constexpr std::size_t most_mappings = 2; // OLD and NEW
Mapping mappings[most_mappings];
volatile std::sig_atomic_t mapping_count = 0;

void write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = write(STDERR_FILENO, text.data(), text.size());
        if (wrote <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void on_bus_error(int /*signal*/, siginfo_t* info, void* /*context*/) {
    const auto* at = static_cast<const std::uint8_t*>(info->si_addr);
    for (std::sig_atomic_t i = 0; i < mapping_count; ++i) {
        const Mapping& m = mappings[i];
        if (at >= m.bytes && at < m.bytes + m.size) {
            write_all(m.name);
            write_all(": Input/output error\n");
            _exit(2);
        }
    }
    // Not a mapped file's: the handler is reset, and the fault, made again,
    // ends the run as the signal does.
}

void catch_bus_errors() {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND);
    (void)sigemptyset(&action.sa_mask);
    (void)sigaction(SIGBUS, &action, nullptr);
}

void unmap(std::uint8_t* bytes, std::size_t size) {
    (void)munmap(bytes, size);
}

// The image of a regular file mapped, read only, rather than read: its
// pages are the system's file cache, read in as the comparison reaches
// them and let go when memory is short, so the memory that the run holds
// does not grow with the files. Other files (a device, a memory stream)
// are read into memory.
bool map_image(Input& in, BsqFile& file) {
    const int fd = fileno(in.file);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        mapping_count == most_mappings) {
        return read_image(in, file);
    }
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), most_image_size));
    void* const bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED && errno == ENOMEM) {
        in.error = ENOMEM; // no room for it in the address space
        return false;
    }
    if (bytes == MAP_FAILED) {
        return read_image(in, file); // a file system that does not map its files
    }
    file.image = Image(static_cast<std::uint8_t*>(bytes), ImageRelease{unmap, size});
    file.image_size = size;
    mappings[mapping_count] = {file.image.get(), size, in.name};
    mapping_count = mapping_count + 1;
    catch_bus_errors(); // only where a file is mapped: other runs keep their own handler
    return true;
}

// Forgets the mappings once their files are unmapped.
struct MappingsInForce {
    MappingsInForce() = default;
    MappingsInForce(const MappingsInForce&) = delete;
    MappingsInForce& operator=(const MappingsInForce&) = delete;
    ~MappingsInForce() {
        mapping_count = 0;
    }
};

int out_of_memory(const char* name) {
    (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(ENOMEM));
    return 2;
}

} // namespace

int diff_inputs(Input& old_in, Input& new_in, Output& out, const DiffOptions& options) {
    const MappingsInForce in_force;    // outlives the files, and so their mappings
    const char* at_hand = old_in.name; // the file that memory running out is told of
    try {
        const auto old_file = std::make_unique<BsqFile>();
        const bool old_read = read_bsq_file(old_in, *old_file, map_image) == ReadStatus::ok;
        at_hand = new_in.name;
        const auto new_file = std::make_unique<BsqFile>();
        const bool new_read = read_bsq_file(new_in, *new_file, map_image) == ReadStatus::ok;
        if (!old_read || !new_read) {
            return 2;
        }
        // The comparison's and the writing's memory is told of OLD.
        at_hand = old_in.name;
        Comparison comparison;
        compare_files(*old_file, *new_file, options.names, comparison);
        const DiffFiles files{old_in.name, *old_file, new_in.name, *new_file, options.names};
        if (options.json) {
            write_json_diff(out, files, comparison);
        } else {
            write_text_diff(out, files, comparison, options.context, options.summary_only);
        }
        return files_differ(comparison) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return out_of_memory(at_hand);
    }
}

} // namespace bsq
