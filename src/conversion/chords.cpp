#include "conversion/chords.h"

#include "model/event.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace bsq {

namespace {

// The intervals above the root of each chord type, and of each tension bit.
struct ChordShape {
    std::uint8_t count;
    std::uint8_t intervals[4];
};
constexpr ChordShape chord_shapes[] = {{0, {}}, // no chord
                                       {3, {0, 4, 7}},
                                       {4, {0, 4, 7, 9}},
                                       {4, {0, 4, 7, 11}},
                                       {4, {0, 4, 6, 11}},
                                       {3, {0, 5, 7}},
                                       {3, {0, 2, 7}},
                                       {4, {0, 5, 7, 11}},
                                       {3, {0, 3, 7}},
                                       {4, {0, 3, 7, 9}},
                                       {4, {0, 3, 7, 10}},
                                       {4, {0, 3, 6, 10}},
                                       {4, {0, 3, 7, 11}},
                                       {4, {0, 4, 7, 10}},
                                       {4, {0, 4, 6, 10}},
                                       {4, {0, 5, 7, 10}},
                                       {4, {0, 3, 6, 9}},
                                       {4, {0, 3, 6, 11}},
                                       {3, {0, 4, 8}},
                                       {4, {0, 4, 8, 10}},
                                       {4, {0, 4, 8, 11}}};
static_assert(std::size(chord_shapes) == chord_type_count, "a shape for each named chord type");
constexpr std::uint8_t tension_intervals[] = {13, 14, 15, 17, 18, 20, 21};
static_assert(std::size(tension_intervals) == chord_tension_count, "an interval for each bit");

// The pitches of a chord: the bass in the octave from 36 up, the root in the
// octave from 48 up, and the chord and tensions above the root.
constexpr std::uint8_t bass_octave = 36;
constexpr std::uint8_t root_octave = 48;
constexpr std::uint8_t chord_velocity = 64;

// The most notes of a chord: the bass, the chord, every tension.
constexpr std::size_t most_chord_notes =
    1 + std::extent_v<decltype(ChordShape::intervals)> + std::size(tension_intervals);
using ChordPitches = std::uint8_t[most_chord_notes];

// The notes of a chord that sounds from its tick to `end`: the bass, the
// chord and its tensions; none when it does not sound.
std::size_t chord_pitches(const ChordAt& ch, std::uint32_t end, ChordPitches& pitches) {
    const std::uint8_t type = ch.type;
    if (end <= ch.tick || type == 0 || type >= chord_type_count) {
        return 0;
    }
    std::size_t count = 0;
    pitches[count++] = static_cast<std::uint8_t>(bass_octave + ch.bass % 12);
    const auto root = static_cast<std::uint8_t>(root_octave + ch.root % 12);
    for (std::uint8_t k = 0; k < chord_shapes[type].count; ++k) {
        pitches[count++] = static_cast<std::uint8_t>(root + chord_shapes[type].intervals[k]);
    }
    for (unsigned bit = 0; bit < chord_tension_count; ++bit) {
        if ((ch.tensions >> bit & 1U) != 0) {
            pitches[count++] = static_cast<std::uint8_t>(root + tension_intervals[bit]);
        }
    }
    return count;
}

} // namespace

// A chord's notes go off where the next chord starts, before that one's go
// on, so the events are made in order and written as they are made.
void add_chords_track(Conversion& c, std::vector<ChordAt>& chords, Keep keep) {
    const auto by_tick = [](const ChordAt& a, const ChordAt& b) { return a.tick < b.tick; };
    if (!std::is_sorted(chords.begin(), chords.end(), by_tick)) {
        std::stable_sort(chords.begin(), chords.end(), by_tick);
    }
    const auto end_of = [&chords](std::size_t i) {
        return i + 1 < chords.size() ? chords[i + 1].tick : chords[i].bar_end;
    };
    ChordPitches pitches;
    std::size_t notes = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        notes += chord_pitches(chords[i], end_of(i), pitches);
    }
    if (notes == 0) {
        return;
    }
    c.note_count += notes;
    SmfTrackWriter chunk(1 + 2 * notes, chords_track_name.size());
    chunk.add(track_name_event(0, c.texts.add(chords_track_name.data(), chords_track_name.size())),
              c.texts);
    ChordPitches sounding;
    std::size_t sounding_count = 0;
    std::uint32_t sounding_end = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const ChordAt& ch = chords[i];
        const std::uint32_t end = end_of(i);
        const std::size_t count = chord_pitches(ch, end, pitches);
        if (count == 0) {
            continue;
        }
        for (std::size_t k = 0; k < sounding_count; ++k) {
            chunk.add(note_off(sounding_end, chords_channel, sounding[k]), c.texts);
        }
        for (std::size_t k = 0; k < count; ++k) {
            if (keep == Keep::picture) {
                c.notes.push_back({chords_slot, chords_channel, pitches[k], chord_velocity, ch.tick,
                                   end, ch.offset});
            }
            chunk.add(note_on(ch.tick, chords_channel, pitches[k], chord_velocity), c.texts);
            sounding[k] = pitches[k];
        }
        sounding_count = count;
        sounding_end = end;
    }
    for (std::size_t k = 0; k < sounding_count; ++k) {
        chunk.add(note_off(sounding_end, chords_channel, sounding[k]), c.texts);
    }
    c.tracks.push_back(chunk.finish(0));
}

} // namespace bsq
