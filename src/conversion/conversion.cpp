#include "conversion/conversion.h"

#include "events/events.h"
#include "names/names.h"
#include "output/output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace bsq {

namespace {

constexpr std::uint8_t chords_channel = 15;

bool is_note_track(std::int16_t slot) {
    return slot == kbd_track || (slot >= 3 && slot <= 15);
}

// The listing's text of an event, less the position before it and the blanks
// and line end after it: "STYLE: P11", "C Maj  /G".
SmfText listing_words(Capture& line, SmfTexts& texts, const EventWord& e, std::int16_t track) {
    capture_open(line);
    write_event_text(line.out, e, track);
    std::size_t end = capture_close(line);
    constexpr std::size_t position_part = 8; // "  %5s "
    const std::size_t start = std::min(end, position_part);
    while (end > start && (line.text[end - 1] == ' ' || line.text[end - 1] == '\n')) {
        --end;
    }
    return texts.add(line.text + start, end - start);
}

SmfText add_text(SmfTexts& texts, const std::string& text) {
    return texts.add(text.data(), text.size());
}

// Where an event stands in its track: by its tick, with note-offs first at
// their tick.
std::uint32_t order_key(const SmfEvent& e) {
    const bool note_off = (e.status & 0xF0U) == 0x80U;
    return e.tick * 2U + (note_off ? 0U : 1U);
}
static_assert(bar_numbers * 864U + 2 * 511U < (1U << 19U), "every key below 2^20");

// The keys are below 2^20: two digits of 10 bits.
constexpr unsigned digit_bits = 10;
constexpr std::uint32_t digit_mask = (1U << digit_bits) - 1;
using DigitCounts = std::array<std::uint32_t, digit_mask + 1>;

// One stable counting pass: `from` into `to` by the digit of each key that
// starts at bit `shift`; `starts` holds how many of each digit there are.
void counting_pass(std::span<const SmfEvent> from, SmfEvent* to, unsigned shift,
                   DigitCounts& starts) {
    std::uint32_t sum = 0;
    for (std::uint32_t& start : starts) {
        sum += std::exchange(start, sum);
    }
    for (const SmfEvent& e : from) {
        to[starts[order_key(e) >> shift & digit_mask]++] = e;
    }
}

// The events of a track chunk from `first` on, made in file order, put in
// order of their keys, and in the order made at equal keys: a counting pass
// on the low digit of the keys, then one on the high digit. Keys already in
// order, as a file's events mostly are, are left as they come.
void sort_events(std::vector<SmfEvent>& events, std::size_t first, std::vector<SmfEvent>& scratch) {
    const std::span<SmfEvent> body(events.data() + first, events.size() - first);
    DigitCounts low{};
    DigitCounts high{};
    unsigned out_of_order = 0; // added up, not tested on each event
    std::uint32_t last = 0;
    for (const SmfEvent& e : body) {
        const std::uint32_t key = order_key(e);
        ++low[key & digit_mask];
        ++high[key >> digit_bits];
        out_of_order += key < last ? 1U : 0U;
        last = std::max(last, key);
    }
    if (out_of_order != 0) {
        scratch.resize(body.size());
        counting_pass(body, scratch.data(), 0, low);
        counting_pass(scratch, body.data(), digit_bits, high);
    }
}

// What a conversion uses track after track, kept for the next.
struct Workspace {
    std::vector<SmfEvent> events;  // the track chunk's
    std::vector<SmfEvent> scratch; // for their sort
    std::vector<PlacedNote> notes; // the note track's notes
    std::vector<std::size_t> offs; // per note, its note-off among the events

    // Room made once for the largest note track of `events` events, so that
    // no track after a smaller one grows the buffers (a copy, and memory
    // touched again).
    void make_room(std::size_t events_in_track) {
        const std::size_t most = 3 + 2 * events_in_track; // name, program, two a note
        events.reserve(most);
        scratch.reserve(most);
        notes.reserve(events_in_track);
        offs.reserve(events_in_track);
    }
};

// The chunk of `events`, whose events from `first` on are made in file
// order; those before, at tick 0, stay first. Sorted, the last event has the
// highest tick, where the chunk's end of track follows.
SmfTrack track_chunk(std::vector<SmfEvent>& events, std::size_t first,
                     std::vector<SmfEvent>& scratch, const SmfTexts& texts) {
    sort_events(events, first, scratch);
    return smf_track(events, 0, texts);
}

// A program word as MIDI: bank select MSB (controller 0) from bits 8 and 9,
// then program change from bits 0 to 6.
std::array<SmfEvent, 2> program_select(std::uint32_t tick, std::uint8_t channel,
                                       std::uint16_t program) {
    return {control_change(tick, channel, 0, static_cast<std::uint8_t>((program >> 8U) & 3U)),
            program_change(tick, channel, static_cast<std::uint8_t>(program & 0x7FU))};
}

// Walks a track's events with its bar: yields each event's tick.
struct TrackClock {
    const Clock& clock;
    std::uint16_t bar = 0;

