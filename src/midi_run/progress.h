// The count of the files converted, kept up to date on one line of standard
// error while bsq2mid converts many, when standard error is a terminal.
#pragma once

#include <cstddef>
#include <mutex>

namespace bsq {

struct Progress {
    std::size_t total = 0;
    std::size_t done = 0;
    bool shown = false;    // a line is kept up to date
    std::size_t width = 0; // of the line written last
    std::mutex lock;       // the files are counted from several threads
};

// Starts the count of `total` files, of which `done` are done already; a
// line is kept only when `shown`.
void progress_start(Progress& p, std::size_t total, std::size_t done, bool shown);

// One more file is done: "file 37 of 500".
void progress_file_done(Progress& p);

// Erases the line, so that what is told afterwards starts where it stood.
void progress_end(Progress& p);

} // namespace bsq
