/*
 * Tallies the values that bytes, known fields and unread pieces take across files, and how each
 * piece's value pairs with the known fields of its own region. make_survey_plan() fixes the
 * subjects and predictors, make_survey() sizes the tallies to them, survey_file() walks one file
 * into a Survey, and add_survey() sums two. Tallies match the plan by index alone, so a Survey is
 * only meaningful with the plan it was made from. Within a file the visitor needs the directory
 * before the tracks, then track(), events() and events_end() in that order, because it carries
 * starts, limit and end between them.
 */
#include "survey/survey.h"

#include <algorithm>
#include <cstring>

namespace bsq {

namespace {

// The pieces of a region that no field reads: the unread bits of each of
// its bytes, from byte `from` to `to`.
void add_unread(SurveyPlan& plan, FieldRegion region, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t byte = from; byte < to; ++byte) {
        const std::uint8_t bits = unread_mask(region, byte);
        if (bits != 0) {
            // The cast keeps the low 8 bits, so `to` may be at most 256. The null pointer marks a
            // piece that has no entry in a names file.
            plan.subjects.push_back({region, static_cast<std::uint8_t>(byte), bits, nullptr});
        }
    }
}

// `base` is where the record starts in its region; predictor_value() adds it, so one field table
// can serve several records in the same block. The Predictor keeps a pointer to the table's field,
// so the table must outlive the plan.
template <std::size_t N>
void add_predictors(std::vector<Predictor>& to, const Field (&table)[N], std::uint8_t base,
                    const char* record) {
    for (const Field& field : table) {
        // A field that reads no bits would have nothing to predict with.
        if (field_mask(field) != 0) {
            std::string name = record;
            if (!name.empty()) {
                name += '.';
            }
            name += field.json_name;
            to.push_back({&field, base, name});
        }
    }
}

// The track_control array lies inside BseqParams but is surveyed as a region of its own, one
// record at a time. These bounds let the plan leave it out of the params pieces.
constexpr std::uint32_t control_start = offsetof(BseqParams, track_control);
constexpr std::uint32_t control_end = control_start + track_control_count * sizeof(TrackControl);

// The field's stored value, of the bits it reads (a track status's route and
// mute, dynamic_velocity's bit 0), as an unsigned number of its width.
std::uint64_t predictor_value(const Predictor& p, const std::uint8_t* region) {
    // A negative stored value becomes a large unsigned one here, and the masks below cut it back:
    // -1 in a two-byte field counts as 0xFFFF. The result stays below 2^16 on that path, which
    // leaves the joint keys room for a shift by 32.
    const auto stored = static_cast<std::uint32_t>(stored_value(*p.field, region + p.base));
    if (p.field->bit == whole && p.field->width == 1) {
        return stored & field_mask(*p.field);
    }
    return stored & 0xFFFFU;
}

// The region's predictors for a subject.
const std::vector<Predictor>& predictors_of(const SurveyPlan& plan, FieldRegion region) {
    // Header pieces have no predictors. The empty list is static because the function returns a
    // reference.
    static const std::vector<Predictor> none;
    switch (region) {
    case FieldRegion::params: return plan.params_fields;
    case FieldRegion::control: return plan.control_fields;
    default: return none;
    }
}

// `into` has one row of 256 counters for each byte position, so it must have at least `count`
// rows.
void add_bytes(std::array<std::uint64_t, 256>* into, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ++into[i][bytes[i]];
    }
}

