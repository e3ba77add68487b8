/*
 * Turns the counts of a finished survey into two reports, one of plain text and one of JSON. Both
 * go through the plan's fields and pieces region by region and find the counts by position in the
 * plan, so the plan and the survey must belong together. predictions() weighs how well the fields
 * foretell a piece's value and rule_text() puts the strongest of them into words; both reports use
 * these, and the same value texts, so that they agree. The plan and the survey are only read, and
 * the result grows by appending to one string.
 */
#include "survey/report.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>

namespace bsq {

namespace {

// ---- words -----------------------------------------------------------------

// Appends printf's text of `format`, of any length.
template <typename... Args> void add(std::string& to, const char* format, Args... args) {
    // Without arguments the format is appended as it stands, so a percent sign in it is plain text
    // and is written once, not doubled.
    if constexpr (sizeof...(Args) == 0) {
        to += format;
    } else {
        // The first call only measures, the second writes. The string may move when it is resized
        // between them, so no argument may point into `to`. A failed or empty result appends
        // nothing.
        const int n = std::snprintf(nullptr, 0, format, args...);
        if (n > 0) {
            const std::size_t at = to.size();
            // One byte more than the text, because snprintf also writes a terminating zero; the
            // resize after it cuts that byte off again.
            to.resize(at + static_cast<std::size_t>(n) + 1);
            (void)std::snprintf(to.data() + at, static_cast<std::size_t>(n) + 1, format, args...);
            to.resize(at + static_cast<std::size_t>(n));
        }
    }
}

// "%llu" needs an unsigned long long, while std::uint64_t is unsigned long on some platforms.
unsigned long long ull(std::uint64_t n) {
    return static_cast<unsigned long long>(n);
}

const char* region_name(FieldRegion region) {
    switch (region) {
    case FieldRegion::header: return "header";
    case FieldRegion::params: return "params";
    case FieldRegion::control: return "control";
    }
    return "";
}

const char* unit_of(FieldRegion region) {
    // The counts of the control region are of single track control records, several to a BSEQ, so
    // the "N of N" of a rule needs another unit there.
    return region == FieldRegion::control ? "records" : "BSEQs";
}

// " bit 6", " bits 5-7", " bits 0x5A"; nothing for a whole byte.
std::string bits_text(std::uint8_t mask) {
    std::string text;
    if (mask == 0xFF || mask == 0) {
        return text;
    }
    const int low = std::countr_zero(mask);
    const int high = 7 - std::countl_zero(mask);
    // Shifted down to bit 0, an unbroken run is one less than a power of two, so adding 1 clears
    // it. 0x60 gives low 5, high 6 and run 3, and 3 & 4 is 0: "bits 5-6". 0x5A gives run 0x2D, and
    // 0x2D & 0x2E is not 0, so the mask itself is shown.
    const unsigned run = static_cast<unsigned>(mask) >> static_cast<unsigned>(low);
    if (low == high) {
        add(text, " bit %d", low);
    } else if ((run & (run + 1)) == 0) {
        add(text, " bits %d-%d", low, high);
    } else {
        add(text, " bits 0x%02X", mask);
    }
    return text;
}

// What the listing prints of a field holding the stored value `value`.
std::string field_value_text(const Field& field, std::uint64_t value) {
    // The value is put back into an otherwise zero record at the field's own place, so that
    // shown_text() words it just as the listing does. The record has the size of a parameter
    // block, and the field's offset and width must fit in it.
    std::uint8_t record[params_size] = {};
    if (field.bit != whole) {
        // A one-bit field is counted as 0 or 1, so its value has to be moved up to the bit it is
        // stored in: 1 for bit 6 becomes 0x40.
        record[field.offset] =
            static_cast<std::uint8_t>((value & 1U) << static_cast<unsigned>(field.bit));
    } else {
        record[field.offset] = static_cast<std::uint8_t>(value & 0xFFU);
        // Two-byte fields are stored low byte first: 0x0123 becomes 23 01.
        if (field.width == 2) {
            record[field.offset + 1] = static_cast<std::uint8_t>(value >> 8U);
        }
    }
    std::string text(shown_text(field, record).view());
    // Trailing blanks would otherwise stand before the " x12" of a count.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    // A field whose shown text is empty or blank is given as its stored number, so that its count
    // still has a label.
    if (text.empty()) {
        add(text, "%llu", ull(value));
    }
    return text;
}

std::string subject_name(const Subject& s) {
    std::string text;
    add(text, "byte %u%s", unsigned{s.offset}, bits_text(s.mask).c_str());
    if (s.piece != nullptr) {
        // A named piece keeps its place in brackets after the name; one without a name is known by
        // its place alone.
        text = s.piece->name + " (" + text + ")";
    }
    return text;
}

std::string subject_value_text(const Subject& s, std::uint64_t value) {
    std::string text;
    if (s.piece != nullptr) {
        // A named piece shows the value's own name if it has one, else the number in decimal. An
        // unnamed piece shows hex, at least two digits.
        const ValueName* name = value_name(*s.piece, static_cast<std::uint32_t>(value));
        if (name != nullptr) {
            return name->text;
        }
        add(text, "%llu", ull(value));
    } else {
        add(text, "%02llX", ull(value));
    }
    return text;
}

template <std::size_t N> std::uint64_t varying_bits(const ValueCounts<N>& c) {
    // Comparing with one value is enough: a bit that differs between two values differs from the
    // first in one of them. 0x40, 0x41 and 0x43 give 0, 1 and 3, together 0x03. With no values the
    // loop is not entered and the result is 0.
    const std::vector<ValueCount> values = sorted_counts(c);
    std::uint64_t bits = 0;
    for (const ValueCount& v : values) {
        bits |= v.value ^ values.front().value;
    }
    return bits;
}

// "00 x12, 7F x3 (+2 more)" of the most frequent values.
template <std::size_t N, typename Name>
std::string top_values(const ValueCounts<N>& c, const Name& name, std::size_t most = 4) {
    const std::vector<ValueCount> values = sorted_counts(c);
    std::string text;
    for (std::size_t i = 0; i < values.size() && i < most; ++i) {
        add(text, "%s%s x%llu", i == 0 ? "" : ", ", name(values[i].value).c_str(),
            ull(values[i].count));
    }
    // Six distinct values with `most` at 4 leave a rest of 2. The min() keeps the unsigned
    // subtraction from wrapping when there are fewer than `most`.
    const std::size_t rest = values.size() - std::min(values.size(), most);
    // Counts in `others` have no value to list, so they are told of even when the rest is 0.
    if (rest != 0 || c.others != 0) {
        add(text, " (+%llu more%s)", ull(rest), c.others != 0 ? ", and others" : "");
    }
    return text;
}

// The same of a field's values, those that the listing names alike (ON of
// any value but 0) counted together.
template <std::size_t N>
std::string field_values_text(const ValueCounts<N>& c, const Field& field, std::size_t most = 4) {
    std::vector<std::pair<std::string, std::uint64_t>> named;
    for (const ValueCount& v : sorted_counts(c)) {
        const std::string text = field_value_text(field, v.value);
        // Values are matched by their text, not their number, and the first one met makes the
        // entry to which later ones add.
        const auto same = std::find_if(named.begin(), named.end(),
                                       [&text](const auto& n) { return n.first == text; });
        if (same != named.end()) {
            same->second += v.count;
        } else {
            named.emplace_back(text, v.count);
        }
    }
    // Adding up can change the order: counts of 6 for OFF and 4 and 3 for two values shown as ON
    // become ON x7, OFF x6. Equal counts keep the order in which they were met.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    // "none" needs both to be empty; counts in `others` alone still give the closing bracket
    // below.
    if (named.empty() && c.others == 0) {
        return "none";
    }
    for (std::size_t i = 0; i < named.size() && i < most; ++i) {
        add(text, "%s%s x%llu", i == 0 ? "" : ", ", named[i].first.c_str(), ull(named[i].second));
    }
    const std::size_t rest = named.size() - std::min(named.size(), most);
    if (rest != 0 || c.others != 0) {
        add(text, " (+%llu more%s)", ull(rest), c.others != 0 ? ", and others" : "");
    }
    return text;
}

const std::vector<Predictor>& predictors_for(const SurveyPlan& plan, FieldRegion region) {
    // The header region has no predictors. The function returns a reference, so the empty list
    // must be static to outlive the call. A position in the returned list is also the index into
    // the survey's counts of that region.
    static const std::vector<Predictor> none;
    return region == FieldRegion::params    ? plan.params_fields
           : region == FieldRegion::control ? plan.control_fields
                                            : none;
}

// ---- the predictions ---------------------------------------------------------

struct Group {
    // Of the records in which the field holds one value: how many there are, and the piece's most
    // frequent value among them with its count.
    std::uint64_t total = 0;
    std::uint64_t best = 0;
    std::uint64_t best_value = 0;
};

// Splits the joint counts by field value. A key has the field's value in its high 32 bits and the
// piece's in its low 32: 0x0000000300000040 is field value 3 with piece value 0x40. The map runs
// by rising field value, and that is the order in which rules name them.
std::map<std::uint64_t, Group> groups_of(const JointCounts& joint) {
    std::map<std::uint64_t, Group> groups;
    for (const ValueCount& pair : sorted_counts(joint)) {
        Group& g = groups[pair.value >> 32U];
        g.total += pair.count;
        // Strictly greater, so of equally frequent piece values the one met first stays.
        if (pair.count > g.best) {
            g.best = pair.count;
            g.best_value = pair.value & 0xFFFFFFFFU;
        }
    }
    return groups;
}

} // namespace

// Measures how well each field of the region foretells subject `i`, best first. For one field
// value the guess is the piece's most frequent value beside it; the share of right guesses is then
// compared with guessing without the field. Fields that cannot be judged are left out, so the
// result may be empty.
std::vector<Prediction> predictions(const SurveyPlan& plan, const Survey& survey, std::size_t i) {
    std::vector<Prediction> found;
    const FieldCounts& own = survey.subject_values[i];
    const std::vector<ValueCount> values = sorted_counts(own);
    // A constant piece has nothing to foretell. Two values or more also keep the baseline below 1,
    // which the division by 1 - baseline relies on.
    if (values.size() < 2 || own.total == 0) {
        return found;
    }
    // The share of right guesses when the most frequent value is named every time: 80 of 100 gives
    // 0.8. It relies on sorted_counts() putting that value first.
    const double baseline =
        static_cast<double>(values.front().count) / static_cast<double>(own.total);
    const std::size_t count = predictors_for(plan, plan.subjects[i].region).size();
    for (std::size_t f = 0; f < count; ++f) {
        const JointCounts& joint = survey.joint[i][f];
        if (joint.others != 0) {
            continue; // too many pairs to judge
        }
        const std::map<std::uint64_t, Group> groups = groups_of(joint);
        std::uint64_t judged = 0;
        std::uint64_t right = 0;
        bool pure = true;
        for (const auto& [value, g] : groups) {
            // Stays true while no field value comes with two different piece values. Groups of one
            // record count here too, though they are left out of the score.
            pure = pure && g.best == g.total;
            // A field value seen once agrees with itself whatever the piece holds, so it would
            // raise the score without proving anything.
            if (g.total >= 2) {
                judged += g.total;
                right += g.best;
            }
        }
        // The judged groups must cover at least half of the records: of 10, 4 are too few and 5
        // will do. The test for 0 keeps the division below defined.
        if (judged * 2 < joint.total || judged == 0) {
            continue; // most field values seen once: nothing to tell
        }
        Prediction p;
        p.predictor = f;
        p.judged = judged;
        p.determinism = static_cast<double>(right) / static_cast<double>(judged);
        // The part of the possible improvement that was reached: a determinism of 0.95 over a
        // baseline of 0.8 is 0.15 of 0.2, a gain of 0.75. A field that does worse than the
        // baseline gets 0.
        p.gain = std::max(0.0, (p.determinism - baseline) / (1.0 - baseline));
        // Exact means one to one, in both directions. Three field values that lead to two piece
        // values are pure but not exact, since the piece then does not tell which field value it
        // was.
        p.exact = pure && groups.size() == values.size() && own.others == 0;
        p.values = groups.size();
        found.push_back(p);
    }
    // By gain, then determinism, which still separates fields whose gain was cut to 0, then the
    // fewer field values, as the simpler explanation. Full ties stay in the order of the plan.
    std::stable_sort(found.begin(), found.end(), [](const Prediction& a, const Prediction& b) {
        if (a.gain != b.gain) {
            return a.gain > b.gain;
        }
        return a.determinism != b.determinism ? a.determinism > b.determinism : a.values < b.values;
    });
    return found;
}

namespace {

// The rule in words of a piece that follows `p`'s field, or "".
std::string rule_text(const SurveyPlan& plan, const Survey& survey, std::size_t i,
                      const Prediction& p) {
    const Subject& s = plan.subjects[i];
    const Predictor& field = predictors_for(plan, s.region)[p.predictor];
    const JointCounts& joint = survey.joint[i][p.predictor];
    const std::map<std::uint64_t, Group> groups = groups_of(joint);
    const char* unit = unit_of(s.region);
    std::string text;
    std::string place;
    add(place, "byte %u", unsigned{s.offset});
    // Exact rules hold without exception, so joint.total stands on both sides of their "N of N".
    // The forms are tried from the most specific to the most general, and the first that fits
    // returns.
    if (p.exact) {
        const std::vector<ValueCount> values = sorted_counts(survey.subject_values[i]);
        // The bits in which the two values differ: 0x01 and 0x41 give 0x40, a single bit, so the
        // rule can speak of bit 6 alone. This comes before the test for a copy, so a byte of 0 and
        // 1 that equals its field is told as a bit.
        const std::uint64_t diff = values.size() == 2 ? values[0].value ^ values[1].value : 0;
        if (s.piece == nullptr && values.size() == 2 && std::has_single_bit(diff)) {
            const std::uint64_t set =
                (values[0].value & diff) != 0 ? values[0].value : values[1].value;
            // The match is one to one, so just one field value goes with the value that has the
            // bit set, and one sentence is added.
            for (const auto& [value, g] : groups) {
                if (g.best_value == set) {
                    add(text, "%s bit %d is set exactly when %s is %s: %llu of %llu %s",
                        place.c_str(), std::countr_zero(diff), field.name.c_str(),
                        field_value_text(*field.field, value).c_str(), ull(joint.total),
                        ull(joint.total), unit);
                }
            }
            return text;
        }
        // A copy is claimed for an unnamed whole byte alone, and one field value whose low byte
        // differs from the piece's value is enough to drop it.
        bool copies = s.piece == nullptr && s.mask == 0xFF;
        for (const auto& [value, g] : groups) {
            copies = copies && g.best_value == (value & 0xFFU);
        }
        if (copies) {
            add(text, "%s holds %s's stored value: %llu of %llu %s", place.c_str(),
                field.name.c_str(), ull(joint.total), ull(joint.total), unit);
            return text;
        }
        // Up to four pairs are spelled out, the place named once and "; " between them; with more,
        // the sentence gives their number instead.
        if (groups.size() <= 4) {
            add(text, "%s", place.c_str());
            const char* between = " is ";
            for (const auto& [value, g] : groups) {
                add(text, "%s%s exactly when %s is %s", between,
                    subject_value_text(s, g.best_value).c_str(), field.name.c_str(),
                    field_value_text(*field.field, value).c_str());
                between = "; ";
            }
            add(text, ": %llu of %llu %s", ull(joint.total), ull(joint.total), unit);
            return text;
        }
        add(text, "%s takes one value for each of the %zu values of %s: %llu of %llu %s",
            place.c_str(), groups.size(), field.name.c_str(), ull(joint.total), ull(joint.total),
            unit);
        return text;
    }
    // The field's values that always come with one value of the piece.
    std::size_t told = 0;
    // Field values seen once are passed over, as in the scoring, and three are told at most, by
    // rising field value. When none qualifies the text stays empty and the caller writes no rule.
    for (const auto& [value, g] : groups) {
        if (g.total >= 2 && g.best == g.total && told < 3) {
            add(text, "%swhen %s is %s, %s is %s: %llu of %llu %s", told == 0 ? "" : "; ",
                field.name.c_str(), field_value_text(*field.field, value).c_str(), place.c_str(),
                subject_value_text(s, g.best_value).c_str(), ull(g.total), ull(g.total), unit);
            ++told;
        }
    }
    return text;
}

// ---- the text ----------------------------------------------------------------

// A line of a region's table: a field, or a piece.
struct Row {
    // What a row is follows from the two indices: one of them set means a field or a piece; both
    // at -1 mean the name if `name` is set, else the header's magic.
    std::uint32_t offset;
    std::uint8_t mask;
    int predictor = -1; // a field's row
    int subject = -1;   // a piece's row
    bool name = false;  // the BSEQ's name
};

std::vector<Row> rows_of(const SurveyPlan& plan, FieldRegion region) {
    std::vector<Row> rows;
    if (region == FieldRegion::params) {
        rows.push_back({0, 0xFF, -1, -1, true});
    }
    if (region == FieldRegion::header) {
        rows.push_back({0, 0xFF, -1, -1, false});
    }
    const std::vector<Predictor>& fields = predictors_for(plan, region);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // A field's offset counts from the record that holds it, so the base is added to place it
        // in the region beside the pieces.
        rows.push_back({std::uint32_t{fields[f].base} + fields[f].field->offset,
                        field_mask(*fields[f].field), static_cast<int>(f), -1, false});
    }
    for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
        if (plan.subjects[i].region == region) {
            rows.push_back(
                {plan.subjects[i].offset, plan.subjects[i].mask, -1, static_cast<int>(i), false});
        }
    }
    // Bits of one byte are ordered by their lowest bit, and on a tie fields stay before pieces, as
    // they were added first. region_text() needs rising offsets to join neighbouring bytes.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.offset != b.offset ? a.offset < b.offset
                                    : std::countr_zero(a.mask) < std::countr_zero(b.mask);
    });
    return rows;
}

