/*
 * Fills in song images by hand, as values that build() can turn into file bytes. Two functions
 * make parameter blocks, writing their track records through one helper, and the image functions
 * place those blocks at chosen BSEQ indexes and add event lists track by track. ballad_params()
 * serves the demo and both saves of the pair, so a change to it shows in all three images. Nothing
 * is shared between calls: bytes not set stay zero and tracks not assigned stay empty.
 */
#include "demo_image.h"

namespace bsqb {

namespace {

// Record i belongs to the track at index extra_track_1 + i and gets channel i. The velocity and
// key ranges are opened fully here because a zeroed record would end both at 0; transpose, detune
// and protect keep their zeros.
void set_track_control(Params& p, int i, std::uint16_t program, std::uint8_t volume,
                       std::uint8_t pan, std::uint8_t send_levels, std::uint8_t status) {
    // For i = 7 the record starts at 46 + 15 * 7 = 151, so its last byte is 165, inside the
    // 195-byte block.
    const std::size_t r = field::track_control(i);
    p.word(r + field::tc_program, program)
        .byte(r + field::tc_volume, volume)
        .byte(r + field::tc_pan, pan)
        .byte(r + field::tc_send_levels, send_levels)
        .byte(r + field::tc_track_status, status)
        .byte(r + field::tc_bendrange, 2)
        .byte(r + field::tc_channel, static_cast<std::uint8_t>(i))
        .byte(r + field::tc_velocity_low, 1)
        .byte(r + field::tc_velocity_high, 127)
        .byte(r + field::tc_key_low, 0)
        .byte(r + field::tc_key_high, 127);
}

// Tempo bytes hold the BPM less 30, so 90 here means 120 BPM. The transpose byte 0xFE is -2 in
// two's complement.
Params ballad_params() {
    Params p;
    p.name("Ballad 1")
        .word(field::arrangement, 0x0005)
        .word(field::style, 0x0011)
        .word(field::variation, 1)
        .byte(field::tempo, 90)
        .byte(field::keyboard_assign, 2)
        .byte(field::chord_flags, 0x0D)
        .word(field::kbd1, 0x0041)
        .byte(field::kbd1 + 2, 0)
        .word(field::kbd2, 0x0100)
        .byte(field::kbd2 + 2, 0xFF)
        .byte(field::keyboard_track_on, 1)
        .byte(field::control_track_on, 1)
        .byte(field::chord_track_on, 0)
        .byte(field::auto_tempo, 60)
        .byte(field::beat, 19)
        .byte(field::splitpoint, 36)
        .byte(field::transpose, 0xFE)
        .byte(field::dynamic_velocity, 1)
        .byte(field::next_bsq, 1)
        .byte(field::auto_start, 0);
    // A program word counts 0x40 to a bank, 8 to a group: 0x0109 is 0x100 + 1 * 8 + 1, hence C22.
    set_track_control(p, 0, 0x0200, 100, 15, 0x35, 1); // drums: Dr1, centre
    set_track_control(p, 1, 0x0008, 90, 0, 0x20, 2);   // A21, hard left
    set_track_control(p, 2, 0x0047, 110, 30, 0x00, 3); // B18, hard right
    set_track_control(p, 3, 0x0109, 80, 7, 0xA0, 4);   // C22, muted
    set_track_control(p, 4, 0x0152, 127, 31, 0xFF, 0); // D33, program pan, off
    set_track_control(p, 5, 0x0000, 64, 255, 0x0F, 1);
    set_track_control(p, 6, 0x003F, 0, 20, 0x90, 5);
    set_track_control(p, 7, 0x0240, 255, 100, 0x77, 2); // no bank name, pan without name
    // This must follow the helper's call for record 7, which would otherwise put the key range
    // back to 0 to 127. The low key 72 stands above the high key 48 on purpose of the example's
    // values, an inverted range.
    const std::size_t r = field::track_control(7);
    p.byte(r + field::tc_transpose, 0xF4)
        .byte(r + field::tc_detune, 0xFE)
        .byte(r + field::tc_protect, 1)
        .byte(r + field::tc_key_low, 72)
        .byte(r + field::tc_key_high, 48);
    return p;
}

// Only records 0 and 1 are set; the other six stay all zero, which means volume 0 and status off.
Params swing_params() {
    Params p;
    p.name("SwingTen10") // ten characters, no terminator
        .word(field::arrangement, 0x003F)
        .word(field::style, 0x0207)
        .word(field::variation, 3)
        .byte(field::tempo, 110)
        .byte(field::keyboard_assign, 3)
        .byte(field::chord_flags, 0x1F)
        .word(field::kbd1, 0x0152)
        .byte(field::kbd1 + 2, 1)
        .word(field::kbd2, 0x0000)
        .byte(field::kbd2 + 2, 0x80)
        .byte(field::keyboard_track_on, 2)
        .byte(field::control_track_on, 0)
        .byte(field::chord_track_on, 1)
        .byte(field::auto_tempo, 255)
        .byte(field::beat, 37)
        .byte(field::splitpoint, 0)
        .byte(field::transpose, 5)
        .byte(field::dynamic_velocity, 2)
        .byte(field::next_bsq, 200)
        .byte(field::auto_start, 3);
    set_track_control(p, 0, 0x0207, 120, 14, 0x44, 1);
    set_track_control(p, 1, 0x0080, 70, 16, 0x12, 6);
    return p;
}

} // namespace

Image demo_image() {
    Image image;
    image.params[0] = ballad_params();
    image.params[1] = swing_params();
    image.params[5].name("Tempo Only").byte(field::tempo, 70).byte(field::beat, 48);
    image.params[9].name("Empty");

    auto& ballad = image.tracks[0];
    ballad[kbd_track] = {
        note(0, 60, 72, 48),    // C4
        note(48, 64, 64, 48),   // E4
        note(96, 67, 126, 96),  // G4, loudest
        note(352, 62, 16, 510), // D4, tied
        bend(0, 0),
        bend(24, -8192),
        bend(48, 8191),
        aftertouch(96, 64),
        program_change(120, 0x0041),
        controller(0, 7, 100),
        controller(12, 10, 64),
        raw(0x00, 0x50, 0x00, 0x00), // a general event of no known kind
        end_track(),
    };
    // Kinds 0 to 18 each occur once, then 19 as an unknown one. Program values are split into low
    // and high byte: 0x05 with high 1 is 0x0105, C16.
    ballad[ctrl_track] = {
        control(0, 0, 0),    // arrangement 11
        control(1, 0, 0),    // style P11
        control(2, 0, 4),    // Intro1
        control(3, 0, 2),    // SPLIT
        control(4, 0, 3),    // FULL
        control(5, 0, 1),    // hold on
        control(6, 0, 0),    // bass inversion off
        control(7, 0, 0xFE), // transpose -2
        control(8, 96, 1),   // mutes
        control(9, 96, 0),
        control(10, 96, 2),
        control(11, 96, 0),
        control(12, 96, 0xFF),
        control(13, 96, 0),
        control(14, 192, 200),     // drum map 200
        control(15, 192, 0x05, 1), // KBD1 C16
        control(16, 192, 0x00, 2), // KBD2 Dr1
        control(17, 288, 0xFF),    // KBD1 octave -1
        control(18, 288, 1),
        control(19, 384, 0),  // no known kind
        note(0, 48, 100, 24), // class 3: a note, even here
        end_track(),
    };
    // Roots and basses count semitones from C, so 9 is A. Tension bits add up: 0x0A is 0x02 (9)
    // plus 0x08 (11).
    ballad[chord_track] = {
        chord(0, 1, 0, 7, 0x00),     // C Maj  /G
        chord(48, 13, 9, 3, 0x02),   // A 7 9  /D#
        chord(240, 10, 6, 6, 0x0A),  // F# m7 9 11  /F#
        chord(352, 31, 3, 15, 0xFF), // every tension, unknown type
        chord(510, 1, 0, 0, 0x80),   // TIE
        note(96, 72, 40, 48),        // class 2: a note, even here
        end_track(),
    };
    ballad[extra_track_1] = {
        bar(0, 19), note(0, 36, 100, 90),  note(96, 36, 90, 90),
        bar(1, 19), note(0, 43, 100, 180), end_track(),
    };
    ballad[tempo_track] = {tempo(120), tempo(118), tempo(30), end_track()};

    auto& swing = image.tracks[1];
    swing[kbd_track] = {
        note(0, 0, 0, 0),         // C-1, silent
        note(1, 1, 30, 254),      // C#-1 pushes the velocity right; TIE
        note(510, 127, 126, 511), // G9 at TIE
        end_track(0xFFFF),        // END TRACK -1
    };
    // Index 8 + 7 = 15 is the last track before the tempo track. Its first bar is numbered 3, not
    // 0.
    swing[extra_track_1 + 7] = {bar(3, 37), note(0, 55, 80, 40), end_track()};

    image.tracks[5][tempo_track] = {tempo(100), end_track()};
    return image;
}

Image set1_image() {
    Image image;
    image.params[0] = ballad_params();
    image.tracks[0][kbd_track] = {note(0, 60, 72, 48), note(48, 64, 64, 48), note(96, 67, 126, 96),
                                  end_track()};
    return image;
}

// Starts from set1_image(), so the two saves differ only in the tempo byte and one event.
Image set1_tempo_image() {
    Image image = set1_image();
    image.params[0].byte(field::tempo, 66);
    auto& kbd = image.tracks[0][kbd_track];
    // Position 2 lies between the notes at 48 and 96, which keeps the times ascending with 72; it
    // has to move if earlier notes are added. The track grows from 16 to 20 bytes, and so from one
    // paragraph to two.
    kbd.insert(kbd.begin() + 2, note(72, 62, 80, 24));
    return image;
}

} // namespace bsqb
