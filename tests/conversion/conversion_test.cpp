// bsq2mid's reading of a track, part by part: where ties join notes, how
// notes of one pitch that overlap are separated, the notes that each chord
// sounds, and the mixer's values. Each expected note is worked out by hand
// from the readings in docs/format.md ("How bsq2mid reads a BSEQ").
#include "conversion/chords.h"
#include "conversion/conversion.h"
#include "conversion/mixer.h"
#include "conversion/overlaps.h"
#include "conversion/ties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A note as a test states it: pitch, start, end and velocity.
struct Note {
    unsigned pitch;
    std::uint32_t start;
    std::uint32_t end;
    unsigned velocity;
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{" << n.pitch << ", " << n.start << ", " << n.end << ", v" << n.velocity << "}";
}

// A MIDI event as a test states it: tick, note-on or note-off, pitch.
struct Midi {
    std::uint32_t tick;
    bool on;
    unsigned pitch;
    bool operator==(const Midi&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Midi& m) {
    return out << (m.on ? "on " : "off ") << m.pitch << " at " << m.tick;
}

std::vector<Midi> midi_of(const std::vector<bsq::SmfEvent>& events) {
    std::vector<Midi> list;
    for (const bsq::SmfEvent& e : events) {
        list.push_back({e.tick, bsq::is_message(e, bsq::SmfMessage::note_on), e.data[0]});
    }
    return list;
}

// The note-on and note-off of each note, in the order of the notes.
std::vector<Midi> events_of(const std::vector<Note>& notes) {
    std::vector<Midi> list;
    for (const Note& n : notes) {
        list.push_back({n.start, true, n.pitch});
        list.push_back({n.end, false, n.pitch});
    }
    return list;
}

// ---- Ties --------------------------------------------------------------

constexpr std::uint16_t tie = 510; // as a time field: the TIE position
constexpr std::uint16_t tie_254 = 254;

// A note event of a track, in the bar that the BAR events before it set.
struct NoteEvent {
    std::uint16_t bar;
    std::uint16_t time; // 0..511, or tie
    std::uint8_t pitch;
    std::uint8_t velocity;
    std::uint16_t length; // 0..511; 254 and 510 are TIE lengths
};

struct Placed {
    std::vector<Note> notes;
    std::vector<Midi> events;
    bool offs_at_ends = true; // each note's note-off stands at its end
};

// The notes of a track of `events`, every bar 4/4: bar k from 384 × k.
Placed place(const std::vector<NoteEvent>& events) {
    const auto clock = std::make_unique<bsq::Clock>(bsq::make_clock(bsq::NamedBars{}, 0x13));
    std::vector<bsq::PlacedNote> notes;
    std::vector<std::size_t> offs;
    std::vector<bsq::SmfEvent> midi;
    bsq::NotePlacer placer(notes, offs, midi);
    bsq::TrackClock at{*clock};
    std::uint64_t offset = 0x904;
    for (const NoteEvent& e : events) {
        bsq::DecodedEvent d;
        d.kind = bsq::EventKind::note;
        d.time = e.time;
        d.note = e.pitch;
        d.velocity = e.velocity;
        d.length = e.length;
        at.bar = e.bar;
        const std::uint32_t start = at.tick_of(d);
        placer.place(d, at, start, {0, 0, e.pitch, e.velocity, 0, 0, offset});
        offset += 4;
    }
    Placed p;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        p.notes.push_back({notes[i].pitch, notes[i].start, notes[i].end, notes[i].velocity});
        p.offs_at_ends = p.offs_at_ends && midi.at(offs[i]).tick == notes[i].end &&
                         bsq::is_message(midi[offs[i]], bsq::SmfMessage::note_off);
    }
    p.events = midi_of(midi);
    return p;
}

