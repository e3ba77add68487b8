// Helpers for listing BSQ images in memory, without a child process.
#pragma once

#include "bsq_builder.h"
#include "driver/report.h"
#include "events/events.h"
#include "io/memory_file.h"
#include "output/output.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace test {

using Faults = bsq::MemoryFileFaults;

// A read stream over a copy of `bytes`; fclose releases it.
std::FILE* open_bytes(const bsqb::Bytes& bytes, Faults faults = {});

// What `fn` writes to the output it is given.
std::string capture(const std::function<void(bsq::Output&)>& fn);

struct Listing {
    std::string out;
    std::string err;
    bsq::ReadStatus result;
};

// Lists a whole file image as the program does, named `name`.
Listing list_image(const bsqb::Bytes& bytes, const char* name = "test.bsq", Faults faults = {});

struct TrackListing {
    std::string out;
    bool ended; // what list_track_events yields: END TRACK ended the track
};

// Lists one track of `bytes` from `start`, as the driver does after
// positioning the input.
TrackListing list_track(const bsqb::Bytes& bytes, std::uint32_t start, std::int16_t track);

// The line that the reader writes for one event standing at `offset`, on a
// track of the given index.
std::string event_line(std::uint32_t offset, const bsqb::Event& event, std::int16_t track);

// The lines of a text, each without its newline.
std::vector<std::string> lines_of(const std::string& text);

} // namespace test
