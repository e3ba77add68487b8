// Names of settings: switches, track status, pan, send levels, time
// signatures, the tracks, and the BSEQs' titles.
#include "names/names.h"

#include "model/event.h"
#include "model/records.h"
#include "names/compose.h"

namespace bsq {

namespace {

// Pan code 15 is the centre, with 15 steps on either side; 31 and 255 have
// names of their own.
constexpr std::uint16_t pan_centre = 15;
constexpr std::uint16_t pan_codes = 32;

// Codes 0 to 14 count down to the centre and 16 to 30 count up from it: 0 gives "L15", 14 "L01",
// 16 "R01", 30 "R15". Only 31 reaches the last branch.
constexpr std::array<Text8, pan_codes> make_pan_table() {
    // The append functions write no NUL, so the zeroed array supplies it: each name here has three
    // characters, and the five bytes after them stay 0. pan_name() relies on this when it hands
    // out the bytes as a C string.
    std::array<Text8, pan_codes> table{};
    for (int code = 0; code < pan_codes; ++code) {
        char* at = table[static_cast<std::size_t>(code)].data();
        if (code < pan_centre) {
            *at++ = 'L'; // "L%02d" with 15 - code
            append_two_digits(at, pan_centre - code);
        } else if (code == pan_centre) {
            append_text(at, "CNT");
        } else if (code <= 2 * pan_centre) {
            *at++ = 'R'; // "R%02d" with code - 15
            append_two_digits(at, code - pan_centre);
        } else {
            append_text(at, "PRG");
        }
    }
    return table;
}

constexpr auto pan_table = make_pan_table();

// Time signature codes, by the meter they name (model/event.h).
constexpr std::uint16_t beat_codes = 64;

constexpr std::array<Text8, beat_codes> make_beat_table() {
    std::array<Text8, beat_codes> table{};
    for (std::uint16_t code = 0; code < beat_codes; ++code) {
        char* at = table[code].data();
        const Meter meter = meter_of_code(code);
        // A denominator of 0 marks a code that names no meter; it gets the same text as codes
        // beyond the table.
        if (meter.denominator == 0) {
            append_text(at, "?/?");
        } else { // "%d/%d"
            at = append_decimal(at, meter.numerator);
            *at++ = '/';
            append_decimal(at, meter.denominator);
        }
    }
    return table;
}

// Stored with lengths because beat_name() returns a ShortText, whereas pan_name() needs only a
// pointer to characters.
constexpr NameTable<beat_codes> beat_table(make_beat_table());

constexpr ShortText on_text = text_of("ON ");
constexpr ShortText off_text = text_of("OFF");
constexpr ShortText no_beat_text = text_of("?/?");

} // namespace

ShortText on_off_name(std::uint16_t value) {
    return value == 0 ? off_text : on_text;
}

const char* track_status_name(std::uint16_t bits) {
    constexpr const char* status_texts[] = {"OFF", "INT", "EXT", "BOTH"};
    // Only the low byte counts, so 0x100 reads as 0 and gives "OFF", while 0x07 gives "MUTE"
    // although its route bits say 3.
    const auto status = static_cast<std::uint8_t>(bits);
    if (track_status_is_mute(status)) {
        return "MUTE"; // the mute bit overrides the route
    }
    return status_texts[status & track_status_route_bits];
}

const char* pan_name(std::uint16_t value) {
    if (value < pan_codes) {
        // The pointer leads into a constant table, so it stays valid for the whole run.
        return pan_table[value].data();
    }
    return value == 255 ? "OFF" : "???"; // 32..254 have no name
}

ShortText send_levels_text(std::uint16_t value) {
    // Each level 0..15 is the character 48 + level: 0..9, then ":" .. "?".
    ShortText text = text_of("C=?  D=?");
    // Indexes 2 and 7 are the two question marks of the template. Bits 8 to 15 are dropped, and
    // the length never changes: 0xA0 gives "C=:  D=0".
    text.chars[2] = static_cast<char>('0' + ((value >> 4U) & 15U));
    text.chars[7] = static_cast<char>('0' + (value & 15U));
    return text;
}

const char* track_name(std::int16_t track) {
    constexpr const char* track_names[] = {
        "KBD TRACK",     "CTRL TRACK",    "CHORD TRACK",   "??? TRACK",     "??? TRACK",
        "??? TRACK",     "??? TRACK",     "??? TRACK",     "EXTRA TRACK 1", "EXTRA TRACK 2",
        "EXTRA TRACK 3", "EXTRA TRACK 4", "EXTRA TRACK 5", "EXTRA TRACK 6", "EXTRA TRACK 7",
        "EXTRA TRACK 8", "TEMPO TRACK"};
    constexpr auto track_count =
        static_cast<std::int16_t>(sizeof track_names / sizeof *track_names);
    return track >= 0 && track < track_count ? track_names[track] : "??? TRACK";
}

ShortText slot_name(std::int16_t slot) {
    ShortText name;
    char* at = append_text(name.chars, track_name(slot));
    if (slot >= 3 && slot <= 7) {
        at = append_decimal(append_text(at, " "), slot);
    }
    return finish_text(name, at);
}

ShortText sequence_title(const char (&name)[10], std::int16_t bseq) {
    std::size_t length = 0;
    // The bound is tested first, since a name that uses all ten bytes has no NUL to stop at.
    while (length < sizeof name && name[length] != '\0') {
        ++length;
    }
    // Blanks inside the name stay. A name of blanks alone shrinks to length 0 and takes the
    // numbered title below.
    while (length > 0 && name[length - 1] == ' ') {
        --length;
    }
    ShortText title;
    if (length == 0) {
        char* at = append_text(title.chars, "BSEQ ");
        // The number appears exactly as passed, with nothing added: 0 gives "BSEQ 0".
        return finish_text(title, append_decimal(at, bseq));
    }
    for (std::size_t i = 0; i < length; ++i) {
        title.chars[i] = name[i];
    }
    title.length = static_cast<std::uint8_t>(length);
    return title;
}

ShortText beat_name(std::uint16_t code) {
    return code < beat_codes ? beat_table[code] : no_beat_text;
}

} // namespace bsq
