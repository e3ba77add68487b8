// A short text with its storage inside it, as the formatters return it: the
// characters, their NUL, and the length in the last byte. put() copies it 8
// bytes at a time without looking for its end; holding its own storage, it
// stays valid as long as the caller keeps it, whatever else is formatted
// meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bsq {

template <std::size_t Size> struct Text {
    static_assert(Size % 8 == 0 && Size <= 256, "read in whole 8-byte blocks, length in a byte");
    static constexpr std::size_t most = Size - 2; // characters, besides the NUL

    char chars[Size - 1] = {};
    std::uint8_t length = 0;

    constexpr const char* c_str() const {
        return chars;
    }
    constexpr std::string_view view() const {
        return {chars, length};
    }
};

using ShortText = Text<16>; // a name of up to 14 characters

// `text` (of at most Size - 2 characters, known at compile time or checked
// by the caller) as a Text.
template <std::size_t Size = 16> constexpr Text<Size> text_of(std::string_view text) {
    Text<Size> t;
    for (std::size_t i = 0; i < text.size(); ++i) {
        t.chars[i] = text[i];
    }
    t.length = static_cast<std::uint8_t>(text.size());
    return t;
}

// A text of either kind, constant or Text, as a view.
constexpr std::string_view view_of(const char* text) {
    return text;
}
template <std::size_t Size> constexpr std::string_view view_of(const Text<Size>& text) {
    return text.view();
}

// A Text already padded to the width of the conversion that prints it, as
// "%Ws" or "%-Ws" would pad it: put() moves it without working out any
// padding.
template <std::size_t Size> struct PaddedText { Text<Size> text; };

template <typename T> inline constexpr bool is_text_v = false;
template <std::size_t Size> inline constexpr bool is_text_v<Text<Size>> = true;
template <typename T> inline constexpr bool is_padded_text_v = false;
template <std::size_t Size> inline constexpr bool is_padded_text_v<PaddedText<Size>> = true;

} // namespace bsq
