// The shape of bsq2json's document (document/document.h) that a path into
// it names: its keys, which tracks it holds, and the paths themselves, as
// JSON arrays that jq's getpath reads: ["bseqs", 0, "params", "tempo"].
// The document is written with these keys, and bsqdiff's differences carry
// these paths (diff/json_diff.h).
#pragma once

#include "json_writer/json_writer.h"
#include "model/layout.h"
#include "output/format.h"
#include "output/output.h"

#include <cstdint>

namespace bsq {

namespace document_key {
inline constexpr Format header{"header"};
inline constexpr Format directory{"directory"};
inline constexpr Format bseqs{"bseqs"};
inline constexpr Format name{"name"};
inline constexpr Format params{"params"};
inline constexpr Format track_control{"track_control"};
inline constexpr Format tracks{"tracks"};
inline constexpr Format events{"events"};
} // namespace document_key

// A key of the document as a string in a path.
template <Format K> inline constexpr auto document_quoted = joined_of<"\"", K, "\"">;

// The format of an event's path: ["bseqs", %d, "tracks", %d, "events", %u]
// of its BSEQ, its track's index in "tracks" and its own in "events".
inline constexpr auto event_path_format =
    json_array_of<json_inline, document_quoted<document_key::bseqs>, "%d",
                  document_quoted<document_key::tracks>, "%d",
                  document_quoted<document_key::events>, "%u">;

// The key of keyboard part `index` (0 or 1) in a BSEQ's "params".
const char* document_kbd_key(std::int16_t index);

// Whether a BSEQ's "tracks" holds track `slot`: the document holds the
// tracks that the listing lists, those that are not empty.
bool document_holds_track(const TrackDirectory& directory, std::int16_t bseq, std::int16_t slot);

// The index of track `slot` in its BSEQ's "tracks".
std::int16_t document_track_index(const TrackDirectory& directory, std::int16_t bseq,
                                  std::int16_t slot);

// ["header", BYTE]
void put_header_path(Output& out, std::uint32_t byte);

// ["bseqs", BSEQ, "name"]
void put_name_path(Output& out, std::int16_t bseq);

// ["bseqs", BSEQ, "params", FIELD], or with `record_key` (a key of
// "params" that holds a record, "kbd1") ["bseqs", BSEQ, "params", RECORD,
// FIELD], and with `record_index` too (of 0 or more: an array of records)
// ["bseqs", BSEQ, "params", RECORD, INDEX, FIELD].
void put_params_path(Output& out, std::int16_t bseq, const char* record_key,
                     std::int16_t record_index, const char* field);

// ["directory", WORD]
void put_directory_path(Output& out, std::int16_t word);

// ["bseqs", BSEQ, "tracks", T, "events", EVENT], T the index of track
// `slot` in the BSEQ's "tracks".
void put_event_path(Output& out, const TrackDirectory& directory, std::int16_t bseq,
                    std::int16_t slot, std::uint32_t event);

} // namespace bsq