// Bytes, then bits unless the mask is a whole byte: "12", "12-13", "12.6", "12.4-7".
std::string place_text(std::uint32_t first, std::uint32_t last, std::uint8_t mask) {
    std::string text;
    if (first == last) {
        add(text, "%u", first);
    } else {
        add(text, "%u-%u", first, last);
    }
    if (mask != 0xFF) {
        const int low = std::countr_zero(mask);
        const int high = 7 - std::countl_zero(mask);
        if (low == high) {
            add(text, ".%d", low);
        } else {
            add(text, ".%d-%d", low, high);
        }
    }
    return text;
}

void add_row(std::string& to, const std::string& place, const std::string& what,
             const std::string& values) {
    // The widths are minimums: a longer place or name is printed whole and pushes the rest of its
    // line to the right.
    add(to, "  %-9s %-22s %s\n", place.c_str(), what.c_str(), values.c_str());
}

std::string subject_values_text(const Subject& s, const FieldCounts& c) {
    const std::vector<ValueCount> values = sorted_counts(c);
    const auto name = [&s](std::uint64_t v) { return subject_value_text(s, v); };
    std::string text;
    if (values.empty()) {
        return "none";
    }
    // Called constant when no counts are in `others`; otherwise the line below says "1+ values".
    if (values.size() == 1 && c.others == 0) {
        return "constant " + name(values.front().value);
    }
    add(text, "%zu%s values: %s; varies 0x%02llX", values.size(), c.others != 0 ? "+" : "",
        top_values(c, name).c_str(), ull(varying_bits(c)));
    return text;
}

