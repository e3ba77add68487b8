// What bsqdiff finds between two BSQ files: a list of differences in the
// order of the files (the header, each BSEQ's parameter block, the directory,
// then each BSEQ's tracks), each naming the part of the files where it lies
// and where that part stands in each file. The values, texts and events that
// a difference shows are read from the files when it is written.
#pragma once

#include "io/bsq_file.h"
#include "names_file/names_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsq {

// The parts of a file that the listing reads, in file order.
enum class Region : std::uint8_t { header, params, directory, track };

// A region of one file: the header, the parameter block of `bseq`, the
// directory, or track `slot` of `bseq`.
struct RegionKey {
    Region region = Region::header;
    std::int16_t bseq = -1;
    std::int16_t slot = -1;
};

constexpr bool operator==(const RegionKey& a, const RegionKey& b) {
    return a.region == b.region && a.bseq == b.bseq && a.slot == b.slot;
}

// Regions in file order: the header, the parameter blocks, the directory,
// the tracks by BSEQ and slot.
constexpr bool region_before(const RegionKey& a, const RegionKey& b) {
    if (a.region != b.region) {
        return a.region < b.region;
    }
    return a.bseq != b.bseq ? a.bseq < b.bseq : a.slot < b.slot;
}

enum class DifferenceKind : std::uint8_t {
    bytes,  // bytes that no field shows, or that lie in no region (`outside`)
    name,   // a parameter block's name
    field,  // a field of a parameter block or of a record inside it
    word,   // a directory word that no track's start explains
    events, // a track's events
    named,  // a piece that the names file names (names_file/names_file.h)
};

// The record of a parameter block that a field lies in.
enum class FieldRecord : std::uint8_t { params, kbd_part, track_control };

// Where a difference stands in one of the files.
struct Side {
    bool present = false;     // the file holds the part
    std::uint32_t offset = 0; // its first byte; a track's start
    std::uint32_t size = 0;   // bytes: how many
};

struct Difference {
    DifferenceKind kind = DifferenceKind::bytes;
    // Where it lies: in the region, or (`outside`) in the bytes that follow
    // the region and lie in no region.
    RegionKey region;
    bool outside = false;
    // field: its record, which one of them (keyboard part 0 or 1, track
    // control record 0..7) and its entry in the record's table
    // (fields/fields.h)
    FieldRecord record = FieldRecord::params;
    std::int16_t record_index = 0;
    std::uint8_t field = 0;
    // word: its number, 0..170; named: the piece's index in the names file
    // (its record as a field's)
    std::int16_t word = 0;
    Side old_side;
    Side new_side;
    // events: the edits [first_edit, first_edit + edit_count) of the
    // comparison, and whether the events were compared by place, since
    // they differ too much to be aligned
    std::size_t first_edit = 0;
    std::size_t edit_count = 0;
    bool by_place = false;
};

// How events of a track's alignment differ: `count` events in a row
// removed, inserted, or changed (each old one paired with a new one). The
// indexes count the track's events from 0, of the first event of the run;
// on the side of a file that lacks the events, where they would stand.
enum class EditKind : std::uint8_t { removed, inserted, changed };

struct Edit {
    EditKind kind = EditKind::changed;
    std::uint32_t old_index = 0;
    std::uint32_t new_index = 0;
    std::uint32_t count = 1;
};

// Where a run of edits ends in each track.
constexpr std::uint32_t old_end(const Edit& e) {
    return e.old_index + (e.kind == EditKind::inserted ? 0U : e.count);
}
constexpr std::uint32_t new_end(const Edit& e) {
    return e.new_index + (e.kind == EditKind::removed ? 0U : e.count);
}

// A BSEQ of NEW (`new_slot` -1) or a track of a BSEQ of NEW whose bytes are
// those of another BSEQ of OLD, or of another track of the same BSEQ: moved
// there from `old_bseq` (`old_slot`), or copied where OLD's is still there
// in NEW. It is compared no further.
struct Move {
    std::int16_t old_bseq = 0;
    std::int16_t new_bseq = 0;
    std::int16_t old_slot = -1;
    std::int16_t new_slot = -1;
    bool copy = false;
};

struct Comparison {
    std::vector<Move> moves;
    std::vector<Difference> differences;
    std::vector<Edit> edits;
};

// Whether the files differ: in a difference or in a BSEQ or track moved or
// copied.
inline bool files_differ(const Comparison& c) {
    return !c.moves.empty() || !c.differences.empty();
}

// The two files being compared, with their names as given, and the names
// file's pieces, if any.
struct DiffFiles {
    const char* old_name;
    const BsqFile& old_file;
    const char* new_name;
    const BsqFile& new_file;
    const NamesFile* names = nullptr;
};

} // namespace bsq
