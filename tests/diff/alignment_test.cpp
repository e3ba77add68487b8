// The alignment of a track's events in two files: which events were removed,
// inserted or changed, against the edit distance worked out here by
// dynamic programming, and its fall back to comparing by place.
#include "diff/alignment.h"

#include "bsq_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace bsq {

std::ostream& operator<<(std::ostream& out, const Edit& e) {
    static constexpr const char* kinds[] = {"removed", "inserted", "changed"};
    return out << kinds[static_cast<int>(e.kind)] << "(" << e.old_index << ", " << e.new_index
               << ", " << e.count << ")";
}

bool operator==(const Edit& a, const Edit& b) {
    return a.kind == b.kind && a.old_index == b.old_index && a.new_index == b.new_index &&
           a.count == b.count;
}

} // namespace bsq

namespace {

using bsq::Edit;
using bsq::EditKind;
using Events = std::vector<bsqb::Event>;

constexpr std::int16_t kbd = 0;

// A track's events laid out as in a file, from 0x904.
struct Track {
    std::vector<std::uint8_t> bytes;
    bsq::TrackEvents events;

    explicit Track(const Events& list) {
        for (const bsqb::Event& e : list) {
            bytes.insert(bytes.end(), e.begin(), e.end());
        }
        events = {bytes.data(), 0x904, static_cast<std::uint32_t>(list.size())};
    }
};

struct Aligned {
    std::vector<Edit> edits;
    bool aligned;
};

Aligned align(const Events& old_list, const Events& new_list, bsq::AlignmentLimits limits = {}) {
    const Track a(old_list);
    const Track b(new_list);
    Aligned result{{}, false};
    result.aligned = bsq::align_track_events(a.events, b.events, kbd, result.edits, limits);
    return result;
}

const bsqb::Event A = bsqb::note(0, 60, 72, 48);
const bsqb::Event B = bsqb::note(48, 64, 64, 48);
const bsqb::Event B2 = bsqb::note(48, 64, 100, 48); // B with another velocity
const bsqb::Event C = bsqb::note(96, 67, 126, 96);
const bsqb::Event C2 = bsqb::note(96, 67, 96, 96);
const bsqb::Event A2 = bsqb::note(0, 62, 72, 48);
const bsqb::Event K = bsqb::bend(0, 100);
const bsqb::Event E = bsqb::end_track();

Edit removed(std::uint32_t i, std::uint32_t j, std::uint32_t count = 1) {
    return {EditKind::removed, i, j, count};
}
Edit inserted(std::uint32_t i, std::uint32_t j, std::uint32_t count = 1) {
    return {EditKind::inserted, i, j, count};
}
Edit changed(std::uint32_t i, std::uint32_t j, std::uint32_t count = 1) {
    return {EditKind::changed, i, j, count};
}

struct Case {
    const char* what;
    Events old_events;
    Events new_events;
    std::vector<Edit> expected;
    bool aligned;
    bsq::AlignmentLimits limits;
};

TEST(Alignment, EachChangeIsThatOneEvent) {
    const bsq::AlignmentLimits near{2, 128, 1U << 18U}; // at most 2 events apart
    const bsq::AlignmentLimits short_work{1024, 0, 3};  // three steps of work
    const Case cases[] = {
        {"an inserted note", {A, B, C, E}, {A, B, K, C, E}, {inserted(2, 2)}, true, {}},
        {"a removed note", {A, B, C, E}, {A, C, E}, {removed(1, 1)}, true, {}},
        {"a changed velocity", {A, B, C, E}, {A, B, C2, E}, {changed(2, 2)}, true, {}},
        {"a note inserted among equal ones",
         {A, A, A, E},
         {A, A, A, A, E},
         {inserted(3, 3)},
         true,
         {}},
        {"an event inserted before a changed one of the same kind",
         {A, B, E},
         {A, K, B2, E},
         {inserted(1, 1), changed(1, 2)},
         true,
         {}},
        {"an event whose kind changed is one changed event",
         {A, B, E},
         {A, K, E},
         {changed(1, 1)},
         true,
         {}},
        {"kinds changed in a row, each one changed event",
         {A, B, C, E},
         {K, K, K, E},
         {changed(0, 0, 3)},
         true,
         {}},
        {"a kind changed beside a removed event: removed and inserted",
         {A, B, C, E},
         {A, K, E},
         {removed(1, 1, 2), inserted(3, 1)},
         true,
         {}},
        {"changes in a row are one run",
         {A, B, C, E},
         {A2, B2, C2, E},
         {changed(0, 0, 3)},
         true,
         {}},
        {"a track that was empty", {}, {A, B, E}, {inserted(0, 0, 3)}, true, {}},
        {"a track that became empty", {A, B}, {}, {removed(0, 0, 2)}, true, {}},
        {"too far apart: by place, kinds apart",
         {A, B, C, E},
         {K, K, K, E},
         {changed(0, 0, 3)},
         false,
         near},
        {"too far apart: by place, kinds alike",
         {A, B, C, E},
         {A2, B2, C2, E},
         {changed(0, 0, 3)},
         false,
         near},
        {"out of work: by place",
         {A, B, C, E},
         {A, C, B, E},
         {changed(1, 1, 2)},
         false,
         short_work},
    };
    for (const Case& c : cases) {
        const Aligned r = align(c.old_events, c.new_events, c.limits);
        EXPECT_EQ(r.edits, c.expected) << c.what;
        EXPECT_EQ(r.aligned, c.aligned) << c.what;
    }
}

// The fewest events removed and inserted that make `a` into `b`: the
// longest common subsequence, by dynamic programming.
std::size_t edit_distance(const Events& a, const Events& b) {
    std::vector<std::vector<std::size_t>> common(a.size() + 1,
                                                 std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            common[i][j] = a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1
                                                : std::max(common[i - 1][j], common[i][j - 1]);
        }
    }
    return a.size() + b.size() - 2 * common[a.size()][b.size()];
}

