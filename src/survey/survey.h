// bsqsurvey's counts over a collection of BSQ files: what each byte of the
// header, of a parameter block and of a track control record holds, the
// directory's last word, the events of each kind of track and the tracks'
// ends. A survey holds counts per position and per value, never a file: the
// files are walked one by one (walk/walk.h) with a SurveyVisitor, which adds
// what it sees to its Survey, and the surveys of threads side by side are
// added up at the end (add_survey()), the same counts as one run would make.
#pragma once

#include "fields/fields.h"
#include "fields/ownership.h"
#include "io/input.h"
#include "io/reading.h"
#include "io/track_reader.h"
#include "model/event.h"
#include "model/layout.h"
#include "model/records.h"
#include "names_file/names_file.h"
#include "walk/walk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bsq {

// A count of each value seen, for up to Slots * 3 / 4 values; the values
// past those are counted together in `others`.
template <std::size_t Slots> struct ValueCounts {
    static_assert((Slots & (Slots - 1)) == 0, "a power of two");
    std::array<std::uint64_t, Slots> keys{};
    std::array<std::uint64_t, Slots> counts{}; // 0: the slot is free
    std::uint32_t used = 0;
    std::uint64_t others = 0;
    std::uint64_t total = 0;

    void add(std::uint64_t key, std::uint64_t count = 1) {
        total += count;
        std::size_t at =
            static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40U) & (Slots - 1);
        while (counts[at] != 0) {
            if (keys[at] == key) {
                counts[at] += count;
                return;
            }
            at = (at + 1) & (Slots - 1);
        }
        if (used >= Slots * 3 / 4) {
            others += count;
            return;
        }
        keys[at] = key;
        counts[at] = count;
        ++used;
    }
    void add_all(const ValueCounts& other) {
        for (std::size_t i = 0; i < Slots; ++i) {
            if (other.counts[i] != 0) {
                add(other.keys[i], other.counts[i]);
            }
        }
        others += other.others;
        total += other.others;
    }
};

// A value and how often it was seen.
struct ValueCount {
    std::uint64_t value;
    std::uint64_t count;
};

// The values counted, the most frequent first (the smaller value first
// among equals).
template <std::size_t Slots> std::vector<ValueCount> sorted_counts(const ValueCounts<Slots>& c) {
    std::vector<ValueCount> values;
    for (std::size_t i = 0; i < Slots; ++i) {
        if (c.counts[i] != 0) {
            values.push_back({c.keys[i], c.counts[i]});
        }
    }
    std::sort(values.begin(), values.end(), [](const ValueCount& a, const ValueCount& b) {
        return a.count != b.count ? a.count > b.count : a.value < b.value;
    });
    return values;
}

using FieldCounts = ValueCounts<1024>; // a known field's values
using JointCounts = ValueCounts<256>;  // (a field's value, a piece's value) pairs
using EventCounts = ValueCounts<512>;  // an event field's values

// A known field that an unread piece may follow: a field of a parameter
// block's own (its keyboard parts among them), or of a track control record.
struct Predictor {
    const Field* field;
    std::uint8_t base; // the offset of its record in the region
    std::string name;  // "tempo", "kbd1.program"
};

// A piece of a region that no field reads, or that the names file names:
// bits of one byte, or a named piece of up to four bytes.
struct Subject {
    FieldRegion region;
    std::uint8_t offset;
    std::uint8_t mask;                 // the bits of the byte it holds
    const NamedPiece* piece = nullptr; // a named piece; else the bits in place
    std::uint32_t value(const std::uint8_t* region_bytes) const {
        return piece != nullptr ? piece_value(*piece, region_bytes)
                                : std::uint32_t{region_bytes[offset]} & mask;
    }
};

// The pieces and the fields, the same for every survey of a run.
struct SurveyPlan {
    const NamesFile* names = nullptr;
    std::vector<Subject> subjects;        // header's, then params', then control's
    std::vector<Predictor> params_fields; // predictors of a parameter block's pieces
    std::vector<Predictor> control_fields;
};

// The pieces that no field reads (each byte's unread bits) and the names
// file's pieces, and the fields that may predict them.
SurveyPlan make_survey_plan(const NamesFile* names);

// The kinds of track that the events are counted by.
enum class TrackKind : std::uint8_t { kbd, ctrl, chord, unnamed, extra, tempo };
constexpr std::size_t track_kinds = 6;
constexpr std::size_t event_kinds = static_cast<std::size_t>(EventKind::unknown) + 1;
constexpr std::size_t most_event_fields = 5;