    std::uint32_t bar_start() const {
        return clock.bar_start[bar];
    }
    std::uint32_t bar_end() const {
        return clock.bar_start[bar + 1];
    }
    // The tick of an event; a BAR event starts its bar first.
    std::uint32_t tick_of(const DecodedEvent& d) {
        if (d.kind == EventKind::bar) {
            bar = d.time;
        }
        return bar_start() + (d.time == tie_time || d.kind == EventKind::bar ? 0U : d.time);
    }
};

} // namespace

std::string sequence_name(const BseqParams& params, std::int16_t bseq) {
    std::string name(params.name, std::find(params.name, params.name + sizeof params.name, '\0'));
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name.empty() ? "BSEQ " + std::to_string(bseq) : name;
}

std::string slot_name(std::int16_t slot) {
    const std::string name = track_name(slot);
    return slot >= 3 && slot <= 7 ? name + " " + std::to_string(slot) : name;
}

namespace {

// The notes of one note track, ties joined, and their MIDI events.
struct NotePlacer {
    std::vector<PlacedNote>& notes; // the track's, empty at first
    std::vector<std::size_t>& offs; // per note, its note-off among the events
    std::vector<SmfEvent>& events;  // the track chunk's
    // Per pitch, the last note that a TIE length held to the end of its bar.
    std::array<std::int64_t, 128> held{};

    NotePlacer(Workspace& w) : notes(w.notes), offs(w.offs), events(w.events) {
        notes.clear();
        offs.clear();
        held.fill(-1);
    }

    void place(const DecodedEvent& d, const TrackClock& at, std::uint32_t start, PlacedNote note) {
        const bool tied = is_tie_length(d.length);
        std::uint32_t end = tied ? at.bar_end() : start + std::max<std::uint32_t>(d.length, 1);
        if (end <= start) {
            end = start + 1; // a TIE length placed past the end of its bar
        }
        const std::int64_t open = held[d.note];
        std::int64_t index = open;
        if (d.time == tie_time && open >= 0 && notes[static_cast<std::size_t>(open)].end == start) {
            // The tie goes on: the held note ends later.
            notes[static_cast<std::size_t>(open)].end = end;
            events[offs[static_cast<std::size_t>(open)]].tick = end;
        } else {
            note.start = start;
            note.end = end;
            notes.push_back(note);
            index = static_cast<std::int64_t>(notes.size() - 1);
            events.push_back(note_on(start, note.channel, note.pitch, note.velocity));
            offs.push_back(events.size());
            events.push_back(note_off(end, note.channel, note.pitch));
        }
        if (tied && end == at.bar_end()) {
            held[d.note] = index;
        }
    }
};

struct ChordAt {
    std::uint32_t tick;
    std::uint32_t bar_end;
    std::uint32_t offset;
    std::uint8_t type;
    std::uint8_t root;
    std::uint8_t bass;
    std::uint8_t tensions;
};

// Intervals above the root of chord types 1..20, and of tensions bits 0..6.
struct ChordShape {
    std::uint8_t count;
    std::uint8_t intervals[4];
};
constexpr ChordShape chord_shapes[21] = {{0, {}},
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
constexpr std::uint8_t tension_intervals[7] = {13, 14, 15, 17, 18, 20, 21};

// The notes of a chord that sounds from its tick to `end`: the bass, the
// chord and its tensions; none when it does not sound.
std::size_t chord_pitches(const ChordAt& ch, std::uint32_t end,
                          std::uint8_t (&pitches)[1 + 4 + 7]) {
    const std::uint8_t type = ch.type;
    if (end <= ch.tick || type == 0 || type > 20) {
        return 0;
    }
    std::size_t count = 0;
    pitches[count++] = static_cast<std::uint8_t>(36 + ch.bass % 12);
    const auto root = static_cast<std::uint8_t>(48 + ch.root % 12);
    for (std::uint8_t k = 0; k < chord_shapes[type].count; ++k) {
        pitches[count++] = static_cast<std::uint8_t>(root + chord_shapes[type].intervals[k]);
    }
    for (unsigned bit = 0; bit < 7; ++bit) {
        if ((ch.tensions >> bit & 1U) != 0) {
            pitches[count++] = static_cast<std::uint8_t>(root + tension_intervals[bit]);
        }
    }
    return count;
}

// CHORDS: each chord from its tick to the next chord's, the last to the end
// of its bar; none when no chord sounds. A chord's notes go off where the
// next chord starts, before that one's go on, so the events are made in
// order and written as they are made.
void add_chords_track(Conversion& c, std::vector<ChordAt>& chords, Keep keep) {
    const auto by_tick = [](const ChordAt& a, const ChordAt& b) { return a.tick < b.tick; };
    if (!std::is_sorted(chords.begin(), chords.end(), by_tick)) {
        std::stable_sort(chords.begin(), chords.end(), by_tick);
    }
    const auto end_of = [&chords](std::size_t i) {
        return i + 1 < chords.size() ? chords[i + 1].tick : chords[i].bar_end;
    };
    std::uint8_t pitches[1 + 4 + 7];
    std::size_t notes = 0;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        notes += chord_pitches(chords[i], end_of(i), pitches);
    }
    if (notes == 0) {
        return;
    }
    c.note_count += notes;
    SmfTrackWriter chunk(1 + 2 * notes, 6);
    chunk.add(track_name(0, c.texts.add("CHORDS", 6)), c.texts);
    std::uint8_t sounding[1 + 4 + 7];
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
                c.notes.push_back(
                    {chords_slot, chords_channel, pitches[k], 64, ch.tick, end, ch.offset});
            }
            chunk.add(note_on(ch.tick, chords_channel, pitches[k], 64), c.texts);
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

} // namespace

