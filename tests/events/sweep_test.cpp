// Every pattern of an event's bytes 1 to 3, on the keyboard, control and
// chord tracks, through the reader's line writer: each gives one whole line
// of printable ASCII no longer than the longest line an event can have, and
// the track ends exactly where the line says END TRACK.
#include "events/events.h"
#include "output/output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr std::uint32_t offset = 0x0904;
constexpr std::size_t prefix_length = 6; // "0904: "
// The longest text after the prefix: a chord line, "  %5s %s\n" with a
// chord name of 38 characters.
constexpr std::size_t longest_body = 2 + 5 + 1 + 38 + 1;

struct Sweep {
    char buffer[bsq::output_buffer_size];
    bsq::Output out; // discards what it writes, so that each line stays in the buffer
    std::uint64_t faults = 0;
    std::string first_fault;

    Sweep() {
        bsq::output_open(out, buffer, nullptr);
    }
};

// Lists one event into the output buffer and checks its line there.
void check(Sweep& sweep, const bsq::EventWord& e, std::int16_t track) {
    if (sweep.out.end - sweep.out.at < 256) {
        bsq::output_open(sweep.out, sweep.buffer, nullptr);
    }
    const char* before = sweep.out.at;
    const bsq::Verdict verdict = bsq::list_event(sweep.out, offset, e, track);
    const std::string line(before, static_cast<std::size_t>(sweep.out.at - before));

    bool fits = line.size() >= prefix_length + 1 && line.size() <= prefix_length + longest_body &&
                line.back() == '\n' && line.compare(0, prefix_length, "0904: ") == 0;
    for (std::size_t i = 0; fits && i + 1 < line.size(); ++i) {
        fits = line[i] >= 0x20 && line[i] <= 0x7E;
    }
    // The line of an event that ends the track is its END TRACK line, and no
    // other line is.
    const bool says_end = line.compare(prefix_length, 10, "END TRACK ") == 0;
    const bool right_verdict = (verdict == bsq::Verdict::end_of_track) == says_end;
    if (!fits || !right_verdict) {
        if (sweep.faults++ == 0) {
            char bytes[64];
            std::snprintf(bytes, sizeof bytes, "track %d, bytes %02X %02X %02X %02X: ", track, e.b0,
                          e.b1, e.b2, e.b3);
            sweep.first_fault =
                bytes + line + " verdict " + std::to_string(static_cast<int>(verdict));
        }
    }
}

TEST(Sweep, EveryPatternOfBytes1To3) {
    for (std::int16_t track : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        auto sweep = std::make_unique<Sweep>();
        for (std::uint32_t v = 0; v < (1U << 24U); ++v) {
            const bsq::EventWord e{0x00, static_cast<std::uint8_t>(v >> 16U),
                                   static_cast<std::uint8_t>(v >> 8U),
                                   static_cast<std::uint8_t>(v)};
            check(*sweep, e, track);
        }
        EXPECT_EQ(sweep->faults, 0U) << sweep->first_fault;
    }
}

TEST(Sweep, EveryTimeFieldOfEveryByte1) {
    const std::uint8_t data[][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0x7F, 0x40}};
    for (std::int16_t track : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        auto sweep = std::make_unique<Sweep>();
        for (unsigned b0 = 0; b0 < 256; ++b0) {
            for (unsigned b1 = 0; b1 < 256; ++b1) {
                for (const auto& d : data) {
                    check(
                        *sweep,
                        {static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1), d[0], d[1]},
                        track);
                }
            }
        }
        EXPECT_EQ(sweep->faults, 0U) << sweep->first_fault;
    }
}

} // namespace
