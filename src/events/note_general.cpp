// Notes, and the events that may stand on any track: bend, aftertouch,
// program change, controller, tempo, bar line and end of track.
#include "events/events.h"

#include "names/names.h"
#include "output/format.h"

namespace bsq {

Verdict describe_note_event(Output& out, const EventWord& e) {
    const DecodedEvent n = decode_note(e);
    // Times and lengths have 9 bits, so the position and the length come
    // from two tables and can be asked for together.
    put<"  %5s %-3s  V%03d  %s\n">(out, position_column(n.time), note_column(n.note),
                                   static_cast<std::int16_t>(n.velocity), duration_text(n.length));
    return Verdict::recognised;
}

Verdict describe_general_event(Output& out, const EventWord& e) {
    const DecodedEvent g = decode_general(e);
    switch (g.kind) {
    case EventKind::bend:
        put<"  %5s BEND %d\n">(out, position_column(g.time), g.bend);
        return Verdict::recognised;
    case EventKind::aftertouch:
        put<"  %5s AFTT %03d\n">(out, position_column(g.time), g.aftertouch);
        return Verdict::recognised;
    case EventKind::program:
        put<"  %5s PROGRAM %s\n">(out, position_column(g.time), program_name(g.program));
        return Verdict::recognised;
    case EventKind::tempo: put<"TEMPO %03d\n">(out, g.bpm); return Verdict::recognised;
    case EventKind::controller:
        put<"  %5s CTRL %03d %03d\n">(out, position_column(g.time),
                                      static_cast<std::int16_t>(g.controller),
                                      static_cast<std::int16_t>(g.value));
        return Verdict::recognised;
    case EventKind::bar: // the time field is the bar number, counted from 0
        put<"BAR %d %s\n">(out, static_cast<std::int16_t>(g.time + 1), beat_name(g.meter));
        return Verdict::recognised;
    case EventKind::end_track:
        put<"END TRACK %d\n">(out, g.end_value);
        return Verdict::end_of_track;
    default: return Verdict::not_recognised;
    }
}

} // namespace bsq
