// FragmentPrecursorCorrelation - what the precursor determination reads of the correlation.
#include "stored/markers/FragmentPrecursorCorrelation.h"

#include <algorithm>

#include "foundations/ErrorDomains.h"

namespace tessivane {

// Holds what one correlation run was asked for and the one result its starter reads back. The
// request's IDs and limit are const from construction on, so they are read without a lock; only
// the precursor list group ID changes later, and a mutex guards it. The error helpers sort a list
// by one shared predicate, so each error lands in exactly one of the two results.
FragmentPrecursorCorrelation::FragmentPrecursorCorrelation(FragmentPrecursorCorrelationRequest request,
                                                           std::shared_ptr<ProgressManager> progressManager)
    : fragmentGroupID_(std::move(request.fragmentGroupID)),
      chromatogramIDs_(std::move(request.chromatogramIDs)),
      maxNumOfPrecursors_(request.maxNumOfPrecursors),
      progressManager_(std::move(progressManager)) {}

bool FragmentPrecursorCorrelation::isWarning(const Error& error) {
  // Domain and code must both match: the same code number in another domain stays a real error.
  return error.is(tessivaneErrorDomain, missingSpectrumModelCode) || error.is(tessivaneErrorDomain, noCorrelationCode);
}

std::vector<Error> FragmentPrecursorCorrelation::errorsOnly(std::span<const Error> errors) {
  std::vector<Error> kept;
  std::ranges::copy_if(errors, std::back_inserter(kept), [](const Error& error) { return !isWarning(error); });
  return kept;
}

std::vector<Error> FragmentPrecursorCorrelation::warningsOnly(std::span<const Error> errors) {
  std::vector<Error> kept;
  std::ranges::copy_if(errors, std::back_inserter(kept), &FragmentPrecursorCorrelation::isWarning);
  return kept;
}

std::optional<ManagedObjectID> FragmentPrecursorCorrelation::precursorListGroupID() const {
  // The copy is made under the lock, so a later set does not alter what the caller holds.
  std::lock_guard lock(groupIDMutex_);
  return precursorListGroupID_;
}

void FragmentPrecursorCorrelation::setPrecursorListGroupID(std::optional<ManagedObjectID> id) {
  std::lock_guard lock(groupIDMutex_);
  precursorListGroupID_ = std::move(id);
}

}  // namespace tessivane
