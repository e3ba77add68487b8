// Events of the control track: timed changes of the BSEQ's settings.
#include "events/events.h"

#include "names/names.h"
#include "output/format.h"

namespace bsq {

// Decodes the event once, prints its position without a newline, then completes the line with the
// label and value of one setting. For a kind that is not a setting the line stays open after the
// position, and write_event_text finishes it with the raw bytes.
Verdict describe_control_event(Output& out, const EventWord& e) {
    const DecodedEvent c = decode_control(e);
    // The position comes first, before the kind is known.
    put<"  %5s ">(out, position_column(c.time));
    if (c.kind != EventKind::setting) {
        return Verdict::not_recognised; // kinds 19..31
    }
    const std::uint8_t value = c.value;
    // Transpose and the two octaves can go below zero: byte 0xFF prints as -1 there, while
    // Drum.map widens the same byte unsigned and prints 255.
    const std::int16_t signed_value = signed_byte(value);
    // Switches test the whole byte: 0 is off, anything else on.
    switch (c.setting) {
    case 0: put<"ARRANGEMENT: %s\n">(out, arrangement_name(value)); break;
    case 1: put<"STYLE: %s\n">(out, style_name(value)); break;
    case 2: put<"STY.element: %s\n">(out, style_element_name(value)); break;
    case 3: put<"KBD assign: %s\n">(out, keyboard_assign_name(value)); break;
    case 4: put<"Chord Scan: %s\n">(out, chord_scan_name(value)); break;
    case 5: put<"Chord Hold: %s\n">(out, on_off_name(value)); break;
    case 6: put<"Bass Inversion: %s\n">(out, on_off_name(value)); break;
    case 7: put<"Transpose: %d\n">(out, signed_value); break;
    case 8: put<"Mute drum: %s\n">(out, on_off_name(value)); break;
    case 9: put<"Mute perc: %s\n">(out, on_off_name(value)); break;
    case 10: put<"Mute bass: %s\n">(out, on_off_name(value)); break;
    case 11: put<"Mute acc1: %s\n">(out, on_off_name(value)); break;
    case 12: put<"Mute acc2: %s\n">(out, on_off_name(value)); break;
    case 13: put<"Mute acc3: %s\n">(out, on_off_name(value)); break;
    case 14: put<"Drum.map: %d\n">(out, static_cast<std::int16_t>(value)); break;
    // A program is a 16-bit word, so it comes from its own decoded field and not from the one-byte
    // value.
    case 15: put<"KBD1.prog: %s\n">(out, program_name(c.program)); break;
    case 16: put<"KBD2.prog: %s\n">(out, program_name(c.program)); break;
    case 17: put<"KBD1.octave: %d\n">(out, signed_value); break;
    // Whatever has no case above lands here, so a new setting needs its own case or it is listed
    // as KBD2.octave.
    default: put<"KBD2.octave: %d\n">(out, signed_value); break; // 18
    }
    return Verdict::recognised;
}

} // namespace bsq