// Tells whether the row is an unnamed whole byte with one value throughout, the kind that
// region_text() joins. `value` is set when the answer is true and is left alone otherwise.
bool is_plain_constant(const SurveyPlan& plan, const Survey& survey, const Row& row,
                       std::uint64_t& value) {
    if (row.subject < 0) {
        return false;
    }
    const auto i = static_cast<std::size_t>(row.subject);
    if (plan.subjects[i].piece != nullptr || plan.subjects[i].mask != 0xFF) {
        return false;
    }
    const std::vector<ValueCount> values = sorted_counts(survey.subject_values[i]);
    if (values.size() != 1 || survey.subject_values[i].others != 0) {
        return false;
    }
    value = values.front().value;
    return true;
}

void region_text(std::string& to, const SurveyPlan& plan, const Survey& survey,
                 FieldRegion region) {
    const std::vector<Row> rows = rows_of(plan, region);
    const std::vector<Predictor>& fields = predictors_for(plan, region);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (row.name) {
            add_row(to, "0-9", "name", "the BSEQ's name");
        } else if (row.predictor < 0 && row.subject < 0) {
            const auto name = [](std::uint64_t v) {
                std::string t = "\"";
                for (unsigned k = 0; k < 4; ++k) {
                    // The first byte of the file is the lowest of the number, so 0x44434241 reads
                    // "ABCD". Bytes outside printable ASCII become dots, whether char is signed or
                    // not: as negative numbers they fail the first test, as large ones the second.
                    const auto c = static_cast<char>((v >> (8U * k)) & 0xFFU);
                    t += c >= 0x20 && c < 0x7F ? c : '.';
                }
                return t + "\"";
            };
            add_row(to, "0-3", "magic", top_values(survey.magic, name));
        } else if (row.predictor >= 0) {
            const auto f = static_cast<std::size_t>(row.predictor);
            const Field& field = *fields[f].field;
            std::string values = field_values_text(
                region == FieldRegion::control ? survey.control_values[f] : survey.params_values[f],
                field);
            if (region == FieldRegion::params) {
                // The used BSEQs are a second set of counts under the same index, shown to three
                // values here instead of four to keep the line short.
                values += " | used: " + field_values_text(survey.used_params_values[f], field, 3);
            }
            add_row(to, place_text(row.offset, row.offset + field.width - 1U, row.mask),
                    fields[f].name, values);
        } else {
            const auto i = static_cast<std::size_t>(row.subject);
            const Subject& s = plan.subjects[i];
            std::uint64_t value = 0;
            std::size_t last = r;
            if (is_plain_constant(plan, survey, row, value)) {
                std::uint64_t next = 0;
                // Joins the following bytes while they are adjacent and hold the same constant:
                // 20, 21 and 22 at 00 become one row "20-22". A field, a named piece, a gap in the
                // offsets or another value ends the run.
                while (last + 1 < rows.size() && rows[last + 1].offset == rows[last].offset + 1 &&
                       is_plain_constant(plan, survey, rows[last + 1], next) && next == value) {
                    ++last;
                }
            }
            // A named piece ends by its own size. For the others `last` is still `r` unless bytes
            // were joined, so the end is the byte itself.
            const std::uint32_t end =
                s.piece != nullptr ? row.offset + s.piece->size - 1U : rows[last].offset;
            std::string values = subject_values_text(s, survey.subject_values[i]);
            if (region == FieldRegion::params) {
                values += " | used: " + subject_values_text(s, survey.used_subject_values[i]);
            }
            add_row(to, place_text(row.offset, end, row.mask),
                    s.piece != nullptr ? s.piece->name : std::string("not read"), values);
            // Steps over the joined rows; the loop's ++r then goes to the first row after them.
            r = last;
        }
    }
}