// The event's fields, in event_field_name()'s order.
std::array<std::uint64_t, most_event_fields> event_field_values(const DecodedEvent& d,
                                                                const EventWord& e) {
    using K = EventKind;
    // Signed values go through uint16_t so that a negative one stays within 16 bits: a bend of -1
    // is counted as 65535, not as a huge 64-bit number. Slots a kind doesn't use are zero, and
    // events() doesn't count them.
    switch (d.kind) {
    case K::note: return {d.time, d.note, d.velocity, d.length, 0};
    case K::bend: return {d.time, static_cast<std::uint16_t>(d.bend), 0, 0, 0};
    case K::aftertouch: return {d.time, static_cast<std::uint16_t>(d.aftertouch), 0, 0, 0};
    case K::program: return {d.time, d.program, 0, 0, 0};
    case K::controller: return {d.time, d.controller, d.value, 0, 0};
    case K::tempo: return {static_cast<std::uint16_t>(d.bpm), 0, 0, 0, 0};
    case K::bar: return {d.time, d.meter, 0, 0, 0};
    case K::end_track: return {static_cast<std::uint16_t>(d.end_value), 0, 0, 0, 0};
    case K::setting: return {d.time, d.setting, d.value, 0, 0};
    case K::chord: return {d.time, d.chord_type, d.root, d.bass, d.tensions};
    case K::unknown: break;
    }
    // The two bytes make one value, b1 the high one: 0x12 and 0x34 give 0x1234.
    return {event_class(e), static_cast<std::uint64_t>(e.b1) << 8U | e.b2, 0, 0, 0};
}

} // namespace

// `names` may be null. Otherwise the plan keeps pointers to it and to its pieces, so it must
// outlive the plan and its pieces must not move.
SurveyPlan make_survey_plan(const NamesFile* names) {
    SurveyPlan plan;
    plan.names = names;
    add_unread(plan, FieldRegion::header, 0, header_size);
    // Two calls, one for each side of the track_control array; the control region below covers one
    // record of that array.
    add_unread(plan, FieldRegion::params, 0, control_start);
    add_unread(plan, FieldRegion::params, control_end, params_size);
    add_unread(plan, FieldRegion::control, 0, sizeof(TrackControl));
    if (names != nullptr) {
        for (const NamedPiece& piece : names->pieces) {
            // Named pieces are added beside the unread bytes, not in place of them, so the same
            // bits can be counted under two subjects.
            plan.subjects.push_back({piece.region, piece.offset, piece_mask(piece), &piece});
        }
    }
    // Keep each region's pieces together, in the order of their places.
    std::stable_sort(plan.subjects.begin(), plan.subjects.end(),
                     [](const Subject& a, const Subject& b) {
                         // Being stable, the sort leaves an unread byte ahead of the named pieces
                         // at the same offset, and those in the order of the names file. Subject
                         // indexes are only settled after this step.
                         return a.region != b.region ? a.region < b.region : a.offset < b.offset;
                     });
    add_predictors(plan.params_fields, params_fields, 0, "");
    // The same table is used twice with different bases, and the key in front of the field name
    // tells the two parts apart.
    add_predictors(plan.params_fields, kbd_part_fields, offsetof(BseqParams, kbd1),
                   kbd_part_keys[0]);
    add_predictors(plan.params_fields, kbd_part_fields, offsetof(BseqParams, kbd2),
                   kbd_part_keys[1]);
    add_predictors(plan.control_fields, track_control_fields, 0, "");
    return plan;
}

// Gives each predictor and subject its tally, at the same index as in the plan. joint[i][f] pairs
// subject i with predictor f of its region, so a header subject's row is empty.
std::unique_ptr<Survey> make_survey(const SurveyPlan& plan) {
    auto s = std::make_unique<Survey>();
    s->params_values.resize(plan.params_fields.size());
    s->used_params_values.resize(plan.params_fields.size());
    s->control_values.resize(plan.control_fields.size());
    s->subject_values.resize(plan.subjects.size());
    s->used_subject_values.resize(plan.subjects.size());
    s->joint.resize(plan.subjects.size());
    for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
        s->joint[i].resize(predictors_of(plan, plan.subjects[i].region).size());
    }
    return s;
}

namespace {

// Stops at the shorter vector and never grows `into`. Both sides should come from make_survey()
// with the same plan, or the tallies past the shorter end are dropped.
template <typename T> void add_each(std::vector<T>& into, const std::vector<T>& from) {
    for (std::size_t i = 0; i < into.size() && i < from.size(); ++i) {
        into[i].add_all(from[i]);
    }
}

template <std::size_t N, std::size_t M>
void add_arrays(std::array<std::array<std::uint64_t, M>, N>& into,
                const std::array<std::array<std::uint64_t, M>, N>& from) {
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < M; ++j) {
            into[i][j] += from[i][j];
        }
    }
}

} // namespace

