/*
 * Turns one BSEQ into tracks of MIDI events and a flat list of placed notes. make_clock() first
 * reads the BAR events of all its tracks to fix the tick at which each bar starts; convert_bseq()
 * then walks each slot with a TrackClock on that shared clock, which makes absolute ticks of
 * positions within bars. Tempos, settings and chords go to one conductor track whatever their
 * slot, while notes, joined over ties by NotePlacer, and other channel events stay in a track of
 * their slot. sorted_track() orders each track, and the chords also become a last track of
 * sounding notes.
 */
#include "timeline/timeline.h"

#include "events/events.h"
#include "names/names.h"
#include "output/output.h"

#include <algorithm>
#include <string>

namespace bsq {

namespace {

// A mark in place of a position in the bar: an event with this time stands at the start of its bar
// and may carry on a note held over from before.
constexpr std::uint16_t tie_time = 510;
// Counted from 0. The table in channel_of_slot() ends at 14, so no slot from 0 to 15 shares this
// channel with the chords.
constexpr std::uint8_t chords_channel = 15;

// Only these slots get a track of their own; the others can add to the conductor and the chords,
// and their remaining events are counted as left out.
bool is_note_track(std::int16_t slot) {
    return slot == kbd_track || (slot >= 3 && slot <= 15);
}

// The listing's text of an event, less the position before it and the blanks
// and line end after it: "STYLE: P11", "C Maj  /G".
std::string listing_words(const EventWord& e, std::int16_t track) {
    Capture line;
    output_capture(line);
    write_event_text(e, track);
    std::string text(line.text, output_release(line));
    constexpr std::size_t position_part = 8; // "  %5s "
    // The position is two blanks, five characters and one blank, 8 in all; min() keeps the erase
    // within a shorter text.
    text.erase(0, std::min(text.size(), position_part));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

// A MIDI event and where it stands among the others of its track: by tick,
// note-offs first, then in file order.
struct Timed {
    std::uint32_t tick;
    // At one tick a note-off has to precede a note-on, or a pitch struck again at once would be
    // silenced by the end of the note before it.
    int rank; // 0 note-off, 1 anything else
    std::uint64_t order;
    SmfEvent event;
};

// Puts `head` first, unsorted, and then `timed` by tick, rank and order. The events in `head` must
// therefore belong at the very start; the callers give them tick 0.
SmfTrack sorted_track(std::vector<Timed> timed, std::vector<SmfEvent> head) {
    // The keys are sorted, not the events; equal keys keep their order.
    struct Key {
        std::uint32_t tick;
        int rank;
        std::uint64_t order;
        // The place in `timed`, which both finds the event again and breaks the last tie. Two
        // events made from one file event, such as a bank select and its program change, have
        // equal tick, rank and order and stay as they were pushed only because of it.
        std::uint32_t index;
    };
    std::vector<Key> keys(timed.size());
    for (std::size_t i = 0; i < timed.size(); ++i) {
        keys[i] = {timed[i].tick, timed[i].rank, timed[i].order, static_cast<std::uint32_t>(i)};
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.tick != b.tick) {
            return a.tick < b.tick;
        }
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        return a.order != b.order ? a.order < b.order : a.index < b.index;
    });
    SmfTrack track;
    track.events = std::move(head);
    track.events.reserve(track.events.size() + keys.size());
    for (const Key& k : keys) {
        // Each index occurs once among the keys, so no event is moved from twice.
        track.events.push_back(std::move(timed[k.index].event));
    }
    for (const SmfEvent& e : track.events) {
        // The track ends with its latest event, those of `head` included.
        track.end_tick = std::max(track.end_tick, e.tick);
    }
    return track;
}

// Walks a track's events with its bar: yields each event's tick.
struct TrackClock {
    const Clock& clock;
    std::uint16_t bar = 0;

