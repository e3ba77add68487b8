// bsqdiff's JSON document (RFC 8259, UTF-8): the same differences as the
// text, one object a line.
//
//   {"old": {"file": NAME, "size": BYTES}, "new": {...},
//    "differences": [{"part", "region", ..., "old": SIDE or null,
//                     "new": SIDE or null}, ...]}
//
// "part" is "bytes", "name", "field", "word" or "event"; each side holds
// the part's offset in its file and what it shows there. A name, a field,
// a directory word and an event carry their "path" in bsq2json's document
// of the file (["bseqs", 0, "params", "tempo"]), which jq's getpath reads.
// docs/bsqdiff.schema.json describes it all.
#pragma once

#include "diff/difference.h"
#include "output/output.h"

namespace bsq {

void write_json_diff(Output& out, const DiffFiles& files, const Comparison& comparison);

} // namespace bsq