void add_survey(Survey& into, const Survey& from) {
    // A minimum means something only once a file has been read, so a side with none is ignored:
    // merging a minimum of 300 into an empty Survey gives 300, and a later 200 gives 200. This has
    // to come before files_read is summed below, since it tests the old count.
    if (from.files_read != 0) {
        into.size_min =
            into.files_read == 0 ? from.size_min : std::min(into.size_min, from.size_min);
        into.size_max = std::max(into.size_max, from.size_max);
    }
    into.files_read += from.files_read;
    into.files_not_read += from.files_not_read;
    into.size_total += from.size_total;
    into.headers += from.headers;
    into.blocks += from.blocks;
    into.used_blocks += from.used_blocks;
    into.records += from.records;
    add_arrays(into.header_bytes, from.header_bytes);
    add_arrays(into.params_bytes, from.params_bytes);
    add_arrays(into.used_params_bytes, from.used_params_bytes);
    add_arrays(into.control_bytes, from.control_bytes);
    into.magic.add_all(from.magic);
    add_each(into.params_values, from.params_values);
    add_each(into.used_params_values, from.used_params_values);
    add_each(into.control_values, from.control_values);
    add_each(into.subject_values, from.subject_values);
    add_each(into.used_subject_values, from.used_subject_values);
    for (std::size_t i = 0; i < into.joint.size() && i < from.joint.size(); ++i) {
        add_each(into.joint[i], from.joint[i]);
    }
    into.directory_last_word.add_all(from.directory_last_word);
    into.directories += from.directories;
    // These tables have fixed sizes, so they merge in full whatever the plan.
    for (std::size_t t = 0; t < track_kinds; ++t) {
        for (std::size_t k = 0; k < event_kinds; ++k) {
            EventTally& a = into.events[t][k];
            const EventTally& b = from.events[t][k];
            a.count += b.count;
            for (std::size_t f = 0; f < most_event_fields; ++f) {
                a.fields[f].add_all(b.fields[f]);
            }
        }
    }
    into.tracks += from.tracks;
    into.tracks_without_end += from.tracks_without_end;
    into.tracks_into_next += from.tracks_into_next;
    into.tracks_with_bytes_after += from.tracks_with_bytes_after;
    into.bytes_after_tracks += from.bytes_after_tracks;
}

// Returns null for a slot the kind doesn't use as well as for an index past the last, so a caller
// can count up until null. Rows must follow the order of EventKind, and columns that of
// event_field_values().
const char* event_field_name(EventKind kind, std::size_t field) {
    using K = EventKind;
    static constexpr const char* names[event_kinds][most_event_fields] = {
        {"time", "note", "velocity", "length", nullptr},
        {"time", "bend", nullptr, nullptr, nullptr},
        {"time", "aftertouch", nullptr, nullptr, nullptr},
        {"time", "program", nullptr, nullptr, nullptr},
        {"time", "controller", "value", nullptr, nullptr},
        {"bpm", nullptr, nullptr, nullptr, nullptr},
        {"bar", "meter", nullptr, nullptr, nullptr},
        {"end_value", nullptr, nullptr, nullptr, nullptr},
        {"time", "setting", "value", nullptr, nullptr},
        {"time", "chord_type", "root", "bass", "tensions"},
        {"class", "b1_b2", nullptr, nullptr, nullptr},
    };
    // Checks the number of kinds only; their order has to be kept by hand.
    static_assert(static_cast<std::size_t>(K::unknown) + 1 == event_kinds);
    return field < most_event_fields ? names[static_cast<std::size_t>(kind)][field] : nullptr;
}

// Indexed by the enum's value without a range check, so a new kind needs its name at the matching
// place.
const char* event_kind_name(EventKind kind) {
    static constexpr const char* names[event_kinds] = {
        "NOTE", "BEND",      "AFTERTOUCH", "PROGRAM", "CONTROLLER", "TEMPO",
        "BAR",  "END TRACK", "SETTING",    "CHORD",   "unknown"};
    return names[static_cast<std::size_t>(kind)];
}