// `old_list` with the edits made, the events that they keep checked
// against `new_list`; the removed and inserted events counted, a changed
// one as one of each, and a changed pair checked to differ and to be of one
// kind, unless its run (the edits between two kept events) pairs every
// event, as one of events whose kinds changed.
struct Replayed {
    Events result;
    std::size_t distance = 0;
    bool ordered = true;
    bool kinds_alike = true;
};

bool is_note(const bsqb::Event& e) {
    return (e[1] & 0x80U) != 0;
}

Replayed replay(const Events& old_list, const Events& new_list, const std::vector<Edit>& edits) {
    Replayed r;
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    // Of the run so far: a pair of two kinds changed, an event removed or
    // inserted.
    bool kinds_apart = false;
    bool unpaired = false;
    const auto end_run = [&]() {
        r.kinds_alike = r.kinds_alike && !(kinds_apart && unpaired);
        kinds_apart = false;
        unpaired = false;
    };
    const auto keep_until = [&](std::uint32_t old_index, std::uint32_t new_index) {
        r.ordered = r.ordered && old_index >= i && new_index >= j && old_index - i == new_index - j;
        if (old_index > i) {
            end_run();
        }
        for (; i < old_index && i < old_list.size(); ++i, ++j) {
            r.result.push_back(old_list[i]);
        }
    };
    for (const Edit& e : edits) {
        keep_until(e.old_index, e.new_index);
        unpaired = unpaired || e.kind != EditKind::changed;
        for (std::uint32_t k = 0; k < e.count; ++k) {
            switch (e.kind) {
            case EditKind::removed:
                ++i;
                ++r.distance;
                break;
            case EditKind::inserted:
                r.result.push_back(new_list.at(j++));
                ++r.distance;
                break;
            case EditKind::changed:
                r.kinds_alike = r.kinds_alike && old_list.at(i) != new_list.at(j);
                kinds_apart = kinds_apart || is_note(old_list[i]) != is_note(new_list[j]);
                r.result.push_back(new_list.at(j++));
                ++i;
                r.distance += 2;
                break;
            }
        }
    }
    keep_until(static_cast<std::uint32_t>(old_list.size()),
               static_cast<std::uint32_t>(new_list.size()));
    end_run();
    return r;
}

