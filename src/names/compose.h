// Building blocks for the formatters' texts, usable at compile time, so that
// the names of small value ranges can be made once, into constexpr tables.
#pragma once

#include "output/text.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace bsq {

// German note naming, sharps only: 11 is H.
constexpr const char* pitch_class_texts[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "H"};

// A name of up to 7 characters and its NUL.
using Text8 = std::array<char, 8>;

// The length of a name in a Text8, up to its NUL.
constexpr std::uint8_t length_to_nul(const Text8& text) {
    std::uint8_t length = 0;
    while (length < 7 && text[length] != '\0') {
        ++length;
    }
    return length;
}

// The length of a text written into a Text, up to its NUL.
template <std::size_t Size> constexpr std::uint8_t length_to_nul(const Text<Size>& text) {
    std::uint8_t length = 0;
    while (length < Text<Size>::most && text.chars[length] != '\0') {
        ++length;
    }
    return length;
}

// A table's names as put() takes them, with their lengths.
template <std::size_t N> struct NameTable {
    std::array<ShortText, N> texts{};

    constexpr explicit NameTable(const std::array<Text8, N>& made) {
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t k = 0; k < made[i].size(); ++k) {
                texts[i].chars[k] = made[i][k];
            }
            texts[i].length = length_to_nul(made[i]);
        }
    }
    constexpr const ShortText& operator[](std::size_t i) const {
        return texts[i];
    }
};

// Ends a Text whose characters were written up to `end`: its NUL and its
// length.
template <std::size_t Size> constexpr Text<Size> finish_text(Text<Size>& text, char* end) {
    *end = '\0';
    text.length = static_cast<std::uint8_t>(end - text.chars);
    return text;
}

// Copies `text` (without its NUL) to `at`; returns the end.
constexpr char* append_text(char* at, const char* text) {
    while (*text != '\0') {
        *at++ = *text++;
    }
    return at;
}

// Writes `value` as "%d" does, at `at`; returns the end.
constexpr char* append_decimal(char* at, int value) {
    if (value < 0) {
        *at++ = '-';
        value = -value;
    }
    char digits[10] = {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *at++ = digits[--count];
    }
    return at;
}

// Writes `value` 0..99 as "%02d" does, at `at`; returns the end.
constexpr char* append_two_digits(char* at, int value) {
    *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

} // namespace bsq
