// The page's entry into the core (bsqview.html calls these from JavaScript):
// a file's bytes in, and texts and files out, each in memory that stays
// valid until the next call of the same function or the next
// bsqview_open().
#pragma once

#include <cstddef>
#include <cstdint>

// The columns of bsqview_roll_notes(), a number of a note each.
constexpr std::size_t bsqview_roll_note_fields = 7;

extern "C" {

// Opens `size` bytes as the file `name`: lists them, and reads them whole
// for the roll. Returns what bsqlist would exit with: 0 after a listing, 1
// when the bytes are not a BSQ file (the message is on standard error).
int bsqview_open(const unsigned char* bytes, std::size_t size, const char* name);

// The listing, as bsqlist writes it: bsqview_listing_size() bytes, not
// NUL-terminated (a name may hold NUL bytes).
const char* bsqview_listing();
std::size_t bsqview_listing_size();

// The ten BSEQs as JSON: [{"number": N, "name": NAME, "used": BOOL}, ...].
const char* bsqview_bseqs();

// BSEQ n as bsq2mid places it, as JSON, or "null" when it is not used:
//   {"end": TICK, "bars": [the start tick of each bar up to the end],
//    "tracks": [{"slot", "name", "channel"}],
//    "notes": [[slot, channel, pitch, velocity, start, end, offset], ...],
//    "marks": [{"kind", "tick", "value", "text", "offset"}, ...]}
// Channels count from 1, as a sequencer shows them.
const char* bsqview_bseq(int n);

// BSEQ n for the roll: bsqview_bseq()'s form less its "notes", which come
// as numbers instead: at bsqview_roll_notes(), bsqview_roll_note_fields
// columns of bsqview_roll_note_count() 32-bit numbers, the notes' slots,
// then their channels, pitches, velocities, starts, ends and offsets, each
// in the order of "notes". The page takes each column where it is in the
// module's memory, with no text to parse.
const char* bsqview_roll(int n);
const std::uint32_t* bsqview_roll_notes();
std::size_t bsqview_roll_note_count();

// The page's facts from the core: the ticks to a quarter of every BSEQ's
// clock (the MIDI files' division), and the slot of the CHORDS track among
// a roll's "slot" numbers.
int bsqview_division();
int bsqview_chords_slot();

// The tracks whose events the listing lists, in its order, as JSON:
//   [{"bseq": N, "track": T, "name": NAME, "offset": O, "begin": B, "end": E}, ...]
// B and E are the listing's byte counts before the track's first event line
// and after its last; E is null when a read error stopped the listing there.
// The event lines are one an event, of the events 4 bytes apart from the
// file offset O on.
const char* bsqview_listed_tracks();

// BSEQ n's Standard MIDI File, the bytes that bsq2mid -b N -o - writes
// (with -m MAP once bsqview_map() has read a map): bsqview_midi_size()
// bytes; none when BSEQ n is not used.
const unsigned char* bsqview_midi(int n);
std::size_t bsqview_midi_size();

// BSEQ n's tracks as bsq2mid writes them, one a chunk of notes, CHORDS last
// when it has one, as JSON, or "null" when BSEQ n is not used:
//   [{"slot", "name", "channel", "program", "gm", "volume", "volume_value",
//     "pan", "pan_value", "status", "muted", "notes"}, ...]
// "channel" (from 1) is that of the track's first events: 10 when it starts
// with a drum kit. "program" is the listing's name of the program the track
// starts with (KBD1's for KBD TRACK, its record's for EXTRA TRACK k), and
// "gm" what MIDI plays it as: {"mapped", "drums", "program" (1..128),
// "bank_msb", "bank_lsb" (-1 for none)}, "mapped" when the map names it;
// both null for a track that starts with none (slots 3 to 7, CHORDS).
// From the record of EXTRA TRACK k: "volume" its byte and "volume_value"
// what controller 7 gets of it (null for none), "pan" and "status" the
// listing's words and "pan_value" what controller 10 gets (null for none),
// "muted" when its status is MUTE or OFF; null and false for a track
// without a record. "notes": how many notes bsq2mid places in its chunk.
const char* bsqview_mixer(int n);

// Reads `size` bytes of text as the program map `name`, as bsq2mid -m NAME
// reads it; from then on bsqview_bseq(), bsqview_roll(), bsqview_midi()
// and bsqview_mixer() play the programs as it gives them, for this file
// and the next. An empty text maps nothing: the default rule. Returns 0 when
// it was read; 1 when a line could not be (each on standard error, as
// "NAME:LINE: REASON"), and then the map in use stays.
int bsqview_map(const char* text, std::size_t size, const char* name);

// The files bsq2mid writes for the opened file, as JSON, in BSEQ order:
//   [{"bseq": N, "name": "STEM-N.mid"}, ...]
const char* bsqview_midi_files();

// STEM: the file's name less its folders and its last extension, as bsq2mid
// names its files.
const char* bsqview_stem();

// The document that bsq2json writes for the opened file:
// bsqview_json_size() bytes, not NUL-terminated. Its messages, the
// listing's, go to standard error again.
const char* bsqview_json();
std::size_t bsqview_json_size();

// Reads `size` bytes of text as the names file `name`, as the tools' --names
// NAME reads it; from then on bsqview_owner() names the pieces it names, for
// this file and the next. An empty text names nothing. Returns 0 when it was
// read; 1 when a line could not be (each on standard error, as
// "NAME:LINE: REASON"), and then the names in use stay.
int bsqview_names(const char* text, std::size_t size, const char* name);

// What owns the byte at file offset `offset` of the opened file, as JSON,
// or "null" past its end. A byte of the header or of a parameter block:
//   {"region": "header"|"params", "bseq" (of a block), "record", "index"
//    (a keyboard part's key, or "track_control" and its record 0..7),
//    "field", "offset", "size", "mask", "value", "text", "label" (what the
//    listing prints before its value, where it prints it), "named_piece" (the
//    names file's piece of the byte's other bits, if any), "unread_mask"
//    (the bits of the byte that neither reads, when there are any)}
// with the document's names, the offset the field's first byte's in the
// file; a named piece the same with "named": true, its "text" its value's
// name when the names file gives one; a byte no field reads
//   {"region", "bseq", "not_interpreted": true, "offset", "size": 1, "value"};
// a directory word {"region": "directory", "bseq", "track", "offset",
// "size": 2, "value"} ("bseq" and "track" left out for the last word, which
// no track has); an event of a listed track {"region": "event", "bseq",
// "track", "event" (its number in the track, from 0), "kind", "offset",
// "size": 4}; any other byte of the event area {"region": "after", "bseq",
// "track" (of the track whose events end last before it, if any), "offset"}.
const char* bsqview_owner(std::uint32_t offset);

// What owns each of the `count` bytes from file offset `from` on, a code a
// byte, for the page to tint them: 0 past the end, 1 the header's magic, 2 a
// parameter block's field, 3 a byte no field reads, 4 a named piece, 5 the
// directory, 6 a byte after a track's events, 7 + k an event of kind k
// (note, bend, aftertouch, program, controller, tempo, bar, END TRACK, a
// setting, a chord, unknown).
const std::uint8_t* bsqview_owner_classes(std::uint32_t from, std::uint32_t count);
}