std::uint8_t channel_of_slot(std::int16_t slot) {
    // KBD TRACK 1; slots 3..7 2..6; EXTRA TRACK 1..8 7, 8, 9, 11..15 (10 is
    // left for drums); counted from 1 here, from 0 in the file.
    constexpr std::uint8_t channels[16] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    return slot >= 0 && slot < 16 ? channels[slot] : chords_channel;
}

Clock make_clock(const BsqFile& file, std::int16_t bseq) {
    Clock clock{};
    bool named[bar_numbers] = {};
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        for (const TrackEvent& e : file.tracks[bseq][track]) {
            if (!is_bar(e.word)) {
                continue;
            }
            const DecodedEvent d = decode_event(e.word, track);
            clock.last_bar = std::max(clock.last_bar, d.time);
            const Meter meter = meter_of_code(d.meter);
            if (!named[d.time] && meter.denominator != 0) {
                clock.meter[d.time] = meter;
                named[d.time] = true;
            }
        }
    }
    const Meter beat = meter_of_code(file.params[bseq].beat);
    Meter current = beat.denominator != 0 ? beat : Meter{4, 4};
    for (std::uint16_t bar = 0; bar < bar_numbers; ++bar) {
        current = named[bar] ? clock.meter[bar] : current;
        clock.meter[bar] = current;
        const std::uint32_t length =
            4U * ticks_per_quarter * current.numerator / current.denominator;
        clock.bar_start[bar + 1] = clock.bar_start[bar] + length;
    }
    return clock;
}

namespace {

// What the pass over a BSEQ's tracks gathers besides the note tracks'
// chunks: the conductor's events, the settings and chords among them, which
// get their words after the pass, and the chords that CHORDS sounds.
struct Gathered {
    std::vector<SmfEvent> conductor;
    std::vector<ChordAt> chords;
    Capture line; // for the listing's words of settings and chords
};

void add_mark(Conversion& c, Keep keep, const ConductorMark& m) {
    if (keep == Keep::picture) {
        c.marks.push_back(m);
    }
}

// One track's events, in file order: a note track's notes and channel
// messages into its chunk; the tempos, settings and chords of any track
// into `g`.
void pass_track(Conversion& c, Gathered& g, Workspace& w, const TrackEvents& events,
                std::int16_t slot, std::uint16_t kbd1_program, Keep keep) {
    const bool notes_here = is_note_track(slot);
    const std::uint8_t channel = channel_of_slot(slot);
    TrackClock at{c.clock};
    std::vector<SmfEvent>& midi = w.events;
    midi.clear();
    midi.push_back(track_name(0, add_text(c.texts, slot_name(slot))));
    if (slot == kbd_track) { // starts with KBD1's program
        for (const SmfEvent& e : program_select(0, channel, kbd1_program)) {
            midi.push_back(e);
        }
    }
    const std::size_t head = midi.size();
    NotePlacer placer(w);
    for (const TrackEvent& e : events) {
        const DecodedEvent d = decode_event(e.word, slot);
        const std::uint32_t tick = at.tick_of(d);
        switch (d.kind) {
        case EventKind::tempo:
            g.conductor.push_back(tempo(tick, 60000000U / static_cast<std::uint32_t>(d.bpm)));
            add_mark(c, keep,
                     {ConductorMark::Kind::tempo, tick, static_cast<std::uint32_t>(d.bpm), no_text,
                      e.offset});
            continue;
        case EventKind::bar:
        case EventKind::end_track: continue;
        case EventKind::setting:
        case EventKind::chord: {
            const bool setting = d.kind == EventKind::setting;
            const SmfText words = listing_words(g.line, c.texts, e.word, slot);
            g.conductor.push_back(setting ? text_event(tick, words) : marker(tick, words));
            add_mark(c, keep,
                     {setting ? ConductorMark::Kind::setting : ConductorMark::Kind::chord, tick, 0,
                      words, e.offset});
            if (!setting) {
                g.chords.push_back(
                    {tick, at.bar_end(), e.offset, d.chord_type, d.root, d.bass, d.tensions});
            }
            continue;
        }
        default: break;
        }
        if (!notes_here) {
            ++c.left_out;
            continue;
        }
        switch (d.kind) {
        case EventKind::note:
            placer.place(d, at, tick,
                         {slot, channel, d.note,
                          static_cast<std::uint8_t>(std::max(1, int{d.velocity})), 0, 0, e.offset});
            break;
        case EventKind::program:
            for (const SmfEvent& p : program_select(tick, channel, d.program)) {
                midi.push_back(p);
            }
            break;
        case EventKind::bend:
            midi.push_back(pitch_bend(tick, channel, static_cast<std::uint16_t>(d.bend + 8192)));
            break;
        case EventKind::aftertouch:
            midi.push_back(channel_pressure(
                tick, channel, static_cast<std::uint8_t>(std::clamp<int>(d.aftertouch, 0, 127))));
            break;
        case EventKind::controller:
            if (d.controller <= 119 && d.value <= 127) {
                midi.push_back(control_change(tick, channel, d.controller, d.value));
            } else {
                ++c.left_out;
            }
            break;
        default: ++c.left_out; break; // unknown
        }
    }
    if (notes_here) {
        c.tracks.push_back(track_chunk(midi, head, w.scratch, c.texts));
        c.note_count += w.notes.size();
        if (keep == Keep::picture) {
            c.notes.insert(c.notes.end(), w.notes.begin(), w.notes.end());
        }
    }
}

} // namespace

