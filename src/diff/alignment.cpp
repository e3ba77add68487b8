#include "diff/alignment.h"

#include "model/event.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace bsq {

namespace {

// A track's events as numbers of their four bytes, for comparing.
std::vector<std::uint32_t> event_words(const TrackEvents& events) {
    std::vector<std::uint32_t> words(events.count);
    if (events.count > 0) {
        std::memcpy(words.data(), events.first, std::size_t{events.count} * sizeof(EventWord));
    }
    return words;
}

EventKind kind_at(const TrackEvents& events, std::uint32_t index, std::int16_t track) {
    EventWord e{};
    std::memcpy(&e, events.first + std::size_t{index} * sizeof e, sizeof e);
    return decode_event(e, track).kind;
}

// The two tracks being aligned, and the edits made so far.
struct Aligning {
    const TrackEvents& old_events;
    const TrackEvents& new_events;
    std::int16_t track;
    const std::vector<std::uint32_t>& old_words;
    const std::vector<std::uint32_t>& new_words;
    std::vector<Edit>& edits;
    std::size_t first_edit; // this track's first in `edits`
};

// An edit of one event, added to the run before it when it continues it.
void add_edit(Aligning& a, EditKind kind, std::uint32_t old_index, std::uint32_t new_index) {
    if (!a.edits.empty()) {
        Edit& last = a.edits.back();
        if (last.kind == kind && old_end(last) == old_index && new_end(last) == new_index &&
            a.edits.size() > a.first_edit) {
            ++last.count;
            return;
        }
    }
    a.edits.push_back({kind, old_index, new_index, 1});
}

// The events [old_begin, old_end) and [new_begin, new_end) by place: each
// pair that differs a changed event, also where its kind changed (its class
// or selector bits), and what one side has over the other removed or
// inserted.
void pair_by_place(Aligning& a, std::uint32_t old_begin, std::uint32_t old_end,
                   std::uint32_t new_begin, std::uint32_t new_end) {
    std::uint32_t i = old_begin;
    std::uint32_t j = new_begin;
    for (; i < old_end && j < new_end; ++i, ++j) {
        if (a.old_words[i] == a.new_words[j]) {
            continue;
        }
        add_edit(a, EditKind::changed, i, j);
    }
    for (; i < old_end; ++i) {
        add_edit(a, EditKind::removed, i, j);
    }
    for (; j < new_end; ++j) {
        add_edit(a, EditKind::inserted, i, j);
    }
}

// The most cells of the table that pairs a run's events by kind.
constexpr std::size_t most_pairing_cells = std::size_t{1} << 16U;

// A run of removed events [old_begin, old_end) and inserted events
// [new_begin, new_end) that stand at one place: the most events of the same
// kind, in order, are paired as changed (the longest common subsequence of
// their kinds), the others stay removed and inserted, removed ones first;
// as many on each side with no kind in common are paired by place.
void pair_run(Aligning& a, std::uint32_t old_begin, std::uint32_t old_end, std::uint32_t new_begin,
              std::uint32_t new_end) {
    const std::size_t n = old_end - old_begin;
    const std::size_t m = new_end - new_begin;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > most_pairing_cells) {
        pair_by_place(a, old_begin, old_end, new_begin, new_end);
        return;
    }
    std::vector<EventKind> old_kinds(n);
    std::vector<EventKind> new_kinds(m);
    for (std::size_t i = 0; i < n; ++i) {
        old_kinds[i] = kind_at(a.old_events, old_begin + static_cast<std::uint32_t>(i), a.track);
    }
    for (std::size_t j = 0; j < m; ++j) {
        new_kinds[j] = kind_at(a.new_events, new_begin + static_cast<std::uint32_t>(j), a.track);
    }
    // common[i][j]: the most pairs among the events from i and from j on.
    std::vector<std::uint16_t> common((n + 1) * (m + 1), 0);
    const auto cell = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            common[cell(i, j)] = old_kinds[i] == new_kinds[j]
                                     ? static_cast<std::uint16_t>(common[cell(i + 1, j + 1)] + 1)
                                     : std::max(common[cell(i + 1, j)], common[cell(i, j + 1)]);
        }
    }
    // As many events on each side and no kind in common: the events at one
    // place whose kinds changed, each one changed event.
    if (n == m && common[cell(0, 0)] == 0) {
        pair_by_place(a, old_begin, old_end, new_begin, new_end);
        return;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    const auto old_at = [old_begin](std::size_t k) {
        return old_begin + static_cast<std::uint32_t>(k);
    };
    const auto new_at = [new_begin](std::size_t k) {
        return new_begin + static_cast<std::uint32_t>(k);
    };
    while (i < n && j < m) {
        if (old_kinds[i] == new_kinds[j] && common[cell(i, j)] == common[cell(i + 1, j + 1)] + 1) {
            add_edit(a, EditKind::changed, old_at(i), new_at(j));
            ++i;
            ++j;
        } else if (common[cell(i + 1, j)] >= common[cell(i, j + 1)]) {
            add_edit(a, EditKind::removed, old_at(i), new_at(j));
            ++i;
        } else {
            add_edit(a, EditKind::inserted, old_at(i), new_at(j));
            ++j;
        }
    }
    for (; i < n; ++i) {
        add_edit(a, EditKind::removed, old_at(i), new_at(j));
    }
    for (; j < m; ++j) {
        add_edit(a, EditKind::inserted, old_at(i), new_at(j));
    }
}

