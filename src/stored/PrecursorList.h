// PrecursorList - the ranked precursor candidates found at one retention time.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// The candidates are kept archived, in order, in "correlatedPrecursors" and read into memory on
// first use; every candidate the list holds carries the list's context and object ID. Beside the
// stored values a list object keeps figures about its candidates, computed in the background when
// a display asks (computeMaximaInBackground): they hold from that computation until the
// candidates change, and are lost with the object. Used on its context's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/observe/Subscription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PropertyValue.h"
#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"
#include "stored/markers/CorrelatedPrecursor.h"

namespace tessivane {

class Operation;
class PrecursorListGroup;

class PrecursorList : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view retentionTime = "retentionTime";
    static constexpr std::string_view correlatedPrecursors = "correlatedPrecursors";
    static constexpr std::string_view precursorListGroup = "precursorListGroup";
    // The observable in-memory figures.
    static constexpr std::string_view maxCorrelationCount = "maxCorrelationCount";
    static constexpr std::string_view maxFragmentIntensity = "maxFragmentIntensity";
    static constexpr std::string_view maxPrecursorIntensity = "maxPrecursorIntensity";
  };
  // The score factor of a list whose figures have not been computed.
  static constexpr double initialScoreNormFactor = 1.0;

  using StoredObject::StoredObject;

  // The setters that setting by key runs (SetterRules).
  const SetterRules* setterRules() const override;
  ~PrecursorList() override;

  std::optional<double> retentionTime() const;
  void setRetentionTime(std::optional<double> value);
  // The stored archive of the candidates. Setting it replaces the candidates in memory too.
  std::optional<ArchivedBytes> correlatedPrecursorsArchive() const;
  void setCorrelatedPrecursorsArchive(std::optional<ArchivedBytes> value);

  PrecursorListGroup* precursorListGroup() const;
  void setPrecursorListGroup(PrecursorListGroup* value);

  // ---- the candidates
  // The candidates in the order the correlation stored them; none when nothing is stored or the
  // stored value cannot be read (logged).
  std::optional<CorrelatedPrecursorArray> correlatedPrecursors() const;
  // Stamps every candidate with the list's context and object ID and stores the array (none: no
  // candidates, and no candidate is touched).
  void setCorrelatedPrecursors(std::optional<CorrelatedPrecursorArray> candidates);
  // The number of stored candidates; 0 without any.
  std::int64_t numberOfCorrelatedPrecursors() const;

  // ---- in-memory figures
  // 100 times the smallest positive curve distance of the candidates, once computed.
  double scoreNormFactor() const { return scoreNormFactor_; }
  void setScoreNormFactor(double factor) { scoreNormFactor_ = factor; }
  std::int64_t maxCorrelationCount() const { return maxCorrelationCount_; }
  double maxFragmentIntensity() const { return maxFragmentIntensity_; }
  double maxPrecursorIntensity() const { return maxPrecursorIntensity_; }

  // Brings the intensities of the candidates that need it up to date and computes the figures on
  // the default queue of the services lent to the list's store; completion (if any) then runs on
  // the main queue, also after a cancellation. Nothing starts, and completion never runs, when none
  // were lent. Call on the main thread with the list in the main context. Answers the work
  // operation, or null.
  std::shared_ptr<Operation> computeMaximaInBackground(std::function<void()> completion = {});

  // Key-value access: "retentionTime" as a number; every other key as the store answers it.
  [[nodiscard]] Expected<PropertyValue> displayedValueForKey(std::string_view key);

  // A new list in the same context and store with the retention time and new candidate objects
  // (the same ids and values) that belong to the copy; no group.
  [[nodiscard]] Expected<PrecursorList*> objectStoreCopy();

  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "PrecursorList"}; }

protected:
  void awakeFromFetch() override;
  void didTurnIntoFault() override;
  void didSetPrimitiveValueForKey(std::string_view key) override;

private:
  void stamp(const CorrelatedPrecursorArray& candidates) const;
  void dropCache() const;
  void watchForOutsideChanges() const;
  void applyFigures(std::int64_t count, double fragmentIntensity, double precursorIntensity, double minimumDistance);

  mutable bool cacheLoaded_ = false;
  mutable std::optional<CorrelatedPrecursorArray> cache_;
  mutable Subscription outsideChanges_;
  bool writingArchive_ = false;
  double scoreNormFactor_ = initialScoreNormFactor;
  std::int64_t maxCorrelationCount_ = 0;
  double maxFragmentIntensity_ = 0;
  double maxPrecursorIntensity_ = 0;
};

}  // namespace tessivane
