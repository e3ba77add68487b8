// The order of a chunk's events: by tick, note-offs first at their tick,
// and in the order made at equal keys, however many events a track has.
#include "conversion/event_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// `count` events after a head of three that the sort must leave alone, at
// ticks drawn below `ticks`, note-ons and note-offs mixed; each made event
// numbered in `meta`, so that the order at equal keys shows.
std::vector<bsq::SmfEvent> made_events(std::size_t count, std::uint32_t ticks,
                                       std::mt19937& random) {
    std::vector<bsq::SmfEvent> events;
    for (std::uint32_t i = 0; i < count + 3; ++i) {
        bsq::SmfEvent e;
        e.tick = i < 3 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, ticks - 1)(random);
        e.status = static_cast<std::uint8_t>(random() % 2 == 0 ? bsq::SmfMessage::note_off
                                                               : bsq::SmfMessage::note_on);
        e.meta = i;
        events.push_back(e);
    }
    return events;
}

TEST(EventOrder, AnyNumberOfEventsComesOutAsAStableSortByKey) {
    std::mt19937 random(7);
    const std::size_t counts[] = {0, 1, 2, 5, 47, 48, 49, 50, 300, 5000};
    for (const std::size_t count : counts) {
        for (const std::uint32_t ticks : {1U, 4U, 96U, 1U << 19U}) {
            std::vector<bsq::SmfEvent> events = made_events(count, ticks, random);
            std::vector<bsq::SmfEvent> expected = events;
            // By tick; at one tick a note-off before any other event.
            std::stable_sort(expected.begin() + 3, expected.end(),
                             [](const bsq::SmfEvent& a, const bsq::SmfEvent& b) {
                                 const bool a_off = a.status == 0x80;
                                 const bool b_off = b.status == 0x80;
                                 return a.tick != b.tick ? a.tick < b.tick : a_off && !b_off;
                             });
            std::vector<bsq::SmfEvent> scratch;
            bsq::sort_events(events, 3, scratch);
            ASSERT_EQ(events.size(), expected.size());
            for (std::size_t i = 0; i < events.size(); ++i) {
                ASSERT_EQ(events[i].meta, expected[i].meta)
                    << count << " events below tick " << ticks << ", at " << i;
            }
        }
    }
}

} // namespace