TEST(Ties, ATieJoinsOnlyTheNoteHeldToExactlyItsBarsStart) {
    struct Case {
        const char* what;
        std::vector<NoteEvent> events;
        std::vector<Note> notes;
    };
    const Case cases[] = {
        {"a chain over two bar lines is one note, with the first velocity",
         {{0, 0, 60, 80, tie}, {1, tie, 60, 70, tie_254}, {2, tie, 60, 60, 48}},
         {{60, 0, 816, 80}}},
        {"held in bar 0, no tie in bar 1, a TIE note in bar 2: two notes",
         {{0, 0, 60, 80, tie_254}, {2, tie, 60, 70, 48}},
         {{60, 0, 384, 80}, {60, 768, 816, 70}}},
        {"held in bar 0, a note of its own in bar 1, a TIE note in bar 2: three notes",
         {{0, 0, 60, 80, tie_254}, {1, 0, 60, 70, 96}, {2, tie, 60, 60, 48}},
         {{60, 0, 384, 80}, {60, 384, 480, 70}, {60, 768, 816, 60}}},
        {"a TIE length from 288 ends at 384, the bar's end: the TIE note goes on with it",
         {{0, 288, 60, 80, tie_254}, {1, tie, 60, 70, 96}},
         {{60, 288, 480, 80}}},
        {"a TIE length from the bar's last tick is held too",
         {{0, 383, 60, 80, tie}, {1, tie, 60, 70, 1}},
         {{60, 383, 385, 80}}},
        {"a length that ends at the bar's end holds nothing: two notes",
         {{0, 288, 60, 80, 96}, {1, tie, 60, 70, 96}},
         {{60, 288, 384, 80}, {60, 384, 480, 70}}},
        {"a TIE length at the bar's end tick lasts one tick and holds nothing",
         {{0, 384, 60, 80, tie_254}, {1, tie, 60, 70, 96}},
         {{60, 384, 385, 80}, {60, 384, 480, 70}}},
        {"a TIE length past the bar's end lasts one tick",
         {{0, 450, 60, 80, tie_254}},
         {{60, 450, 451, 80}}},
        {"a TIE note of another pitch is a note of its own",
         {{0, 0, 60, 80, tie_254}, {1, tie, 62, 70, 96}},
         {{60, 0, 384, 80}, {62, 384, 480, 70}}},
        {"a TIE note with nothing held starts at its bar's start",
         {{1, tie, 64, 90, 12}},
         {{64, 384, 396, 90}}},
        {"the most recent note held: a TIE joins the second of two ties in the bar",
         {{0, 0, 60, 80, tie_254}, {0, 96, 60, 70, tie_254}, {1, tie, 60, 60, 10}},
         {{60, 0, 384, 80}, {60, 96, 394, 70}}},
        {"length 0 lasts one tick; 253 and 255 are no ties",
         {{0, 10, 60, 80, 0}, {0, 0, 61, 80, 253}, {0, 0, 62, 80, 255}},
         {{60, 10, 11, 80}, {61, 0, 253, 80}, {62, 0, 255, 80}}},
    };
    for (const Case& c : cases) {
        const Placed p = place(c.events);
        EXPECT_EQ(p.notes, c.notes) << c.what;
        EXPECT_EQ(p.events, events_of(c.notes)) << c.what;
        EXPECT_TRUE(p.offs_at_ends) << c.what;
    }
}

// ---- No swallowed notes ------------------------------------------------

struct Overlapping {
    std::vector<Note> notes; // left in file order
    std::vector<Midi> events;
    std::size_t shortened;
    std::size_t merged;
};

// A note on a channel, as separate_notes() is given it.
struct ChannelNote {
    Note note;
    std::uint8_t channel = 0;
};

Overlapping separate(const std::vector<ChannelNote>& given) {
    std::vector<bsq::PlacedNote> notes;
    std::vector<std::size_t> offs;
    std::vector<bsq::SmfEvent> events;
    for (const ChannelNote& g : given) {
        const Note& n = g.note;
        notes.push_back({0, g.channel, static_cast<std::uint8_t>(n.pitch),
                         static_cast<std::uint8_t>(n.velocity), n.start, n.end, 0});
        events.push_back(bsq::note_on(n.start, g.channel, static_cast<std::uint8_t>(n.pitch),
                                      static_cast<std::uint8_t>(n.velocity)));
        offs.push_back(events.size());
        events.push_back(bsq::note_off(n.end, g.channel, static_cast<std::uint8_t>(n.pitch)));
    }
    auto scratch = std::make_unique<bsq::OverlapScratch>();
    const bsq::NoteOverlaps counts = bsq::separate_notes(notes, offs, events, *scratch);
    Overlapping o{{}, midi_of(events), counts.shortened, counts.merged};
    for (const bsq::PlacedNote& n : notes) {
        o.notes.push_back({n.pitch, n.start, n.end, n.velocity});
    }
    return o;
}