    std::uint32_t bar_start() const {
        return clock.bar_start[bar];
    }
    std::uint32_t bar_end() const {
        // Speaks of the current bar, so it has to be asked after tick_of() for the same event. The
        // clock holds one start more than there are bars, which gives the last bar an end too.
        return clock.bar_start[bar + 1];
    }
    // The tick of an event; a BAR event starts its bar first.
    std::uint32_t tick_of(const DecodedEvent& d) {
        if (d.kind == EventKind::bar) {
            // The time of a BAR event is its bar number, not a position, so it is not added to the
            // tick below.
            bar = d.time;
        }
        return bar_start() + (d.time == tie_time || d.kind == EventKind::bar ? 0U : d.time);
    }
};

std::string sequence_name(const BseqParams& params, std::int16_t bseq) {
    // The name may fill its whole field without a NUL; find() then stops at the end of the field.
    std::string name(params.name, std::find(params.name, params.name + sizeof params.name, '\0'));
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name.empty() ? "BSEQ " + std::to_string(bseq) : name;
}

std::string slot_name(std::int16_t slot) {
    const std::string name = track_name(slot);
    // Slots 3 to 7 get their number after the name, the others only the name.
    return slot >= 3 && slot <= 7 ? name + " " + std::to_string(slot) : name;
}

// The notes of one note track, ties joined.
struct NotePlacer {
    std::vector<PlacedNote>& notes;
    // An index, not a pointer or iterator, because `notes` grows and may move its storage.
    std::size_t first; // this track's first note in `notes`
    // Per pitch, the last note that a TIE length held to the end of its bar.
    std::vector<std::int64_t> held = std::vector<std::int64_t>(128, -1);

    // Adds a note or, for a tie, lengthens the one it continues. Say a bar ends at tick 384: a TIE
    // length from 300 gives the note 300 to 384. In the next bar the same pitch with the tie time
    // and length 50 starts at 384, where that note ends, so the note becomes 300 to 434 and no
    // second one is added. The pitch indexes `held` and must be below 128.
    void place(const DecodedEvent& d, const TrackClock& at, std::uint32_t start, PlacedNote note) {
        // These two lengths are marks, not durations: the note lasts to the end of its bar. A
        // plain length of 0 is raised to 1.
        const bool tie_length = d.length == 254 || d.length == 510;
        std::uint32_t end =
            tie_length ? at.bar_end() : start + std::max<std::uint32_t>(d.length, 1);
        if (end <= start) {
            // Every note ends after it starts; otherwise its note-off, with the lower rank, would
            // be sorted ahead of its own note-on.
            end = start + 1; // a TIE length placed past the end of its bar
        }
        const std::int64_t open = held[d.note];
        std::int64_t index = open;
        // The ends are compared because entries of `held` are not cleared: an older note of this
        // pitch that stopped elsewhere does not match, and the event then starts a new note.
        if (d.time == tie_time && open >= 0 && notes[static_cast<std::size_t>(open)].end == start) {
            notes[static_cast<std::size_t>(open)].end = end; // the tie goes on
        } else {
            note.start = start;
            note.end = end;
            notes.push_back(note);
            index = static_cast<std::int64_t>(notes.size() - 1);
        }
        if (tie_length && end == at.bar_end()) {
            // Kept for a continued note as well, so one note can run through several bars.
            held[d.note] = index;
        }
    }
};

// Where an event of the conductor stands among others at its tick: by slot,
// then in file order.
std::uint64_t conductor_order(std::int16_t slot, std::uint32_t offset) {
    // The slot fills the upper 32 bits and the offset the lower: slot 2 at offset 16 gives
    // 0x200000010, after everything from slot 1 and before slot 3.
    return static_cast<std::uint64_t>(slot) << 32U | offset;
}

} // namespace

std::uint8_t channel_of_slot(std::int16_t slot) {
    // KBD TRACK 1; slots 3..7 2..6; EXTRA TRACK 1..8 7, 8, 9, 11..15 (10 is
    // left for drums); counted from 1 here, from 0 in the file.
    constexpr std::uint8_t channels[16] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    // A slot outside the table, negative ones included, gets the chords' channel.
    return slot >= 0 && slot < 16 ? channels[slot] : chords_channel;
}

