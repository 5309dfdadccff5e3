// DatabaseSearchSignificanceTask - the score above which the peptide identifications of a search
// hold, judged by a search of the same data against a decoy database: both lists are walked from
// the best score down, and the walk stops at the first decoy that outscores the target in hand while
// the decoys passed, relative to the targets passed, exceed the allowed false positive rate (user
// default "databaseSearchSignificance_falsePositiveRate"). The report goes to the display.
//
// The task keeps each search as its object ID and context, so that a search deleted meanwhile reads
// as missing. Main thread, main context; the calculation is synchronous and stores nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

class DatabaseSearchResult;
class DatabaseSearchSignificanceDisplay;
class ManagedObjectContext;

class DatabaseSearchSignificanceTask {
public:
  static constexpr std::string_view falsePositiveRateKey = "databaseSearchSignificance_falsePositiveRate";

  // Where the walk stopped.
  struct SignificanceWalk {
    float level = 0.0f;                // the score of the decoy the walk stopped at (or the last)
    std::int64_t includedTargets = 0;  // targets scoring above the level
    std::int64_t includedDecoys = 0;   // decoys passed before the stop
  };

  void setRealDatabaseSearchResult(DatabaseSearchResult* result);
  void setDecoyDatabaseSearchResult(DatabaseSearchResult* result);
  // The search kept, resolved in its context; nullptr when none is kept, or it is gone or deleted.
  DatabaseSearchResult* realDatabaseSearchResult() const;
  DatabaseSearchResult* decoyDatabaseSearchResult() const;

  void setDisplayController(std::weak_ptr<DatabaseSearchSignificanceDisplay> display) { display_ = std::move(display); }
  std::shared_ptr<DatabaseSearchSignificanceDisplay> displayController() const { return display_.lock(); }

  // The rate the last calculation allowed.
  float falsePositiveRate() const { return falsePositiveRate_.load(); }
  void setFalsePositiveRate(float rate) { falsePositiveRate_ = rate; }

  const AttributedText& significanceCalculationResult() const { return significanceCalculationResult_; }
  // Keeps the report and shows it on the display, when there is one.
  void setSignificanceCalculationResult(AttributedText report);

  // Walks both searches at the rate of the user default and reports; a missing search counts as one
  // without identifications.
  void calculateSignificance();

  // The walk over scores sorted best first (single precision, as the scores are compared). Without
  // targets or decoys: level 0, every target included, no decoy.
  static SignificanceWalk walk(const std::vector<float>& targets, const std::vector<float>& decoys, float rate);
  // The report's lines, separated by carriage returns.
  static std::string reportText(std::int64_t numberOfTargets, std::int64_t numberOfDecoys, float rate,
                                const SignificanceWalk& walk);

private:
  struct KeptSearch {
    std::optional<ManagedObjectID> id;
    ManagedObjectContext* context = nullptr;
  };
  static void keep(KeptSearch& kept, DatabaseSearchResult* result);
  static DatabaseSearchResult* resolve(const KeptSearch& kept);

  KeptSearch real_;
  KeptSearch decoy_;
  std::weak_ptr<DatabaseSearchSignificanceDisplay> display_;
  std::atomic<float> falsePositiveRate_{0.0f};
  AttributedText significanceCalculationResult_;
};

}  // namespace tessivane
