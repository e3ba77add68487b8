/*
 * Writes JSON text piece by piece into an Output. The string writer makes room for the worst case
 * of one chunk, then stores bytes through a raw pointer without further checks and hands the
 * cursor back. is_plain_json tells beforehand, sixteen bytes at once, whether a text needs no
 * escaping. The functions keep no state between calls; Separator alone remembers whether its first
 * element has gone by.
 */
#include "json_writer/json_writer.h"

#include "output/format.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace bsq {

// The lead byte fixes the length and narrows the second byte's range, which shuts out overlong
// forms, surrogates and values above U+10FFFF. E0 80 80 yields 0, since E0 wants at least A0 next;
// E2 82 AC yields 3.
std::size_t utf8_sequence(const unsigned char* s, std::size_t n) {
    const unsigned lead = s[0];
    std::size_t length = 0;
    unsigned low = 0x80; // the range of the second byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by n is refused before s[1] is read.
    if (n < length || s[1] < low || s[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

namespace {

// Sixteen bytes, each a signed lane: a byte from 0x80 on is below 0.
using Lanes [[gnu::vector_size(16)]] = signed char;

constexpr Lanes splat(signed char value) {
    return Lanes{value, value, value, value, value, value, value, value,
                 value, value, value, value, value, value, value, value};
}

} // namespace

bool is_plain_json(const char* at, const char* end) {
    constexpr Lanes lane_numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    while (at < end) {
        const auto left = end - at;
        Lanes bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        // A lane of all ones where a byte wants an escape: below 0x20, from
        // 0x80 on (signed, below 0 too), '"' or '\\'.
        Lanes escaped = (bytes < splat(0x20)) | (bytes == splat('"')) | (bytes == splat('\\'));
        if (left < 16) { // the lanes past the end do not count
            // With 5 bytes left, lanes 0 to 4 keep their result and lanes 5 to 15 are cleared.
            escaped &= lane_numbers < splat(static_cast<signed char>(left));
        }
        std::uint64_t halves[2];
        // Seen as two 64-bit words, the sixteen lanes are tested with one comparison.
        std::memcpy(halves, &escaped, sizeof halves);
        if ((halves[0] | halves[1]) != 0) {
            return false;
        }
        at += 16;
    }
    return true;
}

void put_json_chars(Output& out, const char* bytes, std::size_t count, bool keep_utf8) {
    constexpr char hex[] = "0123456789ABCDEF";
    constexpr std::size_t piece = 1024; // input bytes per room made: at most 6 out for each
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count) {
        // Comparing the rest with `piece`, not i + piece with count, keeps the sum from
        // overflowing.
        const std::size_t end = count - i < piece ? count : i + piece;
        OutputCursor c = output_cursor(out);
        // A UTF-8 sequence may run up to 3 bytes past `end`.
        make_room(out, c, 6 * (end - i) + 6);
        char* at = c.at;
        while (i < end) {
            const unsigned char b = s[i];
            if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
                *at++ = static_cast<char>(b);
                ++i;
                continue;
            }
            // The sequence may use bytes up to count, not just to `end`, so one that straddles two
            // chunks is kept whole.
            const std::size_t sequence =
                keep_utf8 && b >= 0x80 ? utf8_sequence(s + i, count - i) : 0;
            if (sequence > 0) {
                std::memcpy(at, s + i, sequence);
                at += sequence;
                i += sequence;
            } else if (b == '"' || b == '\\') {
                *at++ = '\\';
                *at++ = static_cast<char>(b);
                ++i;
            } else {
                const char escape[] = {'\\', 'u', '0', '0', hex[b >> 4U], hex[b & 15U]};
                std::memcpy(at, escape, sizeof escape);
                at += sizeof escape;
                ++i;
            }
        }
        c.at = at;
        output_advance(out, c);
    }
}

void put_json_string(Output& out, const char* bytes, std::size_t count, bool keep_utf8) {
    put<"\"">(out);
    put_json_chars(out, bytes, count, keep_utf8);
    put<"\"">(out);
}

void Separator::next() {
    if (!first) {
        put<", ">(out);
    }
    first = false;
}

void put_byte_array(Output& out, const std::uint8_t* bytes, std::size_t count) {
    put<"[">(out);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            put<", ">(out);
        }
        put<"%u">(out, bytes[i]);
    }
    put<"]">(out);
}

} // namespace bsq
