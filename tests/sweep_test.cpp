// Every pattern of an event's bytes 1 to 3, on the keyboard, control and
// chord tracks, through the reader's line writer: each gives one whole line
// of printable ASCII no longer than the longest line an event can have, and
// only END TRACK ends a track.
#include "events/events.h"
#include "output/output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint32_t offset = 0x0904;
constexpr std::size_t prefix_length = 6; // "0904: "
// The longest text after the prefix: a chord line, "  %5s %s\n" with a
// chord name of 38 characters.
constexpr std::size_t longest_body = 2 + 5 + 1 + 38 + 1;

struct Sweep {
    std::uint64_t faults = 0;
    std::string first_fault;
};

bool ends_track(const bsq::EventWord& e) {
    return (e.b1 & 0xFEU) == 0x70U; // class 0 or 1, selector 56
}

// Lists one event into the output buffer and checks its line there.
void check(Sweep& sweep, const bsq::EventWord& e, std::int16_t track) {
    bsq::OutputCursor before = bsq::output_cursor();
    if (before.end - before.at < 256) {
        bsq::output_open(nullptr); // discard, so that the line stays in the buffer
        before = bsq::output_cursor();
    }
    const bsq::Verdict verdict = bsq::list_event(offset, e, track);
    const bsq::OutputCursor after = bsq::output_cursor();
    const std::string line(before.at, after.at);

    bool sound = line.size() >= prefix_length + 1 && line.size() <= prefix_length + longest_body &&
                 line.back() == '\n' && line.compare(0, prefix_length, "0904: ") == 0;
    for (std::size_t i = 0; sound && i + 1 < line.size(); ++i) {
        sound = line[i] >= 0x20 && line[i] <= 0x7E;
    }
    const bool right_verdict = ends_track(e)
                                   ? verdict == bsq::end_of_track
                                   : verdict == bsq::recognised || verdict == bsq::not_recognised;
    if (!sound || !right_verdict) {
        if (sweep.faults++ == 0) {
            char bytes[64];
            std::snprintf(bytes, sizeof bytes, "track %d, bytes %02X %02X %02X %02X: ", track, e.b0,
                          e.b1, e.b2, e.b3);
            sweep.first_fault = bytes + line + " verdict " + std::to_string(verdict);
        }
    }
}

TEST(Sweep, EveryPatternOfBytes1To3) {
    for (std::int16_t track : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        Sweep sweep;
        bsq::output_open(nullptr);
        for (std::uint32_t v = 0; v < (1U << 24U); ++v) {
            const bsq::EventWord e{0x00, static_cast<std::uint8_t>(v >> 16U),
                                   static_cast<std::uint8_t>(v >> 8U),
                                   static_cast<std::uint8_t>(v)};
            check(sweep, e, track);
        }
        bsq::output_close();
        EXPECT_EQ(sweep.faults, 0U) << sweep.first_fault;
    }
}

TEST(Sweep, EveryTimeFieldOfEveryByte1) {
    const std::uint8_t data[][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0x7F, 0x40}};
    for (std::int16_t track : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
        Sweep sweep;
        bsq::output_open(nullptr);
        for (unsigned b0 = 0; b0 < 256; ++b0) {
            for (unsigned b1 = 0; b1 < 256; ++b1) {
                for (const auto& d : data) {
                    check(
                        sweep,
                        {static_cast<std::uint8_t>(b0), static_cast<std::uint8_t>(b1), d[0], d[1]},
                        track);
                }
            }
        }
        bsq::output_close();
        EXPECT_EQ(sweep.faults, 0U) << sweep.first_fault;
    }
}

} // namespace
