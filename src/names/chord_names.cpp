// Names of chords: root, chord type, tensions and bass.
#include "names/names.h"

#include "model/event.h"
#include "names/compose.h"

#include <cstring>

namespace bsq {

namespace {

constexpr const char* chord_type_texts[] = {
    "-",    "Maj", "6", "M7",  "M7b5",  "sus4", "sus2",  "M7sus4", "m",    "m6",   "m7",
    "m7b5", "mM7", "7", "7b5", "7sus4", "dim",  "dimM7", "aug",    "aug7", "augM7"};
static_assert(std::size(chord_type_texts) == chord_type_count, "a name for each chord type");
constexpr const char* unnamed_chord_type = "Chord???";

// One text per bit 0..6 of the tension byte, each ending in a blank.
constexpr const char* tension_texts[chord_tension_count] = {"b9 ",  "9 ",   "#9 ", "11 ",
                                                            "#11 ", "b13 ", "13 "};

// The tensions' text of every combination of the seven bits, made at
// compile time.
constexpr TensionText make_tension_text(unsigned flags) {
    TensionText text;
    char* end = text.chars;
    for (unsigned bit = 0; bit < chord_tension_count; ++bit) {
        if ((flags & (1U << bit)) != 0) {
            end = append_text(end, tension_texts[bit]);
        }
    }
    return finish_text(text, end);
}

constexpr unsigned tension_combinations = 1U << chord_tension_count;

constexpr std::array<TensionText, tension_combinations> make_tension_table() {
    std::array<TensionText, tension_combinations> table{};
    for (unsigned flags = 0; flags < tension_combinations; ++flags) {
        table[flags] = make_tension_text(flags);
    }
    return table;
}

constexpr auto tension_table = make_tension_table();

// The chord types' names and the pitch classes' as Texts, so that a chord's
// name is put together by whole moves.
constexpr std::array<ShortText, chord_type_count + 1> make_type_table() {
    std::array<ShortText, chord_type_count + 1> table{};
    for (std::size_t type = 0; type < chord_type_count; ++type) {
        table[type] = text_of(chord_type_texts[type]);
    }
    table[chord_type_count] = text_of(unnamed_chord_type);
    return table;
}

constexpr auto type_table = make_type_table();

constexpr std::array<ShortText, 12> make_pitch_class_table() {
    std::array<ShortText, 12> table{};
    for (std::size_t pitch_class = 0; pitch_class < 12; ++pitch_class) {
        table[pitch_class] = text_of(pitch_class_texts[pitch_class]);
    }
    return table;
}

constexpr auto pitch_class_table = make_pitch_class_table();

// Appends `text` at `at`, moving its whole storage; returns the end.
template <std::size_t Size> char* append(char* at, const Text<Size>& text) {
    std::memcpy(at, text.chars, sizeof text.chars);
    return at + text.length;
}

} // namespace

const char* chord_type_name(std::uint16_t type) {
    return type < chord_type_count ? chord_type_texts[type] : unnamed_chord_type;
}

TensionText tension_text(std::uint8_t flags) {
    return tension_table[flags & (tension_combinations - 1)];
}

ChordText chord_name(std::uint8_t type, std::uint8_t tension_flags, std::uint8_t bass,
                     std::uint8_t root) {
    // "%s %s %s /%s" with root, type, tensions and bass; roots and basses
    // 12..15 are named by their pitch class, modulo 12.
    // Room for each piece's whole storage: the longest name (38) ends
    // before the last piece's 15 bytes are moved.
    char room[2 + 1 + 8 + 1 + 22 + 2 + sizeof(ShortText::chars)];
    char* end = append(room, pitch_class_table[root % 12U]);
    *end++ = ' ';
    end = append(end, type_table[type < chord_type_count ? type : chord_type_count]);
    *end++ = ' ';
    end = append(end, tension_table[tension_flags & (tension_combinations - 1)]);
    *end++ = ' ';
    *end++ = '/';
    end = append(end, pitch_class_table[bass % 12U]);
    ChordText name;
    const auto length = static_cast<std::size_t>(end - room);
    std::memcpy(name.chars, room, length);
    name.chars[length] = '\0';
    name.length = static_cast<std::uint8_t>(length);
    return name;
}

} // namespace bsq
