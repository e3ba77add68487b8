// The pieces of JSON (RFC 8259, UTF-8) that the documents are written from:
// strings and their escaping, the separators between members and elements,
// and arrays of bytes. What goes into a document is the document's own
// business (document/document.h, the page's entry).
#pragma once

#include "output/output.h"

#include <cstddef>
#include <cstdint>

namespace bsq {

// The length of the well-formed UTF-8 sequence at the start of `s` (of `n`
// bytes, at least 1), or 0 when it starts with no such sequence.
std::size_t utf8_sequence(const unsigned char* s, std::size_t n);

// True when the text [at, end) needs no escape inside a JSON string: no byte
// below 0x20 or from 0x80 on, no '"' and no '\\'. Looks at sixteen bytes at
// a time, so up to 15 bytes past `end` must be readable (they are not
// looked at).
bool is_plain_json(const char* at, const char* end);

// Writes `count` bytes as the inside of a JSON string: '"' and '\' escaped,
// and each byte below 0x20 or from 0x80 on as \u00XX, the byte read as
// Latin-1. With `keep_utf8`, well-formed UTF-8 sequences are kept as they
// are and only the other bytes are escaped so.
void put_json_chars(Output& out, const char* bytes, std::size_t count, bool keep_utf8);

// The same bytes as a JSON string, in its quotes.
void put_json_string(Output& out, const char* bytes, std::size_t count, bool keep_utf8);

// Separates the members of an object or the elements of an array: ", "
// before each but the first.
struct Separator {
    Output& out;
    bool first = true;
    void next();
};

// `count` bytes as an array of numbers: [1, 2, 3].
void put_byte_array(Output& out, const std::uint8_t* bytes, std::size_t count);

} // namespace bsq