TEST(Overlaps, NotesOfAPitchAreSeparatedInOrderOfTheirStarts) {
    struct Case {
        const char* what;
        std::vector<ChannelNote> given; // in file order
        std::vector<Note> notes;
        std::size_t shortened;
        std::size_t merged;
    };
    const Case cases[] = {
        {"in file order: the first ends where the second starts",
         {{{60, 0, 96, 80}}, {{60, 48, 144, 70}}},
         {{60, 0, 48, 80}, {60, 48, 144, 70}},
         1,
         0},
        {"one that starts where the other ends is untouched",
         {{{60, 0, 48, 80}}, {{60, 48, 96, 70}}},
         {{60, 0, 48, 80}, {60, 48, 96, 70}},
         0,
         0},
        {"out of file order, starts below 1024",
         {{{60, 200, 210, 40}}, {{60, 0, 96, 80}}, {{60, 48, 144, 70}}},
         {{60, 200, 210, 40}, {60, 0, 48, 80}, {60, 48, 144, 70}},
         1,
         0},
        {"out of file order, starts 1024 apart with their low 10 bits alike",
         {{{60, 2048, 2100, 80}}, {{60, 1024, 3000, 70}}},
         {{60, 2048, 2100, 80}, {60, 1024, 2048, 70}},
         1,
         0},
        {"out of file order, about the high digit's steps: 5, 1023, 1029, 2047",
         {{{60, 2047, 2100, 80}},
          {{60, 1029, 2200, 70}},
          {{60, 1023, 1100, 60}},
          {{60, 5, 1030, 50}}},
         {{60, 2047, 2100, 80}, {60, 1029, 2047, 70}, {60, 1023, 1029, 60}, {60, 5, 1023, 50}},
         3,
         0},
        {"out of file order, starts just below 2^20",
         {{{60, 1048575, 1048580, 80}}, {{60, 1047552, 1048600, 70}}},
         {{60, 1048575, 1048580, 80}, {60, 1047552, 1048575, 70}},
         1,
         0},
        {"one start: one note to the later end, with the first's velocity",
         {{{62, 0, 5, 90}}, {{62, 0, 10, 30}}, {{62, 10, 15, 20}}},
         {{62, 0, 10, 90}, {62, 10, 15, 20}},
         0,
         1},
        {"one start of 1024, out of file order, then ended by a later start",
         {{{60, 1500, 1600, 40}}, {{60, 1024, 1100, 50}}, {{60, 1024, 1700, 60}}},
         {{60, 1500, 1600, 40}, {60, 1024, 1500, 50}},
         1,
         1},
        {"another pitch or another channel is left alone",
         {{{60, 0, 100, 80}}, {{60, 50, 100, 70}, 9}, {{61, 50, 100, 60}}},
         {{60, 0, 100, 80}, {60, 50, 100, 70}, {61, 50, 100, 60}},
         0,
         0},
    };
    for (const Case& c : cases) {
        const Overlapping o = separate(c.given);
        EXPECT_EQ(o.notes, c.notes) << c.what;
        EXPECT_EQ(o.events, events_of(c.notes)) << c.what;
        EXPECT_EQ(o.shortened, c.shortened) << c.what;
        EXPECT_EQ(o.merged, c.merged) << c.what;
    }
}

// ---- CHORDS ------------------------------------------------------------

// The pitches of the notes of one chord, in the order made: the bass, the
// chord from its root up, then its tensions.
std::vector<unsigned> chord_notes(std::uint8_t type, std::uint8_t root, std::uint8_t bass,
                                  std::uint8_t tensions) {
    auto c = std::make_unique<bsq::Conversion>();
    std::vector<bsq::ChordAt> chords = {{96, 384, 0x904, type, root, bass, tensions}};
    bsq::add_chords_track(*c, chords, bsq::Keep::picture);
    std::vector<unsigned> pitches;
    for (const bsq::PlacedNote& n : c->notes) {
        EXPECT_EQ(n.start, 96U);
        EXPECT_EQ(n.end, 384U);
        EXPECT_EQ(n.channel, 15U);
        EXPECT_EQ(n.velocity, 64U);
        pitches.push_back(n.pitch);
    }
    EXPECT_EQ(c->note_count, pitches.size());
    EXPECT_EQ(c->tracks.size(), pitches.empty() ? 0U : 1U);
    return pitches;
}