// One step of the shortest edit: an old event removed or a new one
// inserted, at the place (old_at, new_at) of the two tracks.
struct Step {
    bool inserted;
    std::uint32_t old_at;
    std::uint32_t new_at;
};

// The fewest events removed and inserted that can make a into b, at least:
// an edit keeps no more events than the two have in common, counted as
// many times as both hold each. Cheap beside the search, which it spares on
// tracks that are far apart.
std::uint64_t least_distance(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    std::vector<std::uint32_t> x(a.begin(), a.end());
    std::vector<std::uint32_t> y(b.begin(), b.end());
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    std::uint64_t common = 0;
    for (std::size_t i = 0, j = 0; i < x.size() && j < y.size();) {
        if (x[i] < y[j]) {
            ++i;
        } else if (y[j] < x[i]) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    return x.size() + y.size() - 2 * common;
}

// Myers' greedy search for the shortest edit of a[0, n) into b[0, m): the
// furthest old position reached on each diagonal k = x - y after d steps,
// row by row, kept for the way back. Yields false when the edit would take
// more than `most` steps or the search more than `budget` steps of work.
bool shortest_edit(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                   std::uint32_t most, std::uint64_t budget, std::vector<Step>& steps) {
    const auto n = static_cast<std::int64_t>(a.size());
    const auto m = static_cast<std::int64_t>(b.size());
    // Each event that one track has over the other is one step at least.
    if (static_cast<std::uint64_t>(n > m ? n - m : m - n) > most ||
        (static_cast<std::uint64_t>(n + m) > most && least_distance(a, b) > most)) {
        return false;
    }
    const std::int64_t most_d = std::min<std::int64_t>(n + m, most);
    // Row d holds the d + 1 diagonals -d, -d + 2, ..., d from d * (d + 1) / 2 on.
    std::vector<std::uint32_t> rows;
    std::vector<std::int64_t> furthest(static_cast<std::size_t>(2 * most_d + 3), 0);
    const std::int64_t middle = most_d + 1;
    const auto at = [&furthest, middle](std::int64_t k) -> std::int64_t& {
        return furthest[static_cast<std::size_t>(middle + k)];
    };
    const auto row_value = [&rows](std::int64_t d, std::int64_t k) {
        return std::int64_t{rows[static_cast<std::size_t>(d * (d + 1) / 2 + (k + d) / 2)]};
    };
    std::uint64_t work = 0;
    std::int64_t found = -1;
    for (std::int64_t d = 0; d <= most_d && found < 0; ++d) {
        for (std::int64_t k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            std::int64_t x = down ? at(k + 1) : at(k - 1) + 1;
            std::int64_t y = x - k;
            const std::int64_t start = x;
            while (x < n && y < m &&
                   a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            work += 1 + static_cast<std::uint64_t>(x - start);
            if (work > budget) {
                return false;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                found = d;
            }
        }
        for (std::int64_t k = -d; k <= d; k += 2) {
            rows.push_back(static_cast<std::uint32_t>(at(k)));
        }
    }
    if (found < 0) {
        return false;
    }
    // Back from the end: each row tells which step led to the diagonal.
    std::int64_t x = n;
    std::int64_t y = m;
    for (std::int64_t d = found; d > 0; --d) {
        const std::int64_t k = x - y;
        const bool down = k == -d || (k != d && row_value(d - 1, k - 1) < row_value(d - 1, k + 1));
        const std::int64_t previous_k = down ? k + 1 : k - 1;
        const std::int64_t previous_x = row_value(d - 1, previous_k);
        const std::int64_t previous_y = previous_x - previous_k;
        steps.push_back(
            {down, static_cast<std::uint32_t>(previous_x), static_cast<std::uint32_t>(previous_y)});
        x = previous_x;
        y = previous_y;
    }
    std::reverse(steps.begin(), steps.end());
    return true;
}

} // namespace

bool align_track_events(const TrackEvents& old_events, const TrackEvents& new_events,
                        std::int16_t track, std::vector<Edit>& edits,
                        const AlignmentLimits& limits) {
    const std::vector<std::uint32_t> old_words = event_words(old_events);
    const std::vector<std::uint32_t> new_words = event_words(new_events);
    Aligning a{old_events, new_events, track, old_words, new_words, edits, edits.size()};
    const auto n = static_cast<std::uint32_t>(old_words.size());
    const auto m = static_cast<std::uint32_t>(new_words.size());
    // The events that both tracks begin with, and end with.
    std::uint32_t head = 0;
    while (head < n && head < m && old_words[head] == new_words[head]) {
        ++head;
    }
    std::uint32_t tail = 0;
    while (tail < n - head && tail < m - head &&
           old_words[n - 1 - tail] == new_words[m - 1 - tail]) {
        ++tail;
    }
    const std::uint32_t old_end = n - tail;
    const std::uint32_t new_end = m - tail;
    const std::span<const std::uint32_t> old_middle(old_words.data() + head, old_end - head);
    const std::span<const std::uint32_t> new_middle(new_words.data() + head, new_end - head);
    const std::uint64_t budget = limits.steps_base + std::uint64_t{limits.steps_per_event} *
                                                         (old_middle.size() + new_middle.size());
    std::vector<Step> steps;
    if (!shortest_edit(old_middle, new_middle, limits.most_distance, budget, steps)) {
        pair_by_place(a, head, old_end, head, new_end);
        return false;
    }
    // Each run of steps that follow each other with no common event between
    // them stands at one place.
    std::size_t s = 0;
    while (s < steps.size()) {
        const std::uint32_t old_begin = head + steps[s].old_at;
        const std::uint32_t new_begin = head + steps[s].new_at;
        std::uint32_t old_at = old_begin;
        std::uint32_t new_at = new_begin;
        while (s < steps.size() && head + steps[s].old_at == old_at &&
               head + steps[s].new_at == new_at) {
            old_at += steps[s].inserted ? 0U : 1U;
            new_at += steps[s].inserted ? 1U : 0U;
            ++s;
        }
        pair_run(a, old_begin, old_at, new_begin, new_at);
    }
    return true;
}

} // namespace bsq
