// A text whose length is known and whose storage can be read in whole 8-byte
// blocks, up to the block that holds its NUL: the names that the formatters
// keep in tables made at compile time, or in buffers sized for it. put()
// copies such a text 8 bytes at a time, without looking for its end.
#pragma once

#include <cstdint>

namespace bsq {

struct ShortText {
    const char* text;    // NUL-terminated
    std::uint8_t length; // of text, without its NUL

    // Where a plain C text is wanted (a NUL-terminated text).
    constexpr operator const char*() const { // NOLINT(google-explicit-constructor)
        return text;
    }
};

} // namespace bsq