// Makes the one clock that all tracks of the BSEQ share. It has to see every track before any
// event is placed, since a bar's meter may be named in any of them.
Clock make_clock(const BsqFile& file, std::int16_t bseq) {
    Clock clock{};
    bool named[bar_numbers] = {};
    for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
        for (const TrackEvent& e : file.tracks[bseq][track]) {
            const DecodedEvent d = decode_event(e.word, track);
            if (d.kind != EventKind::bar) {
                continue;
            }
            clock.last_bar = std::max(clock.last_bar, d.time);
            const Meter meter = meter_of_code(d.meter);
            // The first usable meter named for a bar wins, in order of track and then of event; a
            // code whose denominator comes out as 0 names nothing, though its bar still counts for
            // last_bar.
            if (!named[d.time] && meter.denominator != 0) {
                clock.meter[d.time] = meter;
                named[d.time] = true;
            }
        }
    }
    const Meter beat = meter_of_code(file.params[bseq].beat);
    // Bars before the first named one take the beat of the parameter block, or 4/4 if that code
    // gives no meter.
    Meter current = beat.denominator != 0 ? beat : Meter{4, 4};
    for (std::uint16_t bar = 0; bar < bar_numbers; ++bar) {
        // A bar without a meter of its own keeps the one before it.
        current = named[bar] ? clock.meter[bar] : current;
        clock.meter[bar] = current;
        // Multiplied before it is divided, as whole numbers: 6/8 gives 4 * 6 / 8 = 3 quarters,
        // where 6 / 8 alone would be 0.
        const std::uint32_t length =
            4U * ticks_per_quarter * current.numerator / current.denominator;
        clock.bar_start[bar + 1] = clock.bar_start[bar] + length;
    }
    return clock;
}

