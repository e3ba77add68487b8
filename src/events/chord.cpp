// Events of the chord track: one chord each.
#include "events/events.h"

#include "names/names.h"
#include "output/format.h"

namespace bsq {

Verdict describe_chord_event(Output& out, const EventWord& e) {
    const DecodedEvent c = decode_chord(e);
    const ChordText name = chord_name(c.chord_type, c.tensions, c.bass, c.root);
    put<"  %5s %s\n">(out, position_column(c.time), name);
    return Verdict::recognised;
}

} // namespace bsq
