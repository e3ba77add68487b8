// Names of chords: root, chord type, tensions and bass.
#include "names/names.h"

#include "names/compose.h"

namespace bsq {

namespace {

constexpr const char* chord_type_texts[] = {
    "-",    "Maj", "6", "M7",  "M7b5",  "sus4", "sus2",  "M7sus4", "m",    "m6",   "m7",
    "m7b5", "mM7", "7", "7b5", "7sus4", "dim",  "dimM7", "aug",    "aug7", "augM7"};

// One text per bit 0..6 of the tension byte, each ending in a blank.
constexpr const char* tension_texts[7] = {"b9 ", "9 ", "#9 ", "11 ", "#11 ", "b13 ", "13 "};

// All seven tensions: 22 characters.
char tension_buffer[22 + 1];
// Longest chord name: a two-character root and bass, "Chord???" and all
// seven tensions: 2 + 1 + 8 + 1 + 22 + 1 + 1 + 2 = 38 characters.
// Room for reading it in whole 8-byte blocks.
char chord_buffer[40];

} // namespace

const char* chord_type_name(std::uint16_t type) {
    constexpr std::uint16_t named = sizeof chord_type_texts / sizeof chord_type_texts[0];
    return type < named ? chord_type_texts[type] : "Chord???";
}

const char* tension_text(std::uint8_t flags) {
    char* end = tension_buffer;
    for (unsigned bit = 0; bit < 7; ++bit) {
        if ((flags & (1U << bit)) != 0) {
            end = put_text(end, tension_texts[bit]);
        }
    }
    *end = '\0';
    return tension_buffer;
}

ShortText chord_name(std::uint8_t type, std::uint8_t tension_flags, std::uint8_t bass,
                     std::uint8_t root) {
    // "%s %s %s /" with root, type and tensions, then the bass. The root's
    // pitch class text is copied before the bass's is asked for.
    char* end = put_text(chord_buffer, pitch_class_name(root));
    end = put_text(end, " ");
    end = put_text(end, chord_type_name(type));
    end = put_text(end, " ");
    end = put_text(end, tension_text(tension_flags));
    end = put_text(end, " /");
    end = put_text(end, pitch_class_name(bass));
    *end = '\0';
    return {chord_buffer, static_cast<std::uint8_t>(end - chord_buffer)};
}

} // namespace bsq