// Works in an order that matters: the clock, then all slots, then the conductor, which any slot
// may add to, and last the chords, which need those of all slots to know where each one ends.
Conversion convert_bseq(const BsqFile& file, std::int16_t bseq) {
    Conversion c;
    const Clock clock = make_clock(file, bseq);
    const BseqParams& params = file.params[bseq];

    // The conductor: name, meter and tempo at 0, then a time signature where
    // the meter changes, and the tempos, settings and chords of every track.
    std::vector<SmfEvent> head = {
        track_name(0, sequence_name(params, bseq)),
        time_signature(0, clock.meter[0].numerator, clock.meter[0].denominator),
        tempo(0, 60000000U / (params.tempo + 30U))};
    // Gathers from all slots and is sorted once, after the last of them.
    std::vector<Timed> conductor;
    // Bar 0 has its meter in the head. Bars after the last named one only repeat its meter, so the
    // loop can stop there.
    for (std::uint16_t bar = 1; bar <= clock.last_bar; ++bar) {
        const Meter m = clock.meter[bar];
        const Meter before = clock.meter[bar - 1];
        if (m.numerator != before.numerator || m.denominator != before.denominator) {
            // rank 0: before everything else at the start of the bar
            conductor.push_back({clock.bar_start[bar], 0, bar,
                                 time_signature(clock.bar_start[bar], m.numerator, m.denominator)});
        }
    }
    struct ChordAt {
        std::uint32_t tick;
        std::uint32_t bar_end;
        DecodedEvent chord;
        std::uint32_t offset;
    };
    std::vector<ChordAt> chords;
    std::vector<SmfTrack> note_tracks;

    for (std::int16_t slot = 0; slot < tracks_per_bseq; ++slot) {
        const std::vector<TrackEvent>& events = file.tracks[bseq][slot];
        const bool notes_here = is_note_track(slot);
        // A note track without events is still written, with its head alone, if track_is_empty()
        // returns 0 for it.
        if (events.empty() && !(notes_here && track_is_empty(file.directory, bseq, slot) == 0)) {
            continue;
        }
        const std::uint8_t channel = channel_of_slot(slot);
        // Each slot starts again at bar 0.
        TrackClock at{clock};
        std::vector<Timed> timed;
        std::vector<SmfEvent> track_head = {track_name(0, slot_name(slot))};
        if (slot == kbd_track) {
            // Bits 8 and 9 go out as controller 0, the bank select, and the low 7 bits as the
            // program: 0x0105 is bank 1, program 5. The bank comes first because it takes effect
            // with the next program change.
            const std::uint16_t program = word_le(params.kbd1.program);
            track_head.push_back(
                control_change(0, channel, 0, static_cast<std::uint8_t>((program >> 8U) & 3U)));
            track_head.push_back(
                program_change(0, channel, static_cast<std::uint8_t>(program & 0x7FU)));
        }
        NotePlacer placer{c.notes, c.notes.size()};
        for (const TrackEvent& e : events) {
            const DecodedEvent d = decode_event(e.word, slot);
            const std::uint32_t tick = at.tick_of(d);
            const std::uint64_t order = conductor_order(slot, e.offset);
            // The first switch takes what does not depend on the kind of slot, and its `continue`
            // goes on to the next event. What breaks out of it belongs to a channel and needs a
            // note track.
            switch (d.kind) {
            case EventKind::tempo:
                // MIDI counts a tempo in microseconds per quarter note: 120 bpm is 60000000 / 120
                // = 500000. The head's first tempo is made the same way from the stored value plus
                // 30.
                conductor.push_back(
                    {tick, 1, order, tempo(tick, 60000000U / static_cast<std::uint32_t>(d.bpm))});
                continue;
            case EventKind::bar:
            case EventKind::end_track: continue;
            case EventKind::setting:
                conductor.push_back(
                    {tick, 1, order, text_event(tick, listing_words(e.word, slot))});
                continue;
            case EventKind::chord:
                conductor.push_back({tick, 1, order, marker(tick, listing_words(e.word, slot))});
                // The end of the bar is kept now, because the clock will have moved on when the
                // chords are turned into notes.
                chords.push_back({tick, at.bar_end(), d, e.offset});
                continue;
            default: break;
            }
            if (!notes_here) {
                ++c.left_out;
                continue;
            }
            switch (d.kind) {
            case EventKind::note:
                // Velocity is at least 1, as a note-on with velocity 0 means note-off in MIDI. The
                // two zeros are start and end, which place() fills in for a new note.
                placer.place(d, at, tick,
                             {slot, channel, d.note,
                              static_cast<std::uint8_t>(std::max(1, int{d.velocity})), 0, 0,
                              e.offset});
                break;
            case EventKind::program:
                timed.push_back(
                    {tick, 1, e.offset,
                     control_change(tick, channel, 0,
                                    static_cast<std::uint8_t>((d.program >> 8U) & 3U))});
                timed.push_back(
                    {tick, 1, e.offset,
                     program_change(tick, channel, static_cast<std::uint8_t>(d.program & 0x7FU))});
                break;
            case EventKind::bend:
                // A bend of 0 becomes 8192, the centre of MIDI's 14-bit range, and -8192 becomes
                // 0.
                timed.push_back(
                    {tick, 1, e.offset,
                     pitch_bend(tick, channel, static_cast<std::uint16_t>(d.bend + 8192))});
                break;
            case EventKind::aftertouch:
                timed.push_back({tick, 1, e.offset,
                                 channel_pressure(tick, channel,
                                                  static_cast<std::uint8_t>(
                                                      std::clamp<int>(d.aftertouch, 0, 127)))});
                break;
            case EventKind::controller:
                // Controllers from 120 up are channel mode messages in MIDI, and a data byte ends
                // at 127; anything beyond is counted instead of written.
                if (d.controller <= 119 && d.value <= 127) {
                    timed.push_back(
                        {tick, 1, e.offset, control_change(tick, channel, d.controller, d.value)});
                } else {
                    ++c.left_out;
                }
                break;
            default: ++c.left_out; break; // unknown
            }
        }
        if (!notes_here) {
            continue;
        }
        // Only now are the ends of the notes final, since a later tie may still have lengthened
        // one. The range from `first` holds just this slot's notes.
        for (std::size_t i = placer.first; i < c.notes.size(); ++i) {
            const PlacedNote& n = c.notes[i];
            timed.push_back({n.start, 1, n.offset, note_on(n.start, channel, n.pitch, n.velocity)});
            timed.push_back({n.end, 0, n.offset, note_off(n.end, channel, n.pitch)});
        }
        note_tracks.push_back(sorted_track(std::move(timed), std::move(track_head)));
    }
    // The conductor comes first, where a MIDI file with several tracks keeps its tempos and
    // meters.
    c.tracks.push_back(sorted_track(std::move(conductor), std::move(head)));
    for (SmfTrack& t : note_tracks) {
        c.tracks.push_back(std::move(t));
    }

    // CHORDS: each chord from its tick to the next chord's, the last to the
    // end of its bar.
    std::stable_sort(chords.begin(), chords.end(),
                     [](const ChordAt& a, const ChordAt& b) { return a.tick < b.tick; });
    // Semitones above the root, by chord type. Shorter rows are filled up with zeros, so the
    // counts below must agree with the rows, or the root would be added again.
    static constexpr std::uint8_t intervals[21][5] = {{},
                                                      {0, 4, 7},
                                                      {0, 4, 7, 9},
                                                      {0, 4, 7, 11},
                                                      {0, 4, 6, 11},
                                                      {0, 5, 7},
                                                      {0, 2, 7},
                                                      {0, 5, 7, 11},
                                                      {0, 3, 7},
                                                      {0, 3, 7, 9},
                                                      {0, 3, 7, 10},
                                                      {0, 3, 6, 10},
                                                      {0, 3, 7, 11},
                                                      {0, 4, 7, 10},
                                                      {0, 4, 6, 10},
                                                      {0, 5, 7, 10},
                                                      {0, 3, 6, 9},
                                                      {0, 3, 6, 11},
                                                      {0, 4, 8},
                                                      {0, 4, 8, 10},
                                                      {0, 4, 8, 11}};
    static constexpr std::uint8_t interval_counts[21] = {0, 3, 4, 4, 4, 3, 3, 4, 3, 4, 4,
                                                         4, 4, 4, 4, 4, 4, 4, 3, 4, 4};
    static constexpr std::uint8_t tension_intervals[7] = {13, 14, 15, 17, 18, 20, 21};
    std::vector<Timed> chord_events;
    const std::size_t first_chord_note = c.notes.size();
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const ChordAt& ch = chords[i];
        // Any next chord ends this one, even one of a type that makes no notes. Of several chords
        // at one tick only the last can sound: for the others `end` equals their own tick.
        const std::uint32_t end = i + 1 < chords.size() ? chords[i + 1].tick : ch.bar_end;
        const std::uint8_t type = ch.chord.chord_type;
        if (end <= ch.tick || type == 0 || type > 20) {
            continue;
        }
        // The bass lies in 36 to 47, below the root in 48 to 59: bass 7 gives 43. With the largest
        // interval, 21, the highest pitch is 80, well within MIDI's 127.
        std::vector<std::uint8_t> pitches = {static_cast<std::uint8_t>(36 + ch.chord.bass % 12)};
        const auto root = static_cast<std::uint8_t>(48 + ch.chord.root % 12);
        for (std::uint8_t k = 0; k < interval_counts[type]; ++k) {
            pitches.push_back(static_cast<std::uint8_t>(root + intervals[type][k]));
        }
        for (unsigned bit = 0; bit < 7; ++bit) {
            // Each set bit adds one pitch: tensions 5 has bits 0 and 2, so root 48 gets 61 and 63
            // as well.
            if ((ch.chord.tensions >> bit & 1U) != 0) {
                pitches.push_back(static_cast<std::uint8_t>(root + tension_intervals[bit]));
            }
        }
        for (const std::uint8_t pitch : pitches) {
            // Chord notes follow those of all slots in `notes`, with a slot value of their own and
            // a fixed velocity of 64.
            c.notes.push_back({chords_slot, chords_channel, pitch, 64, ch.tick, end, ch.offset});
            chord_events.push_back(
                {ch.tick, 1, ch.offset, note_on(ch.tick, chords_channel, pitch, 64)});
            chord_events.push_back({end, 0, ch.offset, note_off(end, chords_channel, pitch)});
        }
    }
    // The track is left out when no chord gave a note.
    if (c.notes.size() > first_chord_note) {
        c.tracks.push_back(sorted_track(std::move(chord_events), {track_name(0, "CHORDS")}));
    }
    return c;
}

} // namespace bsq