const char* track_kind_name(TrackKind kind) {
    static constexpr const char* names[track_kinds] = {"KBD",     "CTRL",  "CHORD",
                                                       "unnamed", "extra", "tempo"};
    return names[static_cast<std::size_t>(kind)];
}

void SurveyVisitor::header(const BsqHeader& header) {
    const std::uint8_t* bytes = record_bytes(header);
    ++s_.headers;
    add_bytes(s_.header_bytes.data(), bytes, header_size);
    // The first four bytes as a little-endian number: 01 02 03 04 gives 0x04030201. Each is
    // widened before the shift, so the top byte can't reach a sign bit.
    s_.magic.add(std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8U |
                 std::uint64_t{bytes[2]} << 16U | std::uint64_t{bytes[3]} << 24U);
    for (std::size_t i = 0; i < plan_.subjects.size(); ++i) {
        const Subject& subject = plan_.subjects[i];
        if (subject.region == FieldRegion::header) {
            s_.subject_values[i].add(subject.value(bytes));
        }
    }
}

void SurveyVisitor::bseq(std::int16_t, const BseqParams& params, BseqUse use) {
    count_block(params, use == BseqUse::used);
}

// Counts a block once in the overall tallies and, when `used`, again in the used ones, which are
// therefore a subset. params_bytes covers the whole block, track_control included.
void SurveyVisitor::count_block(const BseqParams& params, bool used) {
    const std::uint8_t* bytes = record_bytes(params);
    ++s_.blocks;
    add_bytes(s_.params_bytes.data(), bytes, params_size);
    if (used) {
        ++s_.used_blocks;
        add_bytes(s_.used_params_bytes.data(), bytes, params_size);
    }
    for (std::size_t f = 0; f < plan_.params_fields.size(); ++f) {
        const std::uint64_t value = predictor_value(plan_.params_fields[f], bytes);
        s_.params_values[f].add(value);
        if (used) {
            s_.used_params_values[f].add(value);
        }
    }
    // All the block's control records go into the same tallies, so one block adds
    // track_control_count values to each; `records` is the matching total.
    for (std::int16_t k = 0; k < track_control_count; ++k) {
        const std::uint8_t* record = record_bytes(params.track_control[k]);
        ++s_.records;
        add_bytes(s_.control_bytes.data(), record, sizeof(TrackControl));
        for (std::size_t f = 0; f < plan_.control_fields.size(); ++f) {
            s_.control_values[f].add(predictor_value(plan_.control_fields[f], record));
        }
    }
    for (std::size_t i = 0; i < plan_.subjects.size(); ++i) {
        const Subject& subject = plan_.subjects[i];
        if (subject.region == FieldRegion::params) {
            const std::uint32_t value = subject.value(bytes);
            s_.subject_values[i].add(value);
            if (used) {
                s_.used_subject_values[i].add(value);
            }
            for (std::size_t f = 0; f < plan_.params_fields.size(); ++f) {
                // One key holds the pair, the predictor in the high 32 bits and the piece in the
                // low: 5 and 7 give 0x0000000500000007. Pairs are taken from every block, used or
                // not.
                s_.joint[i][f].add(predictor_value(plan_.params_fields[f], bytes) << 32U | value);
            }
        } else if (subject.region == FieldRegion::control) {
            // Piece and predictors are read from the same record, so a control piece is paired
            // with its own track's fields and not with those of the block.
            for (std::int16_t k = 0; k < track_control_count; ++k) {
                const std::uint8_t* record = record_bytes(params.track_control[k]);
                const std::uint32_t value = subject.value(record);
                s_.subject_values[i].add(value);
                if (used) {
                    s_.used_subject_values[i].add(value);
                }
                for (std::size_t f = 0; f < plan_.control_fields.size(); ++f) {
                    s_.joint[i][f].add(predictor_value(plan_.control_fields[f], record) << 32U |
                                       value);
                }
            }
        }
    }
}