void follows_text(std::string& to, const SurveyPlan& plan, const Survey& survey) {
    add(to, "\nwhat the unread pieces follow (conditional determinism, gain over the "
            "piece's most frequent value):\n");
    bool any = false;
    for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
        const Subject& s = plan.subjects[i];
        // Header pieces have no fields to follow, and a piece with fewer than two values has
        // nothing to explain.
        if (s.region == FieldRegion::header || sorted_counts(survey.subject_values[i]).size() < 2) {
            continue;
        }
        any = true;
        const std::vector<Prediction> found = predictions(plan, survey, i);
        const std::vector<Predictor>& fields = predictors_for(plan, s.region);
        std::string best;
        for (std::size_t k = 0; k < found.size() && k < 3; ++k) {
            add(best, "%s%s %.0f%% (gain %.0f%%)", k == 0 ? "" : ", ",
                fields[found[k].predictor].name.c_str(), 100 * found[k].determinism,
                100 * found[k].gain);
        }
        // The list is sorted by gain, so the front one decides; the two behind it are shown for
        // comparison only.
        const bool follows = !found.empty() && found.front().gain >= follows_gain;
        std::string place = std::string(region_name(s.region)) + " " + subject_name(s);
        if (follows) {
            add(to, "  %-28s follows %s\n", place.c_str(), best.c_str());
            const std::string rule = rule_text(plan, survey, i, found.front());
            if (!rule.empty()) {
                add(to, "  %-28s %s\n", "", rule.c_str());
            }
        } else {
            // An empty `best` means that no field could be judged, which is not the same as fields
            // that were judged and found weak. The last argument closes the bracket that " (best:
            // " opened.
            add(to, "  %-28s follows nothing%s%s%s\n", place.c_str(),
                best.empty() ? " (no field judged: too many pairs of values, or too few of "
                               "each value)"
                             : " (best: ",
                best.c_str(), best.empty() ? "" : ")");
        }
    }
    if (!any) {
        add(to, "  no unread piece varies\n");
    }
}

