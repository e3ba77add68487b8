/*
 * Prints a parameter block as fixed lines of text, fetching each value by its field index through
 * shown_text or shown_number and putting it into a format given at compile time. list_bseq_params
 * sets the order: it writes the block's own fields and calls list_kbd_part and list_track_control
 * where the lines of those records belong. Nothing is kept between calls and the records are only
 * read, so the order of the calls is the order of the lines.
 */
#include "params/params.h"

#include "fields/fields.h"
#include "output/format.h"

namespace bsq {

// Each line's values come from the fields' tables (fields/fields.h): a "%s"
// is a field's shown text, a "%d" its shown number.
void list_bseq_params(Output& out, const BseqParams& params) {
    namespace f = params_field;
    const auto text = [&params](f::Index field) { return shown_text(params, field); };
    const auto number = [&params](f::Index field) { return shown_number(params, field); };

    // No newline here: the Style line completes this one, so the two calls print one line.
    put<"Arrangement %s  ">(out, text(f::arrangement));
    put<"Style %s Variation %d\n">(out, text(f::style), number(f::variation));
    put<"Tempo %d  Keyboardassign %s\n">(out, number(f::tempo), text(f::keyboard_assign));
    put<"Chord scan low: %s  Chord scan high: %s Bass Inversion: %s\n">(
        out, text(f::chord_scan_low), text(f::chord_scan_high), text(f::bass_inversion));
    put<"Chord hold: %s  Chord latch: %s\n">(out, text(f::chord_hold), text(f::chord_latch));
    list_kbd_part(out, 0, params.kbd1);
    list_kbd_part(out, 1, params.kbd2);
    put<"TRACK STATUS  Keyboard:%s  Control:%s Chord:%s\n">(
        out, text(f::keyboard_track_on), text(f::control_track_on), text(f::chord_track_on));
    put<"AutoTempo:%d  Beat:%s Splitpoint:%s\n">(out, number(f::auto_tempo), text(f::beat),
                                                 text(f::splitpoint));
    put<"Transpose:%d DynamicVelocity:%s\n">(out, number(f::transpose), text(f::dynamic_velocity));
    put<"Next BSQ: %d  AutoStart:%s\n">(out, number(f::next_bsq), text(f::auto_start));
    // Four lines a record: 8 records give 32, which with the 10 lines before and the one after
    // make the 43 that params.h promises.
    for (std::int16_t i = 0; i < track_control_count; ++i) {
        list_track_control(out, i, params.track_control[i]);
    }
    put<"EFFECT PARAMETERS (not visible)\n">(out);
}

void list_kbd_part(Output& out, std::int16_t index, const KbdPart& part) {
    namespace f = kbd_part_field;
    // The heading comes from `index`, not from the record, so the caller must pair 0 with kbd1 and
    // 1 with kbd2.
    put<"%s   Program: %s  Octave: %d\n">(
        out, kbd_part_heading(index), shown_text(part, f::program), shown_number(part, f::octave));
}

void list_track_control(Output& out, std::int16_t index, const TrackControl& record) {
    namespace f = track_control_field;
    const auto text = [&record](f::Index field) { return shown_text(record, field); };
    const auto number = [&record](f::Index field) { return shown_number(record, field); };

    put<"%s\n">(out, track_control_heading(index));
    put<"Program:%s  Volume:%d Pan:%s CD SendLevel:%s Track Status:%s\n">(
        out, text(f::program), number(f::volume), text(f::pan), text(f::send_levels),
        text(f::track_status));
    put<"Bendrange:%d Transpose:%d Detune:%d Protect:%s\n">(
        out, number(f::bendrange), number(f::transpose), number(f::detune), text(f::protect));
    put<"Channel:%d Velocity:%d-%d Keys:%s-%s\n">(out, number(f::channel), number(f::velocity_low),
                                                  number(f::velocity_high), text(f::key_low),
                                                  text(f::key_high));
}

} // namespace bsq
