// The value formatters: small pure functions that turn raw numbers of a BSQ
// file into the names the listing shows.
//
// Every formatter returns NUL-terminated text that the caller only reads:
// either a constant, valid for the whole run, or a Text (output/text.h) that
// holds its characters and their length itself. No formatter keeps state
// between calls, so two results of one formatter can stand side by side in
// one line, and threads format at once (the one exception, for values that
// no event holds, is told at position_text).
#pragma once

#include "output/text.h"

#include <cstdint>

namespace bsq {

// ---- pitch and time --------------------------------------------------------

// Pitch class in German naming (11 is "H"), sharps only; "?" for a negative
// remainder. Names value modulo 12.
const char* pitch_class_name(std::int16_t value);

// Pitch class followed by the octave value / 12 + octave_offset, e.g. note
// 60 with offset -1 is "C4".
ShortText note_name(std::int16_t value, std::int16_t octave_offset);

// "beat.tick" at 96 ticks to the beat, the beat counted from 1 when from_one
// is set and from 0 otherwise; "TIE" for 510, and for 254 when counted from 0.
ShortText beat_tick_text(std::uint16_t value, bool from_one);

// An event's time field as beat and tick: beat_tick_text(time, true). For
// the 9-bit values of every time field a constant, made at compile time;
// for larger ones, text in a buffer of the calling thread, valid until its
// next call of position_text or duration_text.
const ShortText& position_text(std::uint16_t time);

// A note's length as beats and ticks: beat_tick_text(length, false), as
// position_text gives it.
const ShortText& duration_text(std::uint16_t length);

// The columns of the event lines, made at compile time: an event's 9-bit
// time field as position_text names it, right-aligned in five columns
// ("%5s"); a note number 0..255 as note_name(note, -1) names it, left-aligned
// in three ("%-3s").
const PaddedText<16>& position_column(std::uint16_t time);
const PaddedText<16>& note_column(std::uint8_t note);

// ---- sounds, styles and arrangements ---------------------------------------

// Program (or arrangement/style word of a parameter block) as A11..D88,
// Dr1..Dr8, or "??" and a digit for the bank bits that name nothing.
ShortText program_name(std::uint16_t number);

// P11..P68, U1..U4, C1..C4, otherwise "style??".
ShortText style_name(std::uint8_t number);

// Two characters: code 49 + number / 8, then "1" + number % 8 (11..88 for
// 0..63, characters past "8" above).
ShortText arrangement_name(std::uint8_t number);

const char* style_element_name(std::uint16_t number); // "Var1".."Fill2"
const char* keyboard_assign_name(std::uint16_t mode); // "SINGLE".."M. DRUMS"
const char* chord_scan_name(std::uint16_t mode);      // "OFF".."FULL"

// ---- settings --------------------------------------------------------------

ShortText on_off_name(std::uint16_t value);        // "OFF" for 0, else "ON "
const char* track_status_name(std::uint16_t bits); // "MUTE", "OFF", "INT", "EXT", "BOTH"
const char* pan_name(std::uint16_t value);         // L15..L01, CNT, R01..R15, PRG, OFF
ShortText send_levels_text(std::uint16_t value);   // "C=3  D=5" for 0x35
ShortText beat_name(std::uint16_t code);           // 1/4..9/4, 1/8..16/8, 1/16..16/16

// ---- tracks ----------------------------------------------------------------

// "KBD TRACK", "CTRL TRACK", "CHORD TRACK", "EXTRA TRACK 1".."8", "TEMPO
// TRACK" for track indexes 0, 1, 2, 8..15 and 16; "??? TRACK" otherwise.
const char* track_name(std::int16_t track);

// A track's name with the slot number added to the unnamed slots 3 to 7
// ("??? TRACK 3"), so that each slot of a BSEQ has a name of its own: the
// name of bsq2mid's track chunks and of bsqdiff's hunks.
ShortText slot_name(std::int16_t slot);

// ---- BSEQs -----------------------------------------------------------------

// A BSEQ's title, as bsq2mid names its sequence: the bytes of its name before
// the first NUL, less trailing blanks; "BSEQ N" when nothing is left.
ShortText sequence_title(const char (&name)[10], std::int16_t bseq);

// ---- chords ----------------------------------------------------------------

// The tensions' texts, all seven: 22 characters.
using TensionText = Text<24>;
// The longest chord name: a two-character root and bass, "Chord???" and all
// seven tensions: 2 + 1 + 8 + 1 + 22 + 1 + 1 + 2 = 38 characters.
using ChordText = Text<40>;

const char* chord_type_name(std::uint16_t type); // "-", "Maj", ... or "Chord???"
TensionText tension_text(std::uint8_t flags);    // "b9 9 " ... one text per set bit 0..6

// Root, type, tensions, a blank, "/" and the bass, e.g. "C Maj  /G".
ChordText chord_name(std::uint8_t type, std::uint8_t tension_flags, std::uint8_t bass,
                     std::uint8_t root);

} // namespace bsq
