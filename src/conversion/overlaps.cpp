#include "conversion/overlaps.h"

#include <algorithm>
#include <array>

namespace bsq {

namespace {

// The starts are below 2^20 (event_order.h): two digits of 10 bits.
constexpr unsigned digit_bits = 10;
constexpr std::uint32_t digit_mask = (1U << digit_bits) - 1;

// One stable counting pass of `from` into `to`, by the digit at `shift` of
// each note's start.
void counting_pass(const std::vector<PlacedNote>& notes, const std::vector<std::uint32_t>& from,
                   std::vector<std::uint32_t>& to, unsigned shift) {
    std::array<std::uint32_t, digit_mask + 1> starts{};
    for (const std::uint32_t i : from) {
        ++starts[notes[i].start >> shift & digit_mask];
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& start : starts) {
        const std::uint32_t count = start;
        start = sum;
        sum += count;
    }
    for (const std::uint32_t i : from) {
        to[starts[notes[i].start >> shift & digit_mask]++] = i;
    }
}

// The notes' numbers in order of their starts, file order at equal starts.
// Notes made in order already, as they mostly are, are left so.
void order_by_start(const std::vector<PlacedNote>& notes, OverlapScratch& s) {
    const auto count = static_cast<std::uint32_t>(notes.size());
    s.order.resize(count);
    bool in_order = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        s.order[i] = i;
        in_order = in_order && (i == 0 || notes[i - 1].start <= notes[i].start);
    }
    if (!in_order) {
        s.sorted.resize(count);
        counting_pass(notes, s.order, s.sorted, 0);
        counting_pass(notes, s.sorted, s.order, digit_bits);
    }
}

constexpr std::uint8_t note_taken = 1;

} // namespace

NoteOverlaps separate_notes(std::vector<PlacedNote>& notes, const std::vector<std::size_t>& offs,
                            std::vector<SmfEvent>& events, OverlapScratch& scratch) {
    NoteOverlaps counts;
    if (notes.size() < 2) {
        return counts;
    }
    order_by_start(notes, scratch);
    scratch.merged.assign(notes.size(), 0);
    scratch.last.fill(-1);
    for (const std::uint32_t i : scratch.order) {
        PlacedNote& note = notes[i];
        std::int32_t& last = scratch.last[(note.channel & 15U) * 128U + (note.pitch & 127U)];
        if (last >= 0) {
            PlacedNote& before = notes[static_cast<std::size_t>(last)];
            if (before.start == note.start) {
                before.end = std::max(before.end, note.end);
                scratch.merged[i] = note_taken;
                ++counts.merged;
                continue;
            }
            if (before.end > note.start) {
                before.end = note.start;
                ++counts.shortened;
            }
        }
        last = static_cast<std::int32_t>(i);
    }
    if (counts.shortened == 0 && counts.merged == 0) {
        return counts;
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        events[offs[i]].tick = notes[i].end;
        if (scratch.merged[i] == note_taken) {
            events[offs[i] - 1].status = 0; // no event has status 0: taken out below
            events[offs[i]].status = 0;
        }
    }
    if (counts.merged != 0) {
        std::erase_if(events, [](const SmfEvent& e) { return e.status == 0; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (scratch.merged[i] != note_taken) {
                notes[kept++] = notes[i];
            }
        }
        notes.resize(kept);
    }
    return counts;
}

} // namespace bsq