// The interval of each tension bit above the root, by name: b9 a minor
// ninth (an octave and a semitone), 9, #9, 11, #11, b13, 13.
constexpr unsigned tension_above_root[7] = {12 + 1, 12 + 2, 12 + 3, 12 + 5, 12 + 6, 12 + 8, 12 + 9};

TEST(Chords, EachTypeSoundsItsNotesAndEachTensionItsOwn) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t root;
        std::uint8_t bass;
        std::vector<unsigned> pitches; // bass, then the chord from its root
    };
    // The bass from C2 (36), the root from C3 (48); a root or bass of 12 to
    // 15 is that less 12.
    const Case cases[] = {
        {"C Maj /G", 1, 0, 7, {43, 48, 52, 55}},                 // G2; C3 E3 G3
        {"D 6 /D", 2, 2, 2, {38, 50, 54, 57, 59}},               // D2; D3 F#3 A3 B3
        {"E M7 /E", 3, 4, 4, {40, 52, 56, 59, 63}},              // E2; E3 G#3 B3 D#4
        {"F M7b5 /C", 4, 5, 0, {36, 53, 57, 59, 64}},            // C2; F3 A3 B3 E4
        {"G sus4 /B", 5, 7, 11, {47, 55, 60, 62}},               // B2; G3 C4 D4
        {"A sus2 /A", 6, 9, 9, {45, 57, 59, 64}},                // A2; A3 B3 E4
        {"B M7sus4 /B", 7, 11, 11, {47, 59, 64, 66, 70}},        // B2; B3 E4 F#4 A#4
        {"C m /C (12)", 8, 12, 12, {36, 48, 51, 55}},            // C2; C3 D#3 G3
        {"C# m6 /D# (13, 15)", 9, 13, 15, {39, 49, 52, 56, 58}}, // D#2; C#3 E3 G#3 A#3
        {"D m7 /D (14)", 10, 14, 14, {38, 50, 53, 57, 60}},      // D2; D3 F3 A3 C4
        {"D# m7b5 /D# (15)", 11, 15, 3, {39, 51, 54, 57, 61}},   // D#2; D#3 F#3 A3 C#4
        {"C# mM7 /C#", 12, 1, 1, {37, 49, 52, 56, 60}},          // C#2; C#3 E3 G#3 C4
        {"D# 7 /D#", 13, 3, 3, {39, 51, 55, 58, 61}},            // D#2; D#3 G3 A#3 C#4
        {"F# 7b5 /F#", 14, 6, 6, {42, 54, 58, 60, 64}},          // F#2; F#3 A#3 C4 E4
        {"G# 7sus4 /G#", 15, 8, 8, {44, 56, 61, 63, 66}},        // G#2; G#3 C#4 D#4 F#4
        {"A# dim /A#", 16, 10, 10, {46, 58, 61, 64, 67}},        // A#2; A#3 C#4 E4 G4
        {"C dimM7 /C", 17, 0, 0, {36, 48, 51, 54, 59}},          // C2; C3 D#3 F#3 B3
        {"C aug /E", 18, 0, 4, {40, 48, 52, 56}},                // E2; C3 E3 G#3
        {"G aug7 /G", 19, 7, 7, {43, 55, 59, 63, 65}},           // G2; G3 B3 D#4 F4
        {"D augM7 /D", 20, 2, 2, {38, 50, 54, 58, 61}},          // D2; D3 F#3 A#3 C#4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chord_notes(c.type, c.root, c.bass, 0), c.pitches) << c.name;
        // Bit 7 of the tensions' byte has no role.
        EXPECT_EQ(chord_notes(c.type, c.root, c.bass, 0x80), c.pitches) << c.name << " 0x80";
        const unsigned root_pitch = c.pitches[1];
        std::vector<unsigned> all = c.pitches;
        for (unsigned bit = 0; bit < 7; ++bit) {
            std::vector<unsigned> one = c.pitches;
            one.push_back(root_pitch + tension_above_root[bit]);
            all.push_back(root_pitch + tension_above_root[bit]);
            EXPECT_EQ(chord_notes(c.type, c.root, c.bass, static_cast<std::uint8_t>(1U << bit)),
                      one)
                << c.name << ", tension bit " << bit;
        }
        EXPECT_EQ(chord_notes(c.type, c.root, c.bass, 0xFF), all) << c.name << ", every tension";
    }
    // The tensions of C Maj /C one by one, by hand: b9 C#4 61, 9 D4 62, #9
    // D#4 63, 11 F4 65, #11 F#4 66, b13 G#4 68, 13 A4 69.
    const unsigned c_tensions[7] = {61, 62, 63, 65, 66, 68, 69};
    for (unsigned bit = 0; bit < 7; ++bit) {
        EXPECT_EQ(chord_notes(1, 0, 0, static_cast<std::uint8_t>(1U << bit)),
                  (std::vector<unsigned>{36, 48, 52, 55, c_tensions[bit]}))
            << "C Maj, tension bit " << bit;
    }
    // No chord, and the types without a name, sound nothing.
    for (const std::uint8_t type : {std::uint8_t{0}, std::uint8_t{21}, std::uint8_t{31}}) {
        EXPECT_EQ(chord_notes(type, 0, 0, 0x7F), std::vector<unsigned>{}) << int{type};
    }
}

