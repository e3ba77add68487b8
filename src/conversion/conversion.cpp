#include "conversion/conversion.h"

#include "conversion/chords.h"
#include "conversion/event_order.h"
#include "conversion/listing_text.h"
#include "conversion/mixer.h"
#include "conversion/overlaps.h"
#include "conversion/ties.h"
#include "model/event.h"
#include "names/names.h"
#include "output/output.h"
#include "walk/walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bsq {

namespace {

constexpr std::uint32_t microseconds_per_minute = 60000000;

bool is_note_track(std::int16_t slot) {
    return slot == kbd_track || (slot >= 3 && slot <= 15);
}

SmfText add_text(SmfTexts& texts, const std::string& text) {
    return texts.add(text.data(), text.size());
}

// What a conversion uses track after track, kept for the next.
struct Workspace {
    std::vector<SmfEvent> events;  // the track chunk's
    std::vector<SmfEvent> scratch; // for their sort
    std::vector<PlacedNote> notes; // the note track's notes
    std::vector<std::size_t> offs; // per note, its note-off among the events
    OverlapScratch overlaps;

    // Room made once for the note track whose chunk gets the most events,
    // `chunk_events` besides its name, its tick-0 settings and the sustain
    // let go at its end, so that no track after a smaller one grows the
    // buffers (a copy, and memory touched again).
    void make_room(std::size_t chunk_events) {
        const std::size_t most = 11 + chunk_events;
        events.reserve(most);
        scratch.reserve(most);
        notes.reserve(chunk_events / 2); // two events a note
        offs.reserve(chunk_events / 2);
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

constexpr std::uint8_t sustain_controller = 64;
constexpr std::uint8_t pedal_down = 64; // a sustain value from 64 up holds the notes

// The last sustain controller written to a track chunk: in tick order, file
// order at equal ticks.
struct Sustain {
    bool written = false;
    std::uint32_t tick = 0;
    std::uint8_t channel = 0;
    std::uint8_t value = 0;

    void note(std::uint32_t at, std::uint8_t on_channel, std::uint8_t to) {
        if (!written || at >= tick) {
            *this = {true, at, on_channel, to};
        }
    }
};

// What the pass over a BSEQ's tracks gathers besides the note tracks'
// chunks: the conductor's events, the settings and chords among them with
// the listing's text, and the chords that CHORDS sounds.
struct Gathered {
    std::vector<SmfEvent> conductor;
    std::vector<ChordAt> chords;
    Capture line; // for the listing's text of settings and chords
};

void add_mark(Conversion& c, Keep keep, const ConductorMark& m) {
    if (keep == Keep::picture) {
        c.marks.push_back(m);
    }
}

// Whether a controller event becomes a control change: the controllers of
// MIDI up to 119 and their values; 120 to 127 are channel mode messages
// (All Notes Off and the like), which a sequence's events do not send.
constexpr bool writes_controller(const DecodedEvent& d) {
    return d.controller <= 119 && d.value <= 127;
}

// The fewest bytes of the events that each kind of event becomes in the
// chunks that pass_track() below makes, from the writer's sizes (smf/smf.h),
// for the first pass to make room by.
struct LeastSizes {
    std::uint32_t tempo = smf_least_meta_size(smf_tempo_bytes);
    std::uint32_t text = smf_least_meta_size(0); // a text event or a marker
    std::uint32_t note = smf_least_size(SmfMessage::note_on) + smf_least_size(SmfMessage::note_off);
    std::uint32_t bend = smf_least_size(SmfMessage::pitch_bend);
    std::uint32_t pressure = smf_least_size(SmfMessage::channel_pressure);
    std::uint32_t control = smf_least_size(SmfMessage::control_change);
};
constexpr LeastSizes least_sizes;

// The first pass: the BAR events for the clock, and what each event will
// add to the chunks, as TrackPass below makes them: at most how many
// events, and at least how many bytes, with a delta time of at least one
// byte before each.
struct SurveyPass {
    BseqSurvey& s;
    ClockMaker clock{};
    bool notes_here = false;
    std::size_t* chunk_events = nullptr;
    std::uint64_t* least = nullptr;

    bool track(std::int16_t slot) {
        notes_here = is_note_track(slot);
        chunk_events = &s.chunk_events[slot];
        least = &s.least_bytes[slot];
        return true;
    }
    void event(const TrackEvent& e, std::int16_t slot) {
        ++s.events[slot];
        const DecodedEvent d = decode_event(e.word, slot);
        const LeastSizes& bytes = least_sizes;
        switch (d.kind) {
        case EventKind::bar: clock.add_bar(e.word); return;
        case EventKind::end_track:
        case EventKind::unknown: return;
        case EventKind::tempo:
            ++s.conductor_events;
            s.conductor_least_bytes += bytes.tempo;
            return;
        case EventKind::chord: ++s.chords; [[fallthrough]];
        case EventKind::setting: // a marker or a text event of the listing's words
            ++s.conductor_events;
            s.conductor_least_bytes += bytes.text;
            return;
        default: break;
        }
        if (!notes_here) {
            return;
        }
        switch (d.kind) {
        case EventKind::note: // its note-on and note-off, unless a tie joins it
            *chunk_events += 2;
            *least += d.time == tie_time ? 0 : bytes.note;
            break;
        case EventKind::program: // bank select MSB and LSB and program
                                 // change; nothing for a drum kit
            *chunk_events += 3;
            break;
        case EventKind::bend:
            ++*chunk_events;
            *least += bytes.bend;
            break;
        case EventKind::aftertouch:
            ++*chunk_events;
            *least += bytes.pressure;
            break;
        case EventKind::controller:
            if (writes_controller(d)) {
                ++*chunk_events;
                *least += bytes.control;
            }
            break;
        default: break;
        }
    }
    void track_end(std::int16_t /*slot*/) {}
};

bool survey(const TrackSource& tracks, std::int16_t bseq, BseqSurvey& s) {
    SurveyPass pass{s};
    if (!walk_bseq_tracks(tracks, bseq, pass)) {
        return false;
    }
    s.clock = pass.clock.finish(tracks.regions().params[bseq]);
    return true;
}

// Notes the chunk just made when it is longer than a chunk can be.
void check_length(Conversion& c, std::int16_t slot) {
    if (!c.tracks.back().fits()) {
        c.too_long = slot;
    }
}

// A tempo, setting or chord event of any track, on the conductor track and
// among the marks (a chord also among the chords that CHORDS sounds); false
// for an event of another kind. BAR and END TRACK events make nothing.
bool gather_conductor_event(Conversion& c, Gathered& g, Keep keep, const TrackEvent& e,
                            const DecodedEvent& d, std::uint32_t tick, const TrackClock& at,
                            std::int16_t slot) {
    switch (d.kind) {
    case EventKind::tempo:
        g.conductor.push_back(
            tempo(tick, microseconds_per_minute / static_cast<std::uint32_t>(d.bpm)));
        add_mark(c, keep,
                 {ConductorMark::Kind::tempo, tick, static_cast<std::uint32_t>(d.bpm), no_text,
                  e.offset});
        return true;
    case EventKind::bar:
    case EventKind::end_track: return true;
    case EventKind::setting:
    case EventKind::chord: {
        const bool setting = d.kind == EventKind::setting;
        const SmfText text = listing_text(g.line, c.texts, e.word, slot);
        g.conductor.push_back(setting ? text_event(tick, text) : marker(tick, text));
        add_mark(c, keep,
                 {setting ? ConductorMark::Kind::setting : ConductorMark::Kind::chord, tick, 0,
                  text, e.offset});
        if (!setting) {
            g.chords.push_back(
                {tick, at.bar_end(), e.offset, d.chord_type, d.root, d.bass, d.tensions});
        }
        return true;
    }
    default: return false;
    }
}

// A note track's chunk while its events are read: its name and the
// settings of its start, then its notes and channel messages in file order.
struct NoteChunk {
    std::vector<SmfEvent>& midi;
    TrackSound sound;
    std::uint8_t start_channel;
    std::size_t head; // the first event made from the track's events
    Sustain sustain{};
    NotePlacer placer;

    NoteChunk(Conversion& c, Workspace& w, std::int16_t slot, const BseqParams& params,
              const ProgramMap& map, bool notes_here)
        : midi(w.events), sound{channel_of_slot(slot), false}, start_channel(0), head(0),
          placer(w.notes, w.offs, w.events) {
        midi.clear();
        midi.push_back(track_name_event(0, add_text(c.texts, std::string(slot_name(slot).view()))));
        if (notes_here) {
            sound = start_track(midi, params, slot, sound.own_channel, map);
        }
        start_channel = sound.channel();
        head = midi.size();
    }

    // A note, program, bend, aftertouch or controller event; false for one
    // that makes nothing (a controller past MIDI's, an unknown event).
    bool add(const TrackEvent& e, const DecodedEvent& d, std::uint32_t tick, const TrackClock& at,
             std::int16_t slot, const ProgramMap& map) {
        const std::uint8_t channel = sound.channel();
        switch (d.kind) {
        case EventKind::note:
            placer.place(d, at, tick,
                         {slot, channel, d.note,
                          static_cast<std::uint8_t>(std::max(1, int{d.velocity})), 0, 0, e.offset});
            return true;
        case EventKind::program: change_program(sound, midi, tick, d.program, map); return true;
        case EventKind::bend:
            midi.push_back(pitch_bend(tick, channel, static_cast<std::uint16_t>(d.bend + 8192)));
            return true;
        case EventKind::aftertouch:
            midi.push_back(channel_pressure(
                tick, channel, static_cast<std::uint8_t>(std::clamp<int>(d.aftertouch, 0, 127))));
            return true;
        case EventKind::controller:
            if (!writes_controller(d)) {
                return false;
            }
            midi.push_back(control_change(tick, channel, d.controller, d.value));
            if (d.controller == sustain_controller) {
                sustain.note(tick, channel, d.value);
            }
            return true;
        default: return false; // unknown
        }
    }

    // The chunk, made: its notes separated where they overlap, its events
    // in tick order, a pedal still down at its end let go.
    void finish(Conversion& c, Workspace& w, std::int16_t slot, Keep keep) {
        const NoteOverlaps overlaps = separate_notes(w.notes, w.offs, midi, w.overlaps);
        c.shortened += overlaps.shortened;
        c.merged += overlaps.merged;
        sort_events(midi, head, w.scratch);
        // Sorted, the last event has the chunk's last tick, its end of
        // track: a pedal still down there is let go, so that nothing rings
        // on after the sequence.
        if (sustain.written && sustain.value >= pedal_down) {
            midi.push_back(
                control_change(midi.back().tick, sustain.channel, sustain_controller, 0));
        }
        c.tracks.push_back(smf_track(midi, 0, c.texts));
        check_length(c, slot);
        c.note_count += w.notes.size();
        if (keep == Keep::picture) {
            c.notes.insert(c.notes.end(), w.notes.begin(), w.notes.end());
            c.starts.push_back({slot, start_channel});
        }
    }
};

// One track's events, in file order: a note track's notes and channel
// messages into its chunk; the tempos, settings and chords of any track
// into `g`.
[[gnu::flatten]] void pass_track(Conversion& c, Gathered& g, Workspace& w, TrackReader& events,
                                 std::int16_t slot, const BseqParams& params, const ProgramMap& map,
                                 Keep keep) {
    const bool notes_here = is_note_track(slot);
    TrackClock at{c.clock};
    NoteChunk chunk(c, w, slot, params, map, notes_here);
    for (const TrackEvent& e : events) {
        const DecodedEvent d = decode_event(e.word, slot);
        const std::uint32_t tick = at.tick_of(d);
        if (gather_conductor_event(c, g, keep, e, d, tick, at, slot)) {
            continue;
        }
        if (!notes_here || !chunk.add(e, d, tick, at, slot, map)) {
            ++c.left_out;
        }
    }
    if (notes_here) {
        chunk.finish(c, w, slot, keep);
    }
}

// The second pass, track by track: the chunks, made from the tracks that
// the survey found; none once a chunk came out too long.
struct TrackPass {
    Conversion& c;
    Gathered& g;
    Workspace& w;
    const BseqSurvey& s;
    const BseqParams& params;
    const ProgramMap& map;
    Keep keep;

    // A note track that the directory lists, or one with events.
    bool track(std::int16_t slot) const {
        return c.too_long == no_slot && (s.events[slot] != 0 || is_note_track(slot));
    }
    void track_events(std::int16_t slot, TrackReader& events) {
        pass_track(c, g, w, events, slot, params, map, keep);
    }
};

} // namespace

std::uint8_t channel_of_slot(std::int16_t slot) {
    // KBD TRACK 1; slots 3..7 2..6; EXTRA TRACK 1..8 7, 8, 9, 11..15 (10 is
    // left for drums); counted from 1 here, from 0 in the file.
    constexpr std::uint8_t channels[16] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    return slot >= 0 && slot < 16 ? channels[slot] : chords_channel;
}

namespace {

// The second pass: the chunks, made from the tracks as the survey found them.
bool convert(const TrackSource& tracks, std::int16_t bseq, const BseqSurvey& s, Conversion& c,
             Keep keep, const ProgramMap& map) {
    const FixedRegions& regions = tracks.regions();
    c.clock = s.clock;
    const Clock& clock = c.clock;
    const BseqParams& params = regions.params[bseq];
    const auto start_bpm = static_cast<std::uint32_t>(tempo_bpm(params.tempo));

    // The conductor: name, meter and tempo at 0, then a time signature where
    // the meter changes (first at its tick), and the tempos, settings and
    // chords of every track, in slot order and file order. Its chunk is made
    // last and goes first.
    Gathered g;
    g.conductor = {track_name_event(
                       0, add_text(c.texts, std::string(sequence_title(params.name, bseq).view()))),
                   time_signature(0, clock.meter[0].numerator, clock.meter[0].denominator),
                   tempo(0, microseconds_per_minute / start_bpm)};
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
    // Room made once, as the survey found the tracks.
    g.conductor.reserve(g.conductor.size() + bar_numbers + s.conductor_events);
    g.chords.reserve(s.chords);
    c.texts.spans.reserve(tracks_per_bseq + 2 + s.conductor_events);
    c.texts.bytes.reserve(16 * (tracks_per_bseq + 2 + s.conductor_events));
    Workspace w;
    std::size_t largest = 0;
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        largest = is_note_track(slot) ? std::max(largest, s.chunk_events[slot]) : largest;
    }
    w.make_room(largest);

