// A names file: a researcher's own names for bytes and bits of the header,
// of a parameter block or of a track control record that no field reads,
// one a line, with names for their values if wanted:
//
//     # region  position  name           values (optional)
//     params    38.6      fill_in        0=OFF 1=ON
//     control   5.3-4     status_extra
//
// The one reader of such a file, for the tools and the page alike. Its
// rules are told in docs/format.md, "Names files".
#pragma once

#include "fields/ownership.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bsq {

// The most bytes a names file may hold: 1 MiB.
constexpr std::uint32_t names_file_bound = 1U << 20U;

// A name of one value of a piece: VALUE=TEXT.
struct ValueName {
    std::uint32_t value = 0;
    std::string text; // printable ASCII, no blank
};

// A named piece of a region: bytes read as one little-endian unsigned
// number, or a run of bits of one byte.
struct NamedPiece {
    FieldRegion region = FieldRegion::params;
    std::uint8_t offset = 0;    // first byte in the region
    std::uint8_t size = 1;      // bytes, 1 to 4; 1 for bits
    std::int8_t first_bit = -1; // bits first_bit..last_bit of the byte; -1 for whole bytes
    std::int8_t last_bit = -1;
    std::string name;
    std::vector<ValueName> values; // in the line's order
    std::uint32_t line = 0;        // of the names file, from 1
};

// The bits of each of the piece's bytes that it holds.
constexpr std::uint8_t piece_mask(const NamedPiece& piece) {
    if (piece.first_bit < 0) {
        return 0xFF;
    }
    const auto run = static_cast<unsigned>(piece.last_bit - piece.first_bit + 1);
    return static_cast<std::uint8_t>(((1U << run) - 1U) << static_cast<unsigned>(piece.first_bit));
}

// The greatest number the piece holds: 2^bits - 1.
constexpr std::uint32_t piece_max(const NamedPiece& piece) {
    const unsigned bits = piece.first_bit < 0
                              ? 8U * piece.size
                              : static_cast<unsigned>(piece.last_bit - piece.first_bit + 1);
    return bits >= 32 ? 0xFFFFFFFFU : (1U << bits) - 1U;
}

// The piece's number in the bytes of its region (`region` points at byte
// 0 of the header, of a parameter block or of a track control record):
// its bytes as one little-endian unsigned number, or its bits shifted down.
constexpr std::uint32_t piece_value(const NamedPiece& piece, const std::uint8_t* region) {
    std::uint32_t value = 0;
    for (std::uint32_t i = piece.size; i-- > 0;) {
        value = value << 8U | region[piece.offset + i];
    }
    if (piece.first_bit < 0) {
        return value;
    }
    return (value & piece_mask(piece)) >> static_cast<unsigned>(piece.first_bit);
}

// The name of the piece's value `value`; nullptr when it has none.
const ValueName* value_name(const NamedPiece& piece, std::uint32_t value);

struct NamesFile {
    std::vector<NamedPiece> pieces; // in the file's order
};

// The bits of byte `byte` of `region` that a piece of `names` holds: in a
// parameter block, its own pieces and those of every track control record;
// in a track control record, its own and a block's piece in any of the
// eight records.
std::uint8_t named_bits(const NamesFile& names, FieldRegion region, std::uint32_t byte);

// Why a line of a names file, or the file itself, was refused.
struct NamesError {
    std::uint32_t line = 0; // from 1; 0 for the file as a whole
    std::string reason;
};

// Reads the text of a names file into `names`: every line's piece, in the
// file's order. Yields each line refused, in the file's order, one reason a
// line; when there is any, `names` is left empty.
std::vector<NamesError> read_names_text(std::string_view text, NamesFile& names);

// Reads the names file `path` into `names`, as read_names_text(). The file
// is opened without waiting (a FIFO without a writer holds nothing up) and
// refused unless it is a regular file of at most names_file_bound bytes;
// the one error then has line 0.
std::vector<NamesError> load_names_file(const char* path, NamesFile& names);

// The message of an error of the names file `path`: "PATH:LINE: REASON",
// or "PATH: REASON" for the file as a whole.
std::string names_message(std::string_view path, const NamesError& error);

// Each error of the names file `path` on standard error, as names_message()
// words it, a line each.
void tell_names_errors(std::string_view path, std::span<const NamesError> errors);

// The names file at `path` read into `names` (load_names_file()), each of
// its errors told on standard error; false when there were any.
bool load_names_told(const char* path, NamesFile& names);

} // namespace bsq