// Words one value of field `f` of an event. The values are counted as unsigned numbers, so the
// kind and the field decide whether one is read as two bytes in hex, a signed number or a plain
// count.
std::string event_value_text(EventKind kind, std::size_t f, std::uint64_t v) {
    std::string text;
    if (kind == EventKind::unknown && f == 1) {
        add(text, "%02llX %02llX", ull(v >> 8U), ull(v & 0xFFU));
    } else if ((kind == EventKind::bend && f == 1) || (kind == EventKind::aftertouch && f == 1) ||
               kind == EventKind::end_track) {
        // The low 16 bits are read as a signed number: 65535 is shown as -1.
        add(text, "%d", static_cast<int>(static_cast<std::int16_t>(v)));
    } else {
        add(text, "%llu", ull(v));
    }
    return text;
}

void events_text(std::string& to, const Survey& survey) {
    add(to, "\nevents:\n");
    for (std::size_t t = 0; t < track_kinds; ++t) {
        for (std::size_t k = 0; k < event_kinds; ++k) {
            const EventTally& tally = survey.events[t][k];
            if (tally.count == 0) {
                continue;
            }
            const auto kind = static_cast<EventKind>(k);
            add(to, "  %-8s %-11s %llu\n", track_kind_name(static_cast<TrackKind>(t)),
                event_kind_name(kind), ull(tally.count));
            // The fields of a kind end at the first one without a name. The bound is tested first,
            // so no index past the last field is asked for.
            for (std::size_t f = 0; f < most_event_fields && event_field_name(kind, f); ++f) {
                const auto name = [kind, f](std::uint64_t v) {
                    return event_value_text(kind, f, v);
                };
                const std::vector<ValueCount> values = sorted_counts(tally.fields[f]);
                add(to, "    %-10s %zu%s values: %s\n", event_field_name(kind, f), values.size(),
                    tally.fields[f].others != 0 ? "+" : "",
                    top_values(tally.fields[f], name, 6).c_str());
            }
        }
    }
    add(to,
        "\ntracks: %llu read, %llu without END TRACK, %llu run into the next, %llu bytes after "
        "END TRACK (in %llu tracks)\n",
        ull(survey.tracks), ull(survey.tracks_without_end), ull(survey.tracks_into_next),
        ull(survey.bytes_after_tracks), ull(survey.tracks_with_bytes_after));
}

} // namespace

