// Names of settings: switches, track status, pan, send levels and time
// signatures.
#include "names/names.h"

#include <cstdio>

namespace bsq {

namespace {

char pan_buffer[3 + 1];
// The fixed characters stay; each call replaces the two level characters.
char send_levels_buffer[] = "C=?  D=?";
// Longest time signature: "16/16".
char beat_buffer[5 + 1];

// Pan code 15 is the centre; 15 steps on either side.
constexpr std::uint16_t pan_centre = 15;

} // namespace

const char* on_off_name(std::uint16_t value) {
    return value == 0 ? "OFF" : "ON ";
}

const char* track_status_name(std::uint16_t bits) {
    constexpr const char* status_texts[] = {"OFF", "INT", "EXT", "BOTH"};
    if ((bits & 0x04U) != 0) {
        return "MUTE"; // bit 2 overrides bits 0 and 1
    }
    return status_texts[bits & 0x03U];
}

const char* pan_name(std::uint16_t value) {
    if (value < pan_centre) {
        std::snprintf(pan_buffer, sizeof pan_buffer, "L%02d", pan_centre - value);
    } else if (value == pan_centre) {
        return "CNT";
    } else if (value <= 2 * pan_centre) {
        std::snprintf(pan_buffer, sizeof pan_buffer, "R%02d", value - pan_centre);
    } else if (value == 31) {
        return "PRG";
    } else if (value == 255) {
        return "OFF";
    } else {
        return "???"; // 32..254 have no name
    }
    return pan_buffer;
}

const char* send_levels_text(std::uint16_t value) {
    // Each level 0..15 is the character 48 + level: 0..9, then ":" .. "?".
    send_levels_buffer[2] = static_cast<char>('0' + ((value >> 4U) & 15U));
    send_levels_buffer[7] = static_cast<char>('0' + (value & 15U));
    return send_levels_buffer;
}

const char* beat_name(std::uint16_t code) {
    // High nibble: 1 quarter, 2 eighth, 3 sixteenth notes; low nibble:
    // the numerator minus 1. Quarter notes are named up to 9/4 only.
    if (code >= 16 && code <= 24) {
        std::snprintf(beat_buffer, sizeof beat_buffer, "%d/4", code - 15);
    } else if (code >= 32 && code <= 47) {
        std::snprintf(beat_buffer, sizeof beat_buffer, "%d/8", code - 31);
    } else if (code >= 48 && code <= 63) {
        std::snprintf(beat_buffer, sizeof beat_buffer, "%d/16", code - 47);
    } else {
        return "?/?";
    }
    return beat_buffer;
}

} // namespace bsq
