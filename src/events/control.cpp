// Events of the control track: timed changes of the BSEQ's settings.
#include "events/events.h"

#include "driver/stream.h"
#include "names/names.h"

namespace bsq {

namespace {

// How the setting byte b2 of a control event is shown.
enum class Shown : std::uint8_t {
    arrangement,
    style,
    style_element,
    keyboard_assign,
    chord_scan,
    on_off,  // the whole byte: 0 off, anything else on
    signed_, // b2 as a signed byte
    unsigned_,
    program, // b2 low, b3 high byte of a program word
};

struct ControlKind {
    const char* format;
    Shown shown;
};

// Indexed by kind, (b1 >> 1) & 0x1F; kinds 19..31 are not known.
constexpr ControlKind control_kinds[] = {
    {"ARRANGEMENT: %s\n", Shown::arrangement},    // 0
    {"STYLE: %s\n", Shown::style},                // 1
    {"STY.element: %s\n", Shown::style_element},  // 2
    {"KBD assign: %s\n", Shown::keyboard_assign}, // 3
    {"Chord Scan: %s\n", Shown::chord_scan},      // 4
    {"Chord Hold: %s\n", Shown::on_off},          // 5
    {"Bass Inversion: %s\n", Shown::on_off},      // 6
    {"Transpose: %d\n", Shown::signed_},          // 7
    {"Mute drum: %s\n", Shown::on_off},           // 8
    {"Mute perc: %s\n", Shown::on_off},           // 9
    {"Mute bass: %s\n", Shown::on_off},           // 10
    {"Mute acc1: %s\n", Shown::on_off},           // 11
    {"Mute acc2: %s\n", Shown::on_off},           // 12
    {"Mute acc3: %s\n", Shown::on_off},           // 13
    {"Drum.map: %d\n", Shown::unsigned_},         // 14
    {"KBD1.prog: %s\n", Shown::program},          // 15
    {"KBD2.prog: %s\n", Shown::program},          // 16
    {"KBD1.octave: %d\n", Shown::signed_},        // 17
    {"KBD2.octave: %d\n", Shown::signed_},        // 18
};
constexpr unsigned known_kinds = sizeof control_kinds / sizeof control_kinds[0];

} // namespace

Verdict describe_control_event(const EventWord& e) {
    // The position comes first, before the kind is known.
    put("  %5s ", position_text(event_time(e)));
    const unsigned kind = (e.b1 >> 1U) & 0x1FU;
    if (kind >= known_kinds) {
        return not_recognised;
    }
    const ControlKind& k = control_kinds[kind];
    const std::uint8_t value = e.b2;
    switch (k.shown) {
    case Shown::arrangement: put(k.format, arrangement_name(value)); break;
    case Shown::style: put(k.format, style_name(value)); break;
    case Shown::style_element: put(k.format, style_element_name(value)); break;
    case Shown::keyboard_assign: put(k.format, keyboard_assign_name(value)); break;
    case Shown::chord_scan: put(k.format, chord_scan_name(value)); break;
    case Shown::on_off: put(k.format, on_off_name(value)); break;
    case Shown::signed_:
        put(k.format, static_cast<std::int16_t>(static_cast<std::int8_t>(value)));
        break;
    case Shown::unsigned_: put(k.format, static_cast<std::int16_t>(value)); break;
    case Shown::program:
        put(k.format, program_name(static_cast<std::uint16_t>(value | e.b3 << 8U)));
        break;
    }
    return recognised;
}

} // namespace bsq