// Builds the text report from the files down to the events. The tables come before the section on
// what the pieces follow, which refers to bytes by the places given there.
std::string survey_text(const SurveyPlan& plan, const Survey& survey) {
    std::string to;
    add(to, "files: %llu read, %llu not read", ull(survey.files_read), ull(survey.files_not_read));
    // With no file read there are no sizes to give a range of.
    if (survey.files_read != 0) {
        add(to, "; sizes %llu to %llu bytes, %llu in all", ull(survey.size_min),
            ull(survey.size_max), ull(survey.size_total));
    }
    to += "\n";
    // Nothing is told of a region that no file holds.
    if (survey.headers == 0) {
        return to;
    }
    add(to, "\nheader: %llu files\n", ull(survey.headers));
    region_text(to, plan, survey, FieldRegion::header);
    // Both tables depend on the blocks, since the track control records lie inside them. The
    // directory and the sections after it are written even when there are no blocks.
    if (survey.blocks != 0) {
        add(to, "\nparameter blocks: %llu BSEQs, %llu used (after |: the used BSEQs)\n",
            ull(survey.blocks), ull(survey.used_blocks));
        region_text(to, plan, survey, FieldRegion::params);
        add(to, "\ntrack control records: %llu records, all eight of each BSEQ\n",
            ull(survey.records));
        region_text(to, plan, survey, FieldRegion::control);
    }
    add(to, "\ndirectory, last word: %llu directories\n", ull(survey.directories));
    const auto word = [](std::uint64_t v) {
        std::string t;
        add(t, "%04llX", ull(v));
        return t;
    };
    const std::vector<ValueCount> words = sorted_counts(survey.directory_last_word);
    add_row(to, "340-341", "not read",
            words.empty()       ? std::string("none")
            : words.size() == 1 ? "constant " + word(words.front().value)
                                : top_values(survey.directory_last_word, word));
    follows_text(to, plan, survey);
    events_text(to, survey);
    return to;
}

