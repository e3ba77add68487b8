#include "cli/open_input.h"

#include "output/output.h"

#include <cerrno>
#include <cstring>

namespace bsq {

std::FILE* open_input(const char* name) {
    errno = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        // "NAME: REASON" for every name, the empty one too.
        (void)std::fprintf(stderr, "%s: %s\n", name, std::strerror(last_error_number()));
    }
    return file;
}

} // namespace bsq