TEST(Chords, EachSoundsToTheNextChordsTickInTickOrder) {
    auto c = std::make_unique<bsq::Conversion>();
    // Out of tick order in the file: G Maj at 0 sounds to 96; F Maj and
    // E Maj at 96, in that file order, so F Maj ends where it starts and
    // sounds nothing; C Maj to 288, where no chord (type 0) ends it and
    // sounds nothing itself; D m, the last, to the end of its bar, 768.
    std::vector<bsq::ChordAt> chords = {
        {192, 384, 0x90C, 1, 0, 0, 0}, // C Maj /C
        {0, 384, 0x904, 1, 7, 7, 0},   // G Maj /G
        {288, 384, 0x910, 0, 0, 0, 0}, // no chord
        {96, 384, 0x914, 1, 5, 5, 0},  // F Maj /F
        {96, 384, 0x918, 1, 4, 4, 0},  // E Maj /E
        {400, 768, 0x91C, 8, 2, 2, 0}, // D m /D, the last: to its bar's end
    };
    bsq::add_chords_track(*c, chords, bsq::Keep::picture);
    std::vector<Note> notes;
    for (const bsq::PlacedNote& n : c->notes) {
        notes.push_back({n.pitch, n.start, n.end, n.velocity});
    }
    EXPECT_EQ(notes, (std::vector<Note>{
                         {43, 0, 96, 64},
                         {55, 0, 96, 64},
                         {59, 0, 96, 64},
                         {62, 0, 96, 64},
                         {40, 96, 192, 64},
                         {52, 96, 192, 64},
                         {56, 96, 192, 64},
                         {59, 96, 192, 64},
                         {36, 192, 288, 64},
                         {48, 192, 288, 64},
                         {52, 192, 288, 64},
                         {55, 192, 288, 64},
                         {38, 400, 768, 64},
                         {50, 400, 768, 64},
                         {53, 400, 768, 64},
                         {57, 400, 768, 64},
                     }));
    EXPECT_EQ(c->note_count, 16U);
}

// ---- The mixer ---------------------------------------------------------

TEST(Mixer, PanCodesAndVolumesAsControllerValues) {
    struct Case {
        std::uint8_t code;
        std::int16_t value;
    };
    // c × 64 / 15 below CNT, 64 + (c − 15) × 63 / 15 above, by hand.
    const Case pans[] = {
        {0, 0},    // L15
        {1, 4},    // 64 / 15
        {7, 29},   // 448 / 15
        {14, 59},  // L01: 896 / 15
        {15, 64},  // CNT
        {16, 68},  // R01: 64 + 63 / 15
        {22, 93},  // 64 + 441 / 15
        {29, 122}, // 64 + 882 / 15
        {30, 127}, // R15
        {31, -1},  // PRG
        {32, -1},  // OFF
        {255, -1},
    };
    for (const Case& c : pans) {
        EXPECT_EQ(bsq::pan_value(c.code), c.value) << "pan code " << int{c.code};
    }
    const Case volumes[] = {{0, 0}, {1, 1}, {126, 126}, {127, 127}, {128, -1}, {255, -1}};
    for (const Case& c : volumes) {
        EXPECT_EQ(bsq::volume_value(c.code), c.value) << "volume " << int{c.code};
    }
}

} // namespace