// ---- the JSON document ---------------------------------------------------------

namespace {

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            add(out, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The JSON counterpart of top_values(): the list is not cut short, and each value has its raw
// number beside its text, so that a reader of the document need not parse the wording. `others`
// tells whether the list is complete.
template <std::size_t N, typename Name>
std::string json_values(const ValueCounts<N>& c, const Name& name) {
    std::string out = "{\"distinct\": ";
    const std::vector<ValueCount> values = sorted_counts(c);
    add(out, "%zu, \"others\": %llu, \"values\": [", values.size(), ull(c.others));
    for (std::size_t i = 0; i < values.size(); ++i) {
        add(out, "%s{\"value\": %llu, \"text\": %s, \"count\": %llu}", i == 0 ? "" : ", ",
            ull(values[i].value), json_string(name(values[i].value)).c_str(), ull(values[i].count));
    }
    return out + "]}";
}

// Writes one region as a JSON array, the fields first and then the pieces. Unlike the text table
// it is not sorted by offset and does not join equal constant bytes, so each piece of the plan has
// an object of its own.
void region_json(std::string& to, const SurveyPlan& plan, const Survey& survey,
                 FieldRegion region) {
    const std::vector<Predictor>& fields = predictors_for(plan, region);
    add(to, "[");
    bool first = true;
    // Has to be called once before each object. It writes the separator in front, so no comma is
    // left after the last object, which JSON does not allow.
    const auto comma = [&to, &first] {
        to += first ? "\n    " : ",\n    ";
        first = false;
    };
    if (region == FieldRegion::header) {
        comma();
        const auto hex = [](std::uint64_t v) {
            std::string t;
            add(t, "%08llX", ull(v));
            return t;
        };
        add(to,
            "{\"offset\": 0, \"size\": 4, \"bits\": 255, \"kind\": \"field\", \"name\": "
            "\"magic\", \"all\": %s}",
            json_values(survey.magic, hex).c_str());
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        comma();
        const Field& field = *fields[f].field;
        const auto name = [&field](std::uint64_t v) { return field_value_text(field, v); };
        // The string that json_string() returns lives until the end of this whole call, so passing
        // its c_str() is enough and no copy is needed.
        add(to, "{\"offset\": %u, \"size\": %u, \"bits\": %u, \"kind\": \"field\", \"name\": %s, ",
            std::uint32_t{fields[f].base} + field.offset, unsigned{field.width},
            unsigned{field_mask(field)}, json_string(fields[f].name).c_str());
        to += "\"all\": " + json_values(region == FieldRegion::control ? survey.control_values[f]
                                                                       : survey.params_values[f],
                                        name);
        if (region == FieldRegion::params) {
            to += ", \"used\": " + json_values(survey.used_params_values[f], name);
        }
        to += "}";
    }
    for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
        const Subject& s = plan.subjects[i];
        if (s.region != region) {
            continue;
        }
        comma();
        const auto name = [&s](std::uint64_t v) { return subject_value_text(s, v); };
        // A piece without a name gets the bare word null, not a quoted string, so a reader can
        // tell it from a piece that is named so.
        add(to, "{\"offset\": %u, \"size\": %u, \"bits\": %u, \"kind\": \"%s\", \"name\": %s, ",
            unsigned{s.offset}, s.piece != nullptr ? unsigned{s.piece->size} : 1U, unsigned{s.mask},
            s.piece != nullptr ? "named" : "unread",
            s.piece != nullptr ? json_string(s.piece->name).c_str() : "null");
        add(to, "\"varying_bits\": %llu, ", ull(varying_bits(survey.subject_values[i])));
        to += "\"all\": " + json_values(survey.subject_values[i], name);
        // Here the control region has "used" counts too, while its fields above give "all" alone.
        if (region != FieldRegion::header) {
            to += ", \"used\": " + json_values(survey.used_subject_values[i], name);
        }
        to += "}";
    }
    to += "\n  ]";
}

} // namespace

