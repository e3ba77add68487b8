// bsq2json's document: everything a listing shows of a BSQ file, as one JSON
// document (RFC 8259, UTF-8) for scripts.
//
//   {"file": NAME, "size": BYTES, "header": [16 bytes],
//    "directory": [171 words] or null,
//    "bseqs": [{"number", "name", "name_bytes", "used", "params",
//               "tracks": [{"slot", "name", "start", "events": [...]}]}],
//    "truncated": BOOL}
//
// Each event is an object on a line of its own, with its decoded fields and
// its listing line as "text". docs/bsq2json.schema.json describes it all.
// It is a printer of the walk (walk/walk.h): the file is read front to
// back, each used BSEQ's tracks once for its clock and once for its events;
// memory does not grow with the file.
#pragma once

#include "io/input.h"
#include "io/reading.h"
#include "names_file/names_file.h"
#include "output/output.h"

namespace bsq {

// Writes the document of the file of `in` to `out`, with the pieces that
// `names` names (none for nullptr) as fields of their records. Failures are
// reported on standard error as the listing reports them; after a read
// error the document is still closed, so what was written parses.
ReadStatus write_bsq_json(Input& in, Output& out, const NamesFile* names = nullptr);

} // namespace bsq
