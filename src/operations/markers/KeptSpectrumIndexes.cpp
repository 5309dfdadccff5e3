// KeptSpectrumIndexes - a run's spectrum indexes kept from stage to stage.
#include "operations/markers/KeptSpectrumIndexes.h"

#include <algorithm>

#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {

// Holds the spectrum indexes of one run at a time behind a mutex. Both keep methods pass through
// keepFor, which drops the entries of a different run before the new index is stored, so a reader
// that asks with a run's ID gets indexes offered under that same ID, or null.
void KeptSpectrumIndexes::clear() {
  std::lock_guard lock(mutex_);
  runID_.reset();
  runSpectra_.reset();
  selectionSpectra_.clear();
}

// Takes no lock itself: its callers already hold mutex_, and std::mutex must not be locked twice
// by one thread.
void KeptSpectrumIndexes::keepFor(const ManagedObjectID& runID) {
  if (runID_ == runID) return;
  runID_ = runID;
  runSpectra_.reset();
  selectionSpectra_.clear();
}

void KeptSpectrumIndexes::keepRunSpectra(const ManagedObjectID& runID, std::shared_ptr<const SpectrumTimeIndex> index) {
  if (!index) return;
  std::lock_guard lock(mutex_);
  keepFor(runID);
  if (!runSpectra_) runSpectra_ = std::move(index);
}

void KeptSpectrumIndexes::keepSelectionSpectra(const ManagedObjectID& runID, const ManagedObjectID& selectionID,
                                               std::shared_ptr<const SpectrumTimeIndex> index) {
  if (!index) return;
  std::lock_guard lock(mutex_);
  keepFor(runID);
  const bool kept = std::ranges::any_of(selectionSpectra_, [&](const auto& entry) { return entry.first == selectionID; });
  if (!kept) selectionSpectra_.emplace_back(selectionID, std::move(index));
}

std::shared_ptr<const SpectrumTimeIndex> KeptSpectrumIndexes::runSpectra(const ManagedObjectID& runID) const {
  std::lock_guard lock(mutex_);
  return runID_ == runID ? runSpectra_ : nullptr;
}

std::shared_ptr<const KeptSpectrumIndexes::SelectionSpectra> KeptSpectrumIndexes::selectionSpectra(
    const ManagedObjectID& runID) const {
  std::lock_guard lock(mutex_);
  if (runID_ != runID || selectionSpectra_.empty()) return nullptr;
  // The list is copied under the lock, so the caller can walk it while other threads add
  // selections; the indexes in it are shared, not copied.
  return std::make_shared<const SelectionSpectra>(selectionSpectra_);
}

}  // namespace tessivane
