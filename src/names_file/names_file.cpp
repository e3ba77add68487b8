#include "names_file/names_file.h"

#include "output/quoted_word.h"

#include <cstdio>

#include "fields/fields.h"
#include "fields/ownership.h"
#include "model/layout.h"
#include "model/records.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bsq {

namespace {

// ---- words -------------------------------------------------------------------

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The words of a line, up to a '#'.
std::vector<std::string_view> words_of(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !is_blank(line[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

// A number of decimal digits alone, held at `most` when it is greater;
// false for anything else.
bool read_number(std::string_view word, std::uint32_t most, std::uint32_t& number) {
    if (word.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : word) {
        if (!is_digit(c)) {
            return false;
        }
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), most);
    }
    number = static_cast<std::uint32_t>(value);
    return true;
}

// Letters, digits and '_', the first not a digit.
bool is_identifier(std::string_view word) {
    if (word.empty() || is_digit(word[0])) {
        return false;
    }
    // Not std::ranges::all_of, which the page's standard library lacks.
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
}

// The document's names of fields and records, which a piece's name may not
// take: every field's of the tables, the name's and the magic's, the
// records' inside a block, and the bytes not interpreted.
bool is_field_name(std::string_view word) {
    const auto in = [word](const auto& table) {
        return std::any_of(std::begin(table), std::end(table),
                           [word](const Field& field) { return word == field.json_name; });
    };
    return in(params_fields) || in(kbd_part_fields) || in(track_control_fields) ||
           word == bseq_name_span.name || word == magic_span.name || word == kbd_part_keys[0] ||
           word == kbd_part_keys[1] || word == track_control_key || word == "not_interpreted";
}

// ---- positions ---------------------------------------------------------------

struct RegionWord {
    const char* word;
    FieldRegion region;
    const char* block; // for "lies past the ..."
};
constexpr RegionWord region_words[] = {
    {"header", FieldRegion::header, "the header"},
    {"params", FieldRegion::params, "the parameter block"},
    {"control", FieldRegion::control, "the track control record"},
};

static_assert(
    region_words[static_cast<std::size_t>(FieldRegion::header)].region == FieldRegion::header &&
    region_words[static_cast<std::size_t>(FieldRegion::params)].region == FieldRegion::params &&
    region_words[static_cast<std::size_t>(FieldRegion::control)].region == FieldRegion::control);

const RegionWord& region_word(FieldRegion region) {
    return region_words[static_cast<std::size_t>(region)];
}

// "N", "N-M", "N.B" or "N.B-C" of a position; `bits` 0xFF for whole bytes.
std::string position_text(FieldRegion region, std::uint32_t first, std::uint32_t last,
                          std::uint8_t bits) {
    std::string text = region_word(region).word;
    text += ' ';
    text += std::to_string(first);
    if (bits == 0xFF) {
        if (last > first) {
            text += '-' + std::to_string(last);
        }
        return text;
    }
    const int low = std::countr_zero(bits);
    const int high = 7 - std::countl_zero(bits);
    text += '.' + std::to_string(low);
    if (high > low) {
        text += '-' + std::to_string(high);
    }
    return text;
}

// Reads "N", "N-M", "N.B" or "N.B-C" into `piece`'s offset, size and bits;
// the reason when the word is no position or not one of its region.
std::string read_position(std::string_view word, NamedPiece& piece) {
    const std::string quoted = region_word(piece.region).word + (' ' + quoted_word(word));
    constexpr std::uint32_t most = 0xFFFFFFFFU;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t low_bit = 0;
    std::uint32_t high_bit = 0;
    const std::size_t dot = word.find('.');
    const std::size_t dash = word.find('-');
    bool good = false;
    bool bits = false;
    if (dot == std::string_view::npos) {
        good = read_number(word.substr(0, dash), most, first);
        last = first;
        if (good && dash != std::string_view::npos) {
            good = read_number(word.substr(dash + 1), most, last);
        }
    } else if (dash == std::string_view::npos || dash > dot) {
        bits = true;
        const std::string_view bit_part = word.substr(dot + 1);
        const std::size_t bit_dash = bit_part.find('-');
        good = read_number(word.substr(0, dot), most, first) &&
               read_number(bit_part.substr(0, bit_dash), most, low_bit);
        high_bit = low_bit;
        if (good && bit_dash != std::string_view::npos) {
            good = read_number(bit_part.substr(bit_dash + 1), most, high_bit);
        }
        last = first;
    }
    if (!good) {
        return quoted_word(word) + " is not a position (N, N-M, N.B or N.B-C)";
    }
    if (bits && (low_bit > 7 || high_bit > 7)) {
        return quoted + ": a bit is 0 to 7";
    }
    if (bits && high_bit < low_bit) {
        return quoted + ": the last bit is before the first";
    }
    if (!bits && dash != std::string_view::npos && last <= first) {
        return quoted + ": the last byte is not after the first";
    }
    if (last - first >= 4) {
        return quoted + " is more than 4 bytes";
    }
    const std::uint32_t size = region_size(piece.region);
    if (last >= size) {
        return quoted + " lies past " + region_word(piece.region).block + " (bytes 0 to " +
               std::to_string(size - 1) + ")";
    }
    piece.offset = static_cast<std::uint8_t>(first);
    piece.size = static_cast<std::uint8_t>(last - first + 1);
    piece.first_bit = bits ? static_cast<std::int8_t>(low_bit) : std::int8_t{-1};
    piece.last_bit = bits ? static_cast<std::int8_t>(high_bit) : std::int8_t{-1};
    return {};
}

// ---- what a piece meets ------------------------------------------------------

// The bits of byte `byte` of `region` that `piece` holds: a track control
// record's piece in each of the eight records of a block, a block's piece in
// a record on its own where it lies in any of the eight.
std::uint8_t bits_at(const NamedPiece& piece, FieldRegion region, std::uint32_t byte) {
    const auto holds = [&piece](std::uint32_t at) -> std::uint8_t {
        return at >= piece.offset && at < std::uint32_t{piece.offset} + piece.size
                   ? piece_mask(piece)
                   : 0;
    };
    if (piece.region == region) {
        return holds(byte);
    }
    constexpr std::uint32_t records = offsetof(BseqParams, track_control);
    constexpr std::uint32_t record = sizeof(TrackControl);
    if (piece.region == FieldRegion::control && region == FieldRegion::params && byte >= records &&
        byte < records + track_control_count * record) {
        return holds((byte - records) % record);
    }
    if (piece.region == FieldRegion::params && region == FieldRegion::control) {
        std::uint8_t bits = 0;
        for (std::uint32_t k = 0; k < track_control_count; ++k) {
            bits = static_cast<std::uint8_t>(bits | holds(records + k * record + byte));
        }
        return bits;
    }
    return 0;
}

// The position of the part of `piece` that `other` (bits of each of the
// piece's bytes) meets: from the first byte that it meets, on over the
// whole bytes that follow while both are whole.
template <typename Other> std::string meeting_text(const NamedPiece& piece, Other other) {
    const std::uint32_t end = std::uint32_t{piece.offset} + piece.size;
    for (std::uint32_t byte = piece.offset; byte < end; ++byte) {
        const auto bits = static_cast<std::uint8_t>(piece_mask(piece) & other(byte));
        if (bits == 0) {
            continue;
        }
        std::uint32_t last = byte;
        while (bits == 0xFF && last + 1 < end && (piece_mask(piece) & other(last + 1)) == 0xFF) {
            ++last;
        }
        return position_text(piece.region, byte, last, bits);
    }
    return {};
}

// "params 16 is the tempo" when the piece holds bits that a field reads.
std::string field_met(const NamedPiece& piece) {
    const std::uint32_t end = std::uint32_t{piece.offset} + piece.size;
    for (std::uint32_t byte = piece.offset; byte < end; ++byte) {
        const auto bits =
            static_cast<std::uint8_t>(piece_mask(piece) & read_mask(piece.region, byte));
        if (bits == 0) {
            continue;
        }
        const auto lowest =
            static_cast<std::uint8_t>(1U << static_cast<unsigned>(std::countr_zero(bits)));
        const FieldSpan& span = *field_reading(piece.region, byte, lowest);
        std::string name = span.record;
        if (span.index >= 0) {
            name += '[' + std::to_string(span.index) + ']';
        }
        name += name.empty() ? span.name : '.' + std::string(span.name);
        const auto of_span = [&span](std::uint32_t at) -> std::uint8_t {
            return span_holds(span, at) ? span.mask : 0;
        };
        return meeting_text(piece, of_span) + " is the " + name;
    }
    return {};
}

// "params 33 overlaps unknown_word (line 2)" when the piece holds bits that
// an earlier piece holds: the one that it meets first in its bytes' order,
// the earliest of those there.
std::string piece_met(const NamedPiece& piece, const std::vector<NamedPiece>& earlier) {
    const std::uint32_t end = std::uint32_t{piece.offset} + piece.size;
    for (std::uint32_t byte = piece.offset; byte < end; ++byte) {
        for (const NamedPiece& other : earlier) {
            const auto of_other = [&other, &piece](std::uint32_t at) {
                return bits_at(other, piece.region, at);
            };
            if ((piece_mask(piece) & of_other(byte)) != 0) {
                return meeting_text(piece, of_other) + " overlaps " + other.name + " (line " +
                       std::to_string(other.line) + ")";
            }
        }
    }
    return {};
}

// ---- a line --------------------------------------------------------------------

// The value names of `words` into `piece`; the reason when one is refused.
std::string read_values(std::span<const std::string_view> words, NamedPiece& piece) {
    for (const std::string_view word : words) {
        const std::size_t equals = word.find('=');
        const std::string_view number = word.substr(0, equals);
        bool digits =
            equals != std::string_view::npos && !number.empty() && equals + 1 < word.size();
        std::uint64_t value = 0;
        for (const char c : number) {
            digits = digits && is_digit(c);
            // Held above any piece's greatest number once past it.
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                            std::uint64_t{1} << 32U);
        }
        if (!digits) {
            return quoted_word(word) + " is not VALUE=TEXT";
        }
        if (value > piece_max(piece)) {
            return "value " + quoted_word(number) + " does not fit " + piece.name + " (0 to " +
                   std::to_string(piece_max(piece)) + ")";
        }
        const std::string_view text = word.substr(equals + 1);
        for (const char c : text) {
            if (c < '!' || c > '~') {
                return quoted_word(word) + ": a value's text is printable ASCII";
            }
        }
        if (value_name(piece, static_cast<std::uint32_t>(value)) != nullptr) {
            return "value " + std::to_string(value) + " is named twice";
        }
        piece.values.push_back({static_cast<std::uint32_t>(value), std::string(text)});
    }
    return {};
}

// The piece of a line of words; the reason when the line is refused.
std::string read_line(std::span<const std::string_view> words, const std::vector<NamedPiece>& good,
                      NamedPiece& piece) {
    const RegionWord* region = nullptr;
    for (const RegionWord& r : region_words) {
        if (words[0] == r.word) {
            region = &r;
        }
    }
    if (region == nullptr) {
        return quoted_word(words[0]) + " is not a region (header, params or control)";
    }
    piece.region = region->region;
    if (words.size() < 2) {
        return std::string("no position after ") + region->word;
    }
    std::string reason = read_position(words[1], piece);
    if (reason.empty()) {
        reason = field_met(piece);
    }
    if (reason.empty()) {
        reason = piece_met(piece, good);
    }
    if (!reason.empty()) {
        return reason;
    }
    if (words.size() < 3) {
        return "no name for " + position_text(piece.region, piece.offset,
                                              piece.offset + piece.size - 1U, piece_mask(piece));
    }
    const std::string_view name = words[2];
    if (!is_identifier(name)) {
        return quoted_word(name) + " is not a name (letters, digits and _, not first a digit)";
    }
    if (is_field_name(name)) {
        return std::string(name) + " is a field's name already";
    }
    for (const NamedPiece& other : good) {
        if (other.name == name) {
            return std::string(name) + " is named on line " + std::to_string(other.line) +
                   " already";
        }
    }
    piece.name = name;
    return read_values(words.subspan(3), piece);
}

// ---- the file ------------------------------------------------------------------

// The whole regular file `path`, of at most names_file_bound bytes, into
// `text`; the reason when it cannot be read.
std::string read_bounded(const char* path, std::string& text) {
    // O_NONBLOCK: opening a FIFO waits for a writer without it; a FIFO is
    // then refused as no regular file.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    std::string reason;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    }
    const std::string too_big =
        "larger than 1 MiB (" + std::to_string(names_file_bound) + " bytes)";
    if (reason.empty() && st.st_size > static_cast<off_t>(names_file_bound)) {
        reason = too_big;
    }
    // Read to the end, or one byte past the bound: a file that grew, or
    // one whose size the system does not tell, is held to it all the same.
    char block[4096];
    while (reason.empty()) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            reason = std::strerror(errno);
        } else if (got == 0) {
            break;
        } else {
            text.append(block, static_cast<std::size_t>(got));
            if (text.size() > names_file_bound) {
                reason = too_big;
            }
        }
    }
    (void)close(fd);
    return reason;
}

} // namespace

