// Names of sounds, styles and arrangements, and the table-driven names of
// style elements, keyboard assignment modes and chord scan modes.
#include "names/names.h"

#include "model/records.h"
#include "names/compose.h"

namespace bsq {

namespace {

constexpr const char* style_element_texts[] = {"Var1",   "Var2",    "Var3",    "Var4",  "Intro1",
                                               "Intro2", "Ending1", "Ending2", "Fill1", "Fill2"};
constexpr const char* keyboard_assign_texts[] = {"SINGLE", "LAYER", "SPLIT", "M. DRUMS"};
constexpr const char* chord_scan_texts[] = {"OFF", "LOWER", "UPPER", "FULL"};

// A digit "1".."8" from three bits.
constexpr char digit_of(unsigned three_bits) {
    return static_cast<char>('1' + (three_bits & 7U));
}

template <std::uint16_t N>
const char* table_text(const char* const (&texts)[N], std::uint16_t value, const char* other) {
    return value < N ? texts[value] : other;
}

} // namespace

ShortText program_name(std::uint16_t number) {
    constexpr char bank_letters[] = {'A', 'B', 'C', 'D'};
    ShortText name;
    const ProgramBank bank = program_bank(number);
    switch (bank) {
    case ProgramBank::drums: // drum kits Dr1..Dr8
        name.chars[0] = 'D';
        name.chars[1] = 'r';
        break;
    case ProgramBank::none:
        name.chars[0] = '?';
        name.chars[1] = '?';
        break;
    default:
        name.chars[0] = bank_letters[static_cast<std::size_t>(bank)];
        name.chars[1] = digit_of(program_group(number));
        break;
    }
    name.chars[2] = digit_of(program_sound(number));
    name.length = 3;
    return name;
}

ShortText style_name(std::uint8_t number) {
    ShortText name;
    if (number < 48) { // preset styles P11..P68
        name.chars[0] = 'P';
        name.chars[1] = digit_of(number / 8U);
        name.chars[2] = digit_of(number);
        name.length = 3;
    } else if (number < 56) { // user styles U1..U4, card styles C1..C4
        name.chars[0] = number < 52 ? 'U' : 'C';
        name.chars[1] = digit_of(number - (number < 52 ? 48U : 52U));
        name.length = 2;
    } else {
        name = text_of("style??");
    }
    return name;
}

ShortText arrangement_name(std::uint8_t number) {
    // No range check: from 64 on, the first character runs on past "8"
    // in character-code order ("9", ":", ... "@", "A" .. "P").
    ShortText name;
    name.chars[0] = static_cast<char>('1' + number / 8U);
    name.chars[1] = digit_of(number);
    name.length = 2;
    return name;
}

const char* style_element_name(std::uint16_t number) {
    return table_text(style_element_texts, number, "styelement???");
}

const char* keyboard_assign_name(std::uint16_t mode) {
    return table_text(keyboard_assign_texts, mode, "???");
}

const char* chord_scan_name(std::uint16_t mode) {
    return table_text(chord_scan_texts, mode, "scan???");
}

} // namespace bsq