TEST(Alignment, AtTheMostDistanceTheTracksAreAlignedAndOnePastItComparedByPlace) {
    const bsq::AlignmentLimits four{4, 128, 1U << 18U}; // at most 4 events removed and inserted
    const Case cases[] = {
        {"4 events more, the most", {A, E}, {A, K, K, K, K, E}, {inserted(1, 1, 4)}, true, four},
        {"5 events more", {A, E}, {A, K, K, K, K, K, E}, {inserted(1, 1, 5)}, false, four},
        {"4 events fewer, the most", {A, K, K, K, K, E}, {A, E}, {removed(1, 1, 4)}, true, four},
        // Two removed before B C and two inserted after: by place, K and B,
        // K and C, B and A2, C and A2 would stand side by side.
        {"an edit of 4 between tracks of one length",
         {K, K, B, C},
         {B, C, A2, A2},
         {removed(0, 0, 2), inserted(4, 2, 2)},
         true,
         four},
        {"an edit of 5, one event apart in length",
         {K, K, B, C},
         {B, C, A2, A2, A2},
         {changed(0, 0, 4), inserted(4, 4)},
         false,
         four},
        // All but one event are in both tracks, but in another order: only
        // the search finds the edit of 5.
        {"an edit of 5 among events that both tracks hold",
         {K, K, B, C, A2},
         {B, C, A2, K, K, A},
         // K/B, K/C, B/A2, C/K, A2/K changed, then A.
         {changed(0, 0, 5), inserted(5, 5)},
         false,
         four},
    };
    for (const Case& c : cases) {
        const Aligned r = align(c.old_events, c.new_events, c.limits);
        EXPECT_EQ(r.edits, c.expected) << c.what;
        EXPECT_EQ(r.aligned, c.aligned) << c.what;
        if (r.aligned) {
            EXPECT_EQ(replay(c.old_events, c.new_events, r.edits).distance,
                      edit_distance(c.old_events, c.new_events))
                << c.what;
        }
    }
}

TEST(Alignment, TheEditsMakeTheNewTrackWithTheFewestEvents) {
    // Tracks of a few kinds of notes and bends, so that many events repeat.
    const bsqb::Event alphabet[] = {A, B, C, K};
    std::uint32_t state = 7;
    const auto draw = [&state](std::uint32_t bound) {
        state = state * 1103515245U + 12345U;
        return (state >> 16U) % bound;
    };
    for (int trial = 0; trial < 500; ++trial) {
        Events a(draw(13));
        Events b(draw(13));
        for (bsqb::Event& e : a) {
            e = alphabet[draw(4)];
        }
        for (bsqb::Event& e : b) {
            e = alphabet[draw(4)];
        }
        const Aligned r = align(a, b);
        const Replayed replayed = replay(a, b, r.edits);
        ASSERT_TRUE(r.aligned) << trial;
        ASSERT_TRUE(replayed.ordered) << trial;
        ASSERT_EQ(replayed.result, b) << trial;
        ASSERT_EQ(replayed.distance, edit_distance(a, b)) << trial;
        ASSERT_TRUE(replayed.kinds_alike) << trial;
    }
}

// Long tracks of varied notes.
Events long_track(std::uint32_t seed, std::size_t count) {
    Events events;
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245U + 12345U;
        events.push_back(bsqb::note((state >> 8U) % 384, 36 + (state >> 16U) % 60,
                                    2 * ((state >> 24U) % 64), 48));
    }
    return events;
}

TEST(Alignment, LongTracksAlikeAreAlignedAndUnlikeOnesComparedByPlace) {
    const Events a = long_track(1, 20000);
    Events b = a;
    std::vector<Edit> expected;
    // Ten removed events, 2000 apart, from the last to the first so that
    // the places stay those of the old track.
    for (std::uint32_t k = 10; k-- > 0;) {
        b.erase(b.begin() + 1000 + 2000 * k);
    }
    for (std::uint32_t k = 0; k < 10; ++k) {
        expected.push_back(removed(1000 + 2000 * k, 1000 + 1999 * k));
    }
    const Aligned alike = align(a, b);
    EXPECT_TRUE(alike.aligned);
    EXPECT_EQ(alike.edits, expected);

    const Events c = long_track(2, 20000);
    const Aligned unlike = align(a, c);
    EXPECT_FALSE(unlike.aligned);
    const Replayed replayed = replay(a, c, unlike.edits);
    EXPECT_EQ(replayed.result, c);
}

} // namespace