Conversion convert_bseq(const BsqFile& file, std::int16_t bseq, Keep keep) {
    Conversion c;
    c.clock = make_clock(file, bseq);
    const Clock& clock = c.clock;
    const BseqParams& params = file.params[bseq];
    const auto start_bpm = static_cast<std::uint32_t>(tempo_bpm(params.tempo));

    // The conductor: name, meter and tempo at 0, then a time signature where
    // the meter changes (first at its tick), and the tempos, settings and
    // chords of every track, in slot order and file order. Its chunk is made
    // last and goes first.
    Gathered g;
    g.conductor = {track_name(0, add_text(c.texts, sequence_name(params, bseq))),
                   time_signature(0, clock.meter[0].numerator, clock.meter[0].denominator),
                   tempo(0, 60000000U / start_bpm)};
    const std::size_t conductor_head = g.conductor.size();
    const auto meter_mark = [&c, keep](std::uint32_t tick, Meter m) {
        add_mark(c, keep,
                 {ConductorMark::Kind::meter, tick,
                  std::uint32_t{m.numerator} * 256U + m.denominator, no_text, 0});
    };
    meter_mark(0, clock.meter[0]);
    add_mark(c, keep, {ConductorMark::Kind::tempo, 0, start_bpm, no_text, 0});
    for (std::uint16_t bar = 1; bar <= clock.last_bar; ++bar) {
        const Meter m = clock.meter[bar];
        const Meter before = clock.meter[bar - 1];
        if (m.numerator != before.numerator || m.denominator != before.denominator) {
            g.conductor.push_back(time_signature(clock.bar_start[bar], m.numerator, m.denominator));
            meter_mark(clock.bar_start[bar], m);
        }
    }
    // Room made once: the settings and chords stand on the control and chord
    // tracks, and the tempos may stand on any.
    const std::size_t worded_count =
        file.tracks[bseq][ctrl_track].size() + file.tracks[bseq][chord_track].size();
    g.conductor.reserve(g.conductor.size() + bar_numbers + worded_count);
    g.chords.reserve(file.tracks[bseq][chord_track].size());
    c.texts.spans.reserve(tracks_per_bseq + 2 + worded_count);
    c.texts.bytes.reserve(16 * (tracks_per_bseq + 2 + worded_count));
    Workspace w;
    std::size_t largest = 0;
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        largest = is_note_track(slot) ? std::max(largest, file.tracks[bseq][slot].size()) : largest;
    }
    w.make_room(largest);

    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        const TrackEvents& events = file.tracks[bseq][slot];
        if (events.empty() &&
            !(is_note_track(slot) && !track_is_empty(file.directory, bseq, slot))) {
            continue;
        }
        pass_track(c, g, w, events, slot, word_le(params.kbd1.program), keep);
    }
    c.tracks.insert(c.tracks.begin(), track_chunk(g.conductor, conductor_head, w.scratch, c.texts));
    add_chords_track(c, g.chords, keep);
    return c;
}

} // namespace bsq