// Builds the JSON report. Its sections are written even when nothing was counted, as empty arrays
// or zeros, so the keys are the same for every survey; the text report leaves such parts out.
std::string survey_json(const SurveyPlan& plan, const Survey& survey) {
    std::string to = "{\n";
    add(to,
        "  \"files\": {\"read\": %llu, \"not_read\": %llu, \"size_min\": %llu, \"size_max\": "
        "%llu, \"size_total\": %llu},\n",
        ull(survey.files_read), ull(survey.files_not_read), ull(survey.size_min),
        ull(survey.size_max), ull(survey.size_total));
    add(to,
        "  \"counts\": {\"headers\": %llu, \"blocks\": %llu, \"used_blocks\": %llu, "
        "\"records\": %llu, \"directories\": %llu},\n",
        ull(survey.headers), ull(survey.blocks), ull(survey.used_blocks), ull(survey.records),
        ull(survey.directories));
    to += "  \"header\": ";
    region_json(to, plan, survey, FieldRegion::header);
    to += ",\n  \"params\": ";
    region_json(to, plan, survey, FieldRegion::params);
    to += ",\n  \"control\": ";
    region_json(to, plan, survey, FieldRegion::control);
    const auto word = [](std::uint64_t v) {
        std::string t;
        add(t, "%04llX", ull(v));
        return t;
    };
    to += ",\n  \"directory_last_word\": " + json_values(survey.directory_last_word, word);
    to += ",\n  \"follows\": [";
    bool first = true;
    for (std::size_t i = 0; i < plan.subjects.size(); ++i) {
        const Subject& s = plan.subjects[i];
        // The same test as in follows_text(), so the two reports treat the same pieces.
        if (s.region == FieldRegion::header || sorted_counts(survey.subject_values[i]).size() < 2) {
            continue;
        }
        const std::vector<Prediction> found = predictions(plan, survey, i);
        const std::vector<Predictor>& fields = predictors_for(plan, s.region);
        const bool follows = !found.empty() && found.front().gain >= follows_gain;
        // A rule is worded only for a piece that follows a field; otherwise, or when no wording
        // applies, the string is empty and the document has null.
        const std::string rule = follows ? rule_text(plan, survey, i, found.front()) : "";
        add(to,
            "%s\n    {\"region\": \"%s\", \"offset\": %u, \"bits\": %u, \"name\": %s, "
            "\"follows\": %s, \"rule\": %s, \"best\": [",
            first ? "" : ",", region_name(s.region), unsigned{s.offset}, unsigned{s.mask},
            json_string(subject_name(s)).c_str(), follows ? "true" : "false",
            rule.empty() ? "null" : json_string(rule).c_str());
        first = false;
        for (std::size_t k = 0; k < found.size() && k < 3; ++k) {
            // Determinism and gain are fractions from 0 to 1 here, where the text report shows
            // percentages. The list is the same best three.
            add(to,
                "%s{\"field\": %s, \"determinism\": %.4f, \"gain\": %.4f, \"judged\": %llu, "
                "\"exact\": %s}",
                k == 0 ? "" : ", ", json_string(fields[found[k].predictor].name).c_str(),
                found[k].determinism, found[k].gain, ull(found[k].judged),
                found[k].exact ? "true" : "false");
        }
        to += "]}";
    }
    // Still `first` means that nothing was written, and the array closes as "[]" on the same line.
    to += first ? "]" : "\n  ]";
    to += ",\n  \"events\": [";
    first = true;
    for (std::size_t t = 0; t < track_kinds; ++t) {
        for (std::size_t k = 0; k < event_kinds; ++k) {
            const EventTally& tally = survey.events[t][k];
            if (tally.count == 0) {
                continue;
            }
            const auto kind = static_cast<EventKind>(k);
            // The track, event and field names go in without json_string(), so they must stay free
            // of quotes, backslashes and control characters.
            add(to, "%s\n    {\"track\": \"%s\", \"event\": \"%s\", \"count\": %llu, \"fields\": {",
                first ? "" : ",", track_kind_name(static_cast<TrackKind>(t)), event_kind_name(kind),
                ull(tally.count));
            first = false;
            for (std::size_t f = 0; f < most_event_fields && event_field_name(kind, f); ++f) {
                const auto name = [kind, f](std::uint64_t v) {
                    return event_value_text(kind, f, v);
                };
                add(to, "%s\"%s\": %s", f == 0 ? "" : ", ", event_field_name(kind, f),
                    json_values(tally.fields[f], name).c_str());
            }
            // Closes two objects, the event's "fields" and then the event itself.
            to += "}}";
        }
    }
    to += first ? "]" : "\n  ]";
    add(to,
        ",\n  \"tracks\": {\"read\": %llu, \"without_end_track\": %llu, \"into_next\": %llu, "
        "\"with_bytes_after\": %llu, \"bytes_after\": %llu}\n}\n",
        ull(survey.tracks), ull(survey.tracks_without_end), ull(survey.tracks_into_next),
        ull(survey.tracks_with_bytes_after), ull(survey.bytes_after_tracks));
    return to;
}

} // namespace bsq
