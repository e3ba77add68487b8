// Names of sounds, styles and arrangements, and the table-driven names of
// style elements, keyboard assignment modes and chord scan modes.
#include "names/names.h"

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
    ShortText name;
    // Bits 6, 8 and 9 choose the bank; bits 7 and 10..15 play no part.
    switch (number & 0x340U) {
    case 0x000: name.chars[0] = 'A'; break;
    case 0x040: name.chars[0] = 'B'; break;
    case 0x100: name.chars[0] = 'C'; break;
    case 0x140: name.chars[0] = 'D'; break;
    case 0x200: // drum kits Dr1..Dr8
        name.chars[0] = 'D';
        name.chars[1] = 'r';
        break;
    default: // 0x240, 0x300, 0x340 name no bank
        name.chars[0] = '?';
        name.chars[1] = '?';
        break;
    }
    if ((number & 0x200U) == 0) {
        name.chars[1] = digit_of(number >> 3U);
    }
    name.chars[2] = digit_of(number);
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
