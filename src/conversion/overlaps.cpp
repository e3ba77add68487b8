#include "conversion/overlaps.h"

#include <algorithm>
#include <array>

namespace bsq {

namespace {

// The starts are below 2^20 (event_order.h): two digits of 10 bits.
constexpr unsigned digit_bits = 10;
constexpr std::uint32_t digit_mask = (1U << digit_bits) - 1;
using DigitCounts = std::array<std::uint32_t, digit_mask + 1>;

// A note's place in OverlapScratch::last: its channel and pitch.
std::size_t group_of(const PlacedNote& note) {
    return (note.channel & 15U) * 128U + (note.pitch & 127U);
}

// True when within each channel and pitch the notes' starts do not fall in
// file order, as a track's mostly do: then file order is the order of
// their starts wherever the separation compares two notes.
bool starts_rise_in_each_group(const std::vector<PlacedNote>& notes, OverlapScratch& s) {
    s.last.fill(-1); // here the last start of each group
    for (const PlacedNote& note : notes) {
        std::int32_t& last = s.last[group_of(note)];
        const auto start = static_cast<std::int32_t>(note.start);
        if (start < last) {
            return false;
        }
        last = start;
    }
    return true;
}

// Turns digit counts into the start of each digit's run.
void starts_of_runs(DigitCounts& counts) {
    std::uint32_t sum = 0;
    for (std::uint32_t& count : counts) {
        const std::uint32_t here = count;
        count = sum;
        sum += here;
    }
}

// s.order: the notes' numbers in order of their starts, file order at equal
// starts, by a stable counting sort on the low digit, then the high one.
void order_by_start(const std::vector<PlacedNote>& notes, OverlapScratch& s) {
    const auto count = static_cast<std::uint32_t>(notes.size());
    DigitCounts low{};
    DigitCounts high{};
    for (const PlacedNote& note : notes) {
        ++low[note.start & digit_mask];
        ++high[note.start >> digit_bits & digit_mask];
    }
    starts_of_runs(low);
    starts_of_runs(high);
    s.sorted.resize(count);
    s.order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        s.sorted[low[notes[i].start & digit_mask]++] = i;
    }
    for (const std::uint32_t i : s.sorted) {
        s.order[high[notes[i].start >> digit_bits & digit_mask]++] = i;
    }
}

// No event has status 0: so are marked the events of the notes taken into
// others, to be taken out.
constexpr std::uint8_t taken_out = 0;

// One note of the separation, in order of the starts: it ends the note that
// sounds before it, or is taken into it.
void separate(std::vector<PlacedNote>& notes, const std::vector<std::size_t>& offs,
              std::vector<SmfEvent>& events, OverlapScratch& s, std::uint32_t i,
              NoteOverlaps& counts) {
    PlacedNote& note = notes[i];
    std::int32_t& last = s.last[group_of(note)];
    if (last >= 0) {
        const auto before_index = static_cast<std::size_t>(last);
        PlacedNote& before = notes[before_index];
        if (before.start == note.start) {
            before.end = std::max(before.end, note.end);
            events[offs[before_index]].tick = before.end;
            events[offs[i] - 1].status = taken_out;
            events[offs[i]].status = taken_out;
            note.end = 0; // before every start: the mark of a note taken out
            ++counts.merged;
            return;
        }
        if (before.end > note.start) {
            before.end = note.start;
            events[offs[before_index]].tick = before.end;
            ++counts.shortened;
        }
    }
    last = static_cast<std::int32_t>(i);
}

} // namespace

NoteOverlaps separate_notes(std::vector<PlacedNote>& notes, const std::vector<std::size_t>& offs,
                            std::vector<SmfEvent>& events, OverlapScratch& scratch) {
    NoteOverlaps counts;
    if (notes.size() < 2) {
        return counts;
    }
    const auto count = static_cast<std::uint32_t>(notes.size());
    const bool in_file_order = starts_rise_in_each_group(notes, scratch);
    if (!in_file_order) {
        order_by_start(notes, scratch);
    }
    scratch.last.fill(-1); // here the note of each group that started last
    for (std::uint32_t k = 0; k < count; ++k) {
        separate(notes, offs, events, scratch, in_file_order ? k : scratch.order[k], counts);
    }
    if (counts.merged != 0) {
        std::erase_if(events, [](const SmfEvent& e) { return e.status == taken_out; });
        std::erase_if(notes, [](const PlacedNote& n) { return n.end == 0; });
    }
    return counts;
}

} // namespace bsq
