// Names of chords: root, chord type, tensions and bass.
#include "names/names.h"

#include "model/event.h"
#include "names/compose.h"

namespace bsq {

namespace {

constexpr const char* chord_type_texts[] = {
    "-",    "Maj", "6", "M7",  "M7b5",  "sus4", "sus2",  "M7sus4", "m",    "m6",   "m7",
    "m7b5", "mM7", "7", "7b5", "7sus4", "dim",  "dimM7", "aug",    "aug7", "augM7"};
static_assert(std::size(chord_type_texts) == chord_type_count, "a name for each chord type");

// One text per bit 0..6 of the tension byte, each ending in a blank.
constexpr const char* tension_texts[chord_tension_count] = {"b9 ",  "9 ",   "#9 ", "11 ",
                                                            "#11 ", "b13 ", "13 "};

} // namespace

const char* chord_type_name(std::uint16_t type) {
    return type < chord_type_count ? chord_type_texts[type] : "Chord???";
}

TensionText tension_text(std::uint8_t flags) {
    TensionText text;
    char* end = text.chars;
    for (unsigned bit = 0; bit < chord_tension_count; ++bit) {
        if ((flags & (1U << bit)) != 0) {
            end = put_text(end, tension_texts[bit]);
        }
    }
    return finish_text(text, end);
}

ChordText chord_name(std::uint8_t type, std::uint8_t tension_flags, std::uint8_t bass,
                     std::uint8_t root) {
    // "%s %s %s /%s" with root, type, tensions and bass.
    ChordText name;
    char* end = put_text(name.chars, pitch_class_name(root));
    end = put_text(end, " ");
    end = put_text(end, chord_type_name(type));
    end = put_text(end, " ");
    end = put_text(end, tension_text(tension_flags).c_str());
    end = put_text(end, " /");
    end = put_text(end, pitch_class_name(bass));
    return finish_text(name, end);
}

} // namespace bsq
