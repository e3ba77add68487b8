#include "json_writer/json_writer.h"

#include "output/format.h"

#include <bit>
#include <cstring>

namespace bsq {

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

bool is_plain_json(const char* at, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    // A byte that wants an escape leaves its high bit set in one of these:
    // itself from 0x80 on; itself less 0x20 below 0x20; itself with '"' or
    // '\\' taken away, less 1, when it is that character. A byte can borrow
    // from the one above it only when it wants an escape itself, so no
    // plain word is taken for one that is not.
    const auto wants_escape = [](std::uint64_t w) {
        return (w | (w - ones * 0x20) | ((w ^ (ones * '"')) - ones) |
                ((w ^ (ones * '\\')) - ones)) &
               highs;
    };
    while (at < end) {
        const auto left = static_cast<std::size_t>(end - at);
        std::uint64_t w = 0;
        std::memcpy(&w, at, 8);
        if (left < 8) { // 'A's stand for the bytes past the end
            const unsigned past = 8 * (8 - static_cast<unsigned>(left));
            const std::uint64_t kept = std::endian::native == std::endian::little
                                           ? ~std::uint64_t{0} >> past
                                           : ~std::uint64_t{0} << past;
            w = (w & kept) | (ones * 'A' & ~kept);
        }
        if (wants_escape(w) != 0) {
            return false;
        }
        at += 8;
    }
    return true;
}

void put_json_chars(Output& out, const char* bytes, std::size_t count, bool keep_utf8) {
    constexpr char hex[] = "0123456789ABCDEF";
    constexpr std::size_t piece = 1024; // input bytes per room made: at most 6 out for each
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count) {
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

void put_json_again(Output& out, char* start) {
    char line[capture_size];
    const auto length = static_cast<std::size_t>(out.at - start);
    std::memcpy(line, start, length);
    out.at = start;
    put_json_chars(out, line, length, false);
}

} // namespace bsq
