/*
 * Cuts a word before escaping it byte by byte, so its 32 bytes give at most 128 characters before
 * the dots.
 */
#include "output/quoted_word.h"

namespace bsq {

std::string quoted_word(std::string_view word) {
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (const char c : word.substr(0, quoted_word_most)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            // High four bits first: 0x1B becomes \x1b.
            text += {'\\', 'x', hex[byte >> 4U], hex[byte & 0xFU]};
        } else {
            text += c;
        }
    }
    // A word of exactly 32 bytes gets no dots.
    return word.size() > quoted_word_most ? text + "..." : text;
}

} // namespace bsq