void SurveyVisitor::directory(const TrackDirectory& directory) {
    const std::uint8_t* bytes = record_bytes(directory);
    ++s_.directories;
    s_.directory_last_word.add(word_le({bytes[directory_size - 2], bytes[directory_size - 1]}));
    // Drops the starts of any directory visited before; entries past the count are stale and must
    // not be read.
    start_count_ = 0;
    for (std::int16_t bseq = 0; bseq < bseq_count; ++bseq) {
        // Unused BSEQs and empty tracks are left out, so that their offsets can't serve as the
        // limit of a real track.
        if (bseq_is_unused(directory, bseq)) {
            continue;
        }
        for (std::int16_t track = 0; track < tracks_per_bseq; ++track) {
            if (!track_is_empty(directory, bseq, track)) {
                starts_[start_count_++] = track_start_offset(directory, bseq, track);
            }
        }
    }
    // track() does a binary search on these. Duplicates may stay, as it looks for a strictly
    // greater start.
    std::sort(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(start_count_));
}

void SurveyVisitor::track(std::int16_t, std::int16_t, std::uint32_t start) {
    ++s_.tracks;
    // The next track's start in the file, or the file's end.
    const std::uint32_t* first = starts_.data();
    const std::uint32_t* last = first + start_count_;
    // Tracks that share a start get the same limit. With starts 100, 200, 200 and 350 in a file of
    // 500 bytes, a track at 200 has the limit 350 and the one at 350 has 500.
    const std::uint32_t* next = std::upper_bound(first, last, start);
    limit_ = next != last ? std::uint64_t{*next} : size_;
    end_ = start;
    ended_ = false;
}

// Takes events up to and including the first END TRACK and returns how many it took, which is less
// than block.count only when END TRACK came before the block's last event.
std::uint32_t SurveyVisitor::events(const TrackEvents& block, std::int16_t track) {
    EventTally* const tallies = s_.events[static_cast<std::size_t>(track_kind(track))].data();
    std::uint32_t taken = 0;
    ended_ = false;
    while (taken < block.count && !ended_) {
        const TrackEvent event = block.at(taken++);
        const EventWord& e = event.word;
        const DecodedEvent d = decode_event(e, track);
        EventTally& tally = tallies[static_cast<std::size_t>(d.kind)];
        ++tally.count;
        const auto values = event_field_values(d, e);
        // Stops at the first slot without a name, so the zero filling is not tallied as a value; a
        // tempo event adds to field 0 alone.
        for (std::size_t f = 0; f < most_event_fields && event_field_name(d.kind, f) != nullptr;
             ++f) {
            tally.fields[f].add(values[f]);
        }
        // The offset just past this event, to be compared with limit_ once the track is done.
        end_ = event.offset + sizeof e;
        ended_ = is_end_track(e);
    }
    return taken;
}

void SurveyVisitor::events_end(bool read_ok) {
    // A failed read says nothing about how the track ends. track() has already counted it, so
    // `tracks` includes such tracks.
    if (!read_ok) {
        return;
    }
    // A track whose END TRACK lies past the next track's start ran into
    // it, and has none of its own.
    if (!ended_ || end_ > limit_) {
        ++s_.tracks_without_end;
    }
    if (end_ > limit_) {
        ++s_.tracks_into_next;
    } else if (ended_ && limit_ > end_) {
        ++s_.tracks_with_bytes_after;
        s_.bytes_after_tracks += limit_ - end_;
    }
}

// The visitor tallies straight into `survey`, so what it counted before a failed walk stays there;
// only the sizes and files_read leave that file out.
bool survey_file(Input& in, const SurveyPlan& plan, Survey& survey) {
    SurveyVisitor visitor(plan, survey);
    if (walk_file(in, visitor) != ReadStatus::ok) {
        ++survey.files_not_read;
        return false;
    }
    const std::uint64_t size = visitor.file_size();
    // Tests files_read before it is raised below, so the first file read sets the minimum whatever
    // size_min held.
    survey.size_min = survey.files_read == 0 ? size : std::min(survey.size_min, size);
    survey.size_max = std::max(survey.size_max, size);
    survey.size_total += size;
    ++survey.files_read;
    return true;
}

} // namespace bsq