constexpr TrackKind track_kind(std::int16_t track) {
    if (track == kbd_track) {
        return TrackKind::kbd;
    }
    if (track == ctrl_track) {
        return TrackKind::ctrl;
    }
    if (track == chord_track) {
        return TrackKind::chord;
    }
    if (track == tempo_track) {
        return TrackKind::tempo;
    }
    return track < 8 ? TrackKind::unnamed : TrackKind::extra;
}

struct EventTally {
    std::uint64_t count = 0;
    std::array<EventCounts, most_event_fields> fields;
};

struct Survey {
    // The files.
    std::uint64_t files_read = 0;
    std::uint64_t files_not_read = 0;
    std::uint64_t size_min = 0;
    std::uint64_t size_max = 0;
    std::uint64_t size_total = 0;
    // The fixed regions: each position's byte values.
    std::uint64_t headers = 0;
    std::uint64_t blocks = 0;
    std::uint64_t used_blocks = 0;
    std::uint64_t records = 0;
    std::array<std::array<std::uint64_t, 256>, header_size> header_bytes{};
    std::array<std::array<std::uint64_t, 256>, params_size> params_bytes{};
    std::array<std::array<std::uint64_t, 256>, params_size> used_params_bytes{};
    std::array<std::array<std::uint64_t, 256>, sizeof(TrackControl)> control_bytes{};
    // The known fields' values, in the plan's order (magic, the block's, the
    // record's), and the block's over the used BSEQs.
    FieldCounts magic;
    std::vector<FieldCounts> params_values;
    std::vector<FieldCounts> used_params_values;
    std::vector<FieldCounts> control_values;
    // Each subject's values, and its pairs with each predictor of its region.
    std::vector<FieldCounts> subject_values;
    std::vector<FieldCounts> used_subject_values;
    std::vector<std::vector<JointCounts>> joint;
    ValueCounts<1024> directory_last_word;
    std::uint64_t directories = 0;
    // The events and the tracks.
    std::array<std::array<EventTally, event_kinds>, track_kinds> events;
    std::uint64_t tracks = 0;
    std::uint64_t tracks_without_end = 0;
    std::uint64_t tracks_into_next = 0;
    std::uint64_t tracks_with_bytes_after = 0;
    std::uint64_t bytes_after_tracks = 0;
};

// A survey with room for the plan's counts.
std::unique_ptr<Survey> make_survey(const SurveyPlan& plan);

// Adds the counts of `from` to `into`.
void add_survey(Survey& into, const Survey& from);

// The fields of an event kind that its counts hold, by name; nullptr past
// the last.
const char* event_field_name(EventKind kind, std::size_t field);
const char* event_kind_name(EventKind kind);
const char* track_kind_name(TrackKind kind);

// The walk's visitor of one file: what it sees goes into the survey. The
// fixed regions are counted when they are read whole (or as far as whole
// blocks go), the events as they are read.
class SurveyVisitor {
  public:
    SurveyVisitor(const SurveyPlan& plan, Survey& survey) : plan_(plan), s_(survey) {}

    void size(std::uint64_t size) {
        size_ = size;
    }
    void header(const BsqHeader& header);
    void directory(const TrackDirectory& directory);
    void bseq(std::int16_t bseq, const BseqParams& params, BseqUse use);
    void track(std::int16_t bseq, std::int16_t track, std::uint32_t start);
    // The events as the reader holds them, up to and with END TRACK: how
    // many of them belong to the track.
    std::uint32_t events(const TrackEvents& block, std::int16_t track);
    void events_end(bool read_ok);

    std::uint64_t file_size() const {
        return size_;
    }

  private:
    void count_block(const BseqParams& params, bool used);

    const SurveyPlan& plan_;
    Survey& s_;
    std::uint64_t size_ = 0;
    std::array<std::uint32_t, static_cast<std::size_t>(bseq_count) * tracks_per_bseq> starts_{};
    std::size_t start_count_ = 0;
    std::uint64_t limit_ = 0; // the next track's start, or the file's end
    std::uint64_t end_ = 0;
    bool ended_ = false;
};

// Surveys the file of `in` into `survey`: true when it was read, false when
// it is no BSQ file or could not be read (told on standard error by the
// walk).
bool survey_file(Input& in, const SurveyPlan& plan, Survey& survey);

} // namespace bsq