const ValueName* value_name(const NamedPiece& piece, std::uint32_t value) {
    for (const ValueName& named : piece.values) {
        if (named.value == value) {
            return &named;
        }
    }
    return nullptr;
}

std::uint8_t named_bits(const NamesFile& names, FieldRegion region, std::uint32_t byte) {
    std::uint8_t bits = 0;
    for (const NamedPiece& piece : names.pieces) {
        bits = static_cast<std::uint8_t>(bits | bits_at(piece, region, byte));
    }
    return bits;
}

std::vector<NamesError> read_names_text(std::string_view text, NamesFile& names) {
    names.pieces.clear();
    std::vector<NamesError> errors;
    std::uint32_t line = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++line;
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::vector<std::string_view> words = words_of(text.substr(at, end - at));
        at = end + 1;
        if (words.empty()) {
            continue;
        }
        NamedPiece piece;
        piece.line = line;
        std::string reason = read_line(words, names.pieces, piece);
        if (reason.empty()) {
            names.pieces.push_back(std::move(piece));
        } else {
            errors.push_back({line, std::move(reason)});
        }
    }
    if (!errors.empty()) {
        names.pieces.clear();
    }
    return errors;
}

std::vector<NamesError> load_names_file(const char* path, NamesFile& names) {
    names.pieces.clear();
    std::string text;
    std::string reason = read_bounded(path, text);
    if (!reason.empty()) {
        return {{0, std::move(reason)}};
    }
    return read_names_text(text, names);
}

std::string names_message(std::string_view path, const NamesError& error) {
    std::string message(path);
    if (error.line != 0) {
        message += ':' + std::to_string(error.line);
    }
    return message + ": " + error.reason;
}

void tell_names_errors(std::string_view path, std::span<const NamesError> errors) {
    for (const NamesError& error : errors) {
        (void)std::fprintf(stderr, "%s\n", names_message(path, error).c_str());
    }
}

bool load_names_told(const char* path, NamesFile& names) {
    const std::vector<NamesError> errors = load_names_file(path, names);
    tell_names_errors(path, errors);
    return errors.empty();
}

} // namespace bsq