    TrackPass pass{c, g, w, s, params, map, keep};
    if (!walk_bseq_tracks(tracks, bseq, pass)) {
        return false;
    }
    if (c.too_long != no_slot) {
        return true;
    }
    c.tracks.insert(c.tracks.begin(), track_chunk(g.conductor, conductor_head, w.scratch, c.texts));
    if (!c.tracks.front().fits()) {
        c.too_long = conductor_slot;
        return true;
    }
    const std::size_t made = c.tracks.size();
    add_chords_track(c, g.chords, keep);
    if (c.tracks.size() > made) {
        if (keep == Keep::picture) {
            c.starts.push_back({chords_slot, chords_channel});
        }
        check_length(c, chords_slot);
    }
    return true;
}

} // namespace

Conversion convert_bseq(const BsqFile& file, std::int16_t bseq, Keep keep, const ProgramMap& map) {
    const TrackSource tracks(file);
    BseqSurvey s;
    (void)survey(tracks, bseq, s); // a file in memory reads without fail
    Conversion c;
    (void)convert(tracks, bseq, s, c, keep, map);
    return c;
}

bool survey_bseq(Input& in, const FixedRegions& regions, std::int16_t bseq, BseqSurvey& s) {
    return survey(TrackSource(in, regions), bseq, s);
}

bool convert_bseq(Input& in, const FixedRegions& regions, std::int16_t bseq, const BseqSurvey& s,
                  Conversion& c, Keep keep, const ProgramMap& map) {
    return convert(TrackSource(in, regions), bseq, s, c, keep, map);
}

std::int16_t chunk_past_limit(const BseqSurvey& s) {
    // A chunk's data: its events, and its end of track of at least 4 bytes.
    constexpr std::uint64_t end_of_track = 4;
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        if (s.least_bytes[slot] + end_of_track > smf_chunk_most) {
            return slot;
        }
    }
    return s.conductor_least_bytes + end_of_track > smf_chunk_most ? conductor_slot : no_slot;
}

std::uint64_t conversion_memory(const BseqSurvey& s) {
    // The chunks: the bytes the survey counts, and for CHORDS about five
    // notes a chord.
    std::uint64_t chunks = s.conductor_least_bytes + s.chords * 5 * 8;
    std::size_t largest = 0;
    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        chunks += s.least_bytes[slot];
        largest = std::max(largest, s.chunk_events[slot]);
    }
    // The room of the largest note track: its events, the room for their
    // sort, its notes and their order by start (overlaps.h); and the
    // conductor's events with their texts.
    const std::uint64_t workspace =
        std::uint64_t{largest} * 2 * sizeof(SmfEvent) +
        std::uint64_t{largest} / 2 *
            (sizeof(PlacedNote) + sizeof(std::size_t) + 2 * sizeof(std::uint32_t));
    const std::uint64_t conductor =
        std::uint64_t{s.conductor_events} * (2 * sizeof(SmfEvent) + sizeof(SmfTexts::Span) + 16) +
        std::uint64_t{s.chords} * sizeof(ChordAt);
    return chunks + workspace + conductor;
}

} // namespace bsq
