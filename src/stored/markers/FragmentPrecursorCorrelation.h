// FragmentPrecursorCorrelation - the operation that looks, in chromatograms recorded with parallel
// fragmentation, for the intact ions whose fragments are those of a marker fragment group, and
// stores the ranked candidates as a new precursor list group per chromatogram.
//
// The correlation subsystem implements it and registers a maker with RunOperationRegistry; a
// chromatogram's precursor determination makes one, queues it and reads its outcome once it has
// finished: its cancelled state, errors() and precursorListGroupID().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class ProgressManager;

// What to correlate: the marker fragment group's fragments in the chromatograms, reporting at most
// maxNumOfPrecursors candidates per time point.
struct FragmentPrecursorCorrelationRequest {
  ManagedObjectID fragmentGroupID;
  std::set<ManagedObjectID> chromatogramIDs;
  std::int64_t maxNumOfPrecursors;
};

class FragmentPrecursorCorrelation : public Operation {
public:
  // A fragment without spectrum model, a chromatogram without correlation: the run goes on and
  // what it stored still counts, so these errors only warn.
  static constexpr std::int64_t missingSpectrumModelCode = StoredErrorCodes::code("missingSpectrumModel");
  static constexpr std::int64_t noCorrelationCode = StoredErrorCodes::code("noFragmentCorrelation");

  // Whether error only warns (one of the codes above, in the system's domain).
  static bool isWarning(const Error& error);
  // The errors and the warnings among errors, each in their order.
  static std::vector<Error> errorsOnly(std::span<const Error> errors);
  static std::vector<Error> warningsOnly(std::span<const Error> errors);

  const ManagedObjectID& fragmentGroupID() const { return fragmentGroupID_; }
  const std::set<ManagedObjectID>& chromatogramIDs() const { return chromatogramIDs_; }
  // The most precursor candidates reported for each correlation time point.
  std::int64_t maxNumOfPrecursors() const { return maxNumOfPrecursors_; }
  // The run's progress window; never null.
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // The precursor list group stored last (of the last chromatogram that reached scoring); none
  // when the run stored none. Thread-safe.
  std::optional<ManagedObjectID> precursorListGroupID() const;
  void setPrecursorListGroupID(std::optional<ManagedObjectID> id);

protected:
  // Requires: progressManager is not null.
  FragmentPrecursorCorrelation(FragmentPrecursorCorrelationRequest request,
                               std::shared_ptr<ProgressManager> progressManager);

private:
  const ManagedObjectID fragmentGroupID_;
  const std::set<ManagedObjectID> chromatogramIDs_;
  const std::int64_t maxNumOfPrecursors_;
  const std::shared_ptr<ProgressManager> progressManager_;
  mutable std::mutex groupIDMutex_;
  std::optional<ManagedObjectID> precursorListGroupID_;
};

}  // namespace tessivane
