#include "conversion/conversion.h"

#include "conversion/chords.h"
#include "conversion/event_order.h"
#include "conversion/listing_text.h"
#include "conversion/ties.h"
#include "model/event.h"
#include "names/names.h"
#include "output/output.h"

#include <algorithm>
#include <array>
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
    midi.push_back(track_name_event(0, add_text(c.texts, slot_name(slot))));
    if (slot == kbd_track) { // starts with KBD1's program
        for (const SmfEvent& e : program_select(0, channel, kbd1_program)) {
            midi.push_back(e);
        }
    }
    const std::size_t head = midi.size();
    NotePlacer placer(w.notes, w.offs, w.events);
    for (const TrackEvent& e : events) {
        const DecodedEvent d = decode_event(e.word, slot);
        const std::uint32_t tick = at.tick_of(d);
        switch (d.kind) {
        case EventKind::tempo:
            g.conductor.push_back(
                tempo(tick, microseconds_per_minute / static_cast<std::uint32_t>(d.bpm)));
            add_mark(c, keep,
                     {ConductorMark::Kind::tempo, tick, static_cast<std::uint32_t>(d.bpm), no_text,
                      e.offset});
            continue;
        case EventKind::bar:
        case EventKind::end_track: continue;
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

std::string sequence_name(const BseqParams& params, std::int16_t bseq) {
    return std::string(sequence_title(params.name, bseq).view());
}

std::string slot_name(std::int16_t slot) {
    const std::string name = track_name(slot);
    return slot >= 3 && slot <= 7 ? name + " " + std::to_string(slot) : name;
}

std::uint8_t channel_of_slot(std::int16_t slot) {
    // KBD TRACK 1; slots 3..7 2..6; EXTRA TRACK 1..8 7, 8, 9, 11..15 (10 is
    // left for drums); counted from 1 here, from 0 in the file.
    constexpr std::uint8_t channels[16] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    return slot >= 0 && slot < 16 ? channels[slot] : chords_channel;
}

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
    g.conductor = {track_name_event(0, add_text(c.texts, sequence_name(params, bseq))),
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
    // Room made once: the settings and chords stand on the control and chord
    // tracks, and the tempos may stand on any.
    const std::size_t with_text_count =
        file.tracks[bseq][ctrl_track].size() + file.tracks[bseq][chord_track].size();
    g.conductor.reserve(g.conductor.size() + bar_numbers + with_text_count);
    g.chords.reserve(file.tracks[bseq][chord_track].size());
    c.texts.spans.reserve(tracks_per_bseq + 2 + with_text_count);
    c.texts.bytes.reserve(16 * (tracks_per_bseq + 2 + with_text_count));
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
