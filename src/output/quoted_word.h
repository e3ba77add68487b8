// A word of a file that a message quotes, shown printable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bsq {

// The bytes of a word that a message quotes at most; a longer word is cut.
constexpr std::size_t quoted_word_most = 32;

// `word` as a message quotes it: a byte below 0x20 or above 0x7E as \xnn, a
// backslash as \\, and a word of more than quoted_word_most bytes cut to
// its first ones and "...", so that no byte of a file reaches a terminal as
// it is and no line of a message grows with the file.
std::string quoted_word(std::string_view word);

} // namespace bsq
