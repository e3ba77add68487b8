// bsqsurvey's report of a survey: the files, the fixed regions position by
// position, what each unread piece follows, the events and the tracks; as
// text for a terminal or as one JSON document (docs/bsqsurvey.schema.json).
#pragma once

#include "survey/survey.h"

#include <string>

namespace bsq {

// How well a known field's value predicts a piece: over the BSEQs (or
// records) whose field value is shared by at least one other, the share in
// which the piece has the value most often seen with that field value.
struct Prediction {
    std::size_t predictor = 0;
    double determinism = 0; // 0..1
    double gain = 0;        // over the piece's own most frequent value, 0..1
    std::uint64_t judged = 0;
    std::size_t values = 0; // of the field
    bool exact = false;     // one value of each comes with one of the other
};

// The predictors of subject `i`, the best first; empty when none can be
// judged.
std::vector<Prediction> predictions(const SurveyPlan& plan, const Survey& survey, std::size_t i);

// A piece follows its best predictor when it removes at least half of the
// mispredictions of the piece's most frequent value.
constexpr double follows_gain = 0.5;

std::string survey_text(const SurveyPlan& plan, const Survey& survey);
std::string survey_json(const SurveyPlan& plan, const Survey& survey);

} // namespace bsq
