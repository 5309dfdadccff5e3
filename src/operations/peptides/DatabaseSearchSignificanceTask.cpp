// DatabaseSearchSignificanceTask - the score significance of a search against its decoy search.
#include "operations/peptides/DatabaseSearchSignificanceTask.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/peptides/DatabaseSearchSignificanceDisplay.h"

namespace tessivane {
namespace {

// The point size of the system's small text.
constexpr double significanceReportFontSize = 11.0;

// The scores of the search's identifications, best first; none for no search.
std::vector<float> scoresBestFirst(const DatabaseSearchResult* search) {
  std::vector<float> scores;
  if (search == nullptr) return scores;
  // An identification without a score stays in the list as 0.0, so it still counts in the totals
  // of the report and sorts behind the positive scores.
  for (const PeptideID* identification : search->peptideID())
    scores.push_back(static_cast<float>(identification->score().value_or(0.0)));
  std::ranges::sort(scores, std::greater<>());
  return scores;
}

// One to two fraction digits, at least one integer digit.
std::string significanceNumberText(double value) {
  NumberFormatter formatter;
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(2);
  formatter.setMinimumFractionDigits(1);
  return formatter.stringFromNumber(value);
}

}  // namespace

void DatabaseSearchSignificanceTask::keep(KeptSearch& kept, DatabaseSearchResult* result) {
  std::optional<ManagedObjectID> id;
  if (result != nullptr) id = result->objectID();
  // The ID alone decides: setting the same search again leaves the kept context as it is, and
  // clearing an already empty entry changes nothing.
  if (id == kept.id) return;
  kept.context = result != nullptr ? result->managedObjectContext() : nullptr;
  kept.id = std::move(id);
}

DatabaseSearchResult* DatabaseSearchSignificanceTask::resolve(const KeptSearch& kept) {
  if (kept.context == nullptr) return nullptr;
  auto* result = existingObject<DatabaseSearchResult>(*kept.context, kept.id);
  // A deleted object may still be found in its context until the deletion is saved, so it is
  // turned into nullptr here and the calculation sees a missing search.
  return result != nullptr && !result->isDeleted() ? result : nullptr;
}

void DatabaseSearchSignificanceTask::setRealDatabaseSearchResult(DatabaseSearchResult* result) {
  keep(real_, result);
}
void DatabaseSearchSignificanceTask::setDecoyDatabaseSearchResult(DatabaseSearchResult* result) {
  keep(decoy_, result);
}
DatabaseSearchResult* DatabaseSearchSignificanceTask::realDatabaseSearchResult() const {
  return resolve(real_);
}
DatabaseSearchResult* DatabaseSearchSignificanceTask::decoyDatabaseSearchResult() const {
  return resolve(decoy_);
}

void DatabaseSearchSignificanceTask::setSignificanceCalculationResult(AttributedText report) {
  significanceCalculationResult_ = std::move(report);
  if (std::shared_ptr<DatabaseSearchSignificanceDisplay> display = display_.lock())
    display->showSignificanceCalculationResult(significanceCalculationResult_);
}

// Both searches are resolved anew on each call, so a search deleted since it was set gives an
// empty list. The rate is read from the user default once, kept for falsePositiveRate(), and used
// for both the walk and the report, so the three agree.
void DatabaseSearchSignificanceTask::calculateSignificance() {
  const std::vector<float> targets = scoresBestFirst(realDatabaseSearchResult());
  const std::vector<float> decoys = scoresBestFirst(decoyDatabaseSearchResult());
  const float rate = UserDefaults::standard().floatForKey(falsePositiveRateKey);
  setFalsePositiveRate(rate);
  const SignificanceWalk result = walk(targets, decoys, rate);
  TextAttributes look;
  look.fontSize = significanceReportFontSize;
  setSignificanceCalculationResult(AttributedText(
      reportText(static_cast<std::int64_t>(targets.size()), static_cast<std::int64_t>(decoys.size()), rate, result),
      look));
}

// Both lists must be sorted best first, since the target index only moves forward. Example with
// targets 9, 8, 7, 5, 3, decoys 6, 4 and a rate of 0.4: decoy 6 passes three targets, and 1/3 is
// within the rate. Decoy 4 passes the 5 as well, 2/4 exceeds the rate and 4 outscores 3, so the
// walk stops at level 4 with four targets and one decoy included.
DatabaseSearchSignificanceTask::SignificanceWalk DatabaseSearchSignificanceTask::walk(const std::vector<float>& targets,
                                                                                      const std::vector<float>& decoys,
                                                                                      float rate) {
  const auto numberOfTargets = static_cast<std::int64_t>(targets.size());
  SignificanceWalk result;
  std::optional<std::int64_t> includedTargets;
  if (!targets.empty() && !decoys.empty()) {
    std::size_t i = 0;  // the target in hand
    bool stopped = false;
    for (std::size_t k = 0; k < decoys.size() && !stopped; ++k) {
      const float decoy = decoys[k];
      result.level = decoy;
      float target = targets[i];
      while (target >= decoy && i + 1 < targets.size()) {
        const float previous = target;
        ++i;
        // A target that ties with the decoy is passed but not counted as above it. With targets 9,
        // 8, 8, 5, decoy 8 and a rate of 0.1, the index reaches 3 while the count stays 1; the
        // walk stops there, as 1/3 exceeds the rate and 8 outscores 5.
        if (previous > decoy) includedTargets = static_cast<std::int64_t>(i);
        target = targets[i];
      }
      // With no target passed the share of decoys is unbounded.
      const bool rateExceeded =
          i == 0 || static_cast<double>(k + 1) / static_cast<double>(i) > static_cast<double>(rate);
      // The rate was judged with the decoy in hand counted in (k + 1), but a stop reports only the
      // k decoys before it. The first test matters at the end of the list, where the loop above
      // can leave a target that still scores at least as high as the decoy.
      if (decoy > target && rateExceeded) {
        stopped = true;
        result.includedDecoys = static_cast<std::int64_t>(k);
      }
    }
    // The decoys ran out without a stop: all of them are included, and the level is the score of
    // the last and lowest one.
    if (!stopped) result.includedDecoys = static_cast<std::int64_t>(decoys.size());
  }
  result.includedTargets = includedTargets.value_or(numberOfTargets);
  return result;
}

std::string DatabaseSearchSignificanceTask::reportText(std::int64_t numberOfTargets, std::int64_t numberOfDecoys,
                                                       float rate, const SignificanceWalk& walk) {
  // The rate is a fraction: 0.05 is reported as 5 percent.
  const float percent = rate * 100.0f;
  return fmt::format(
      "Number of identified peptides: {}\rNumber of decoy peptides: {}\r\rAllowed false positive rate: {}%\r"
      "Calculated score significance level: {}\rNumber of included identified peptides: {}\r"
      "Number of included false peptides: {}\r",
      numberOfTargets, numberOfDecoys, significanceNumberText(percent), significanceNumberText(walk.level),
      walk.includedTargets, walk.includedDecoys);
}

}  // namespace tessivane
