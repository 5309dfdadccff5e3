// KeptSpectrumIndexes - the time indexes of a run's spectra that one stage of the marker
// characterisation read, kept for the later stages of the same run.
//
// The store shares an index among contexts only until its next write, and every stage writes its
// results: without this, each stage would read the indexes of the run afresh before its slices
// could start. The stages do not change the run's spectra, so what one read holds for the others.
// Indexes of one run at a time are kept: those of another run offered replace them.
//
// Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

struct SpectrumTimeIndex;

class KeptSpectrumIndexes {
public:
  // The time indexes of the fragment spectra of a run's selections, by selection.
  using SelectionSpectra = std::vector<std::pair<ManagedObjectID, std::shared_ptr<const SpectrumTimeIndex>>>;

  // Forgets everything kept: the stages of another run begin.
  void clear();

  // The first index of the run's MS1 spectra offered is kept; null is not.
  void keepRunSpectra(const ManagedObjectID& runID, std::shared_ptr<const SpectrumTimeIndex> index);
  // The first index offered for a selection of the run is kept; null is not.
  void keepSelectionSpectra(const ManagedObjectID& runID, const ManagedObjectID& selectionID,
                            std::shared_ptr<const SpectrumTimeIndex> index);

  // Null when none is kept for the run.
  std::shared_ptr<const SpectrumTimeIndex> runSpectra(const ManagedObjectID& runID) const;
  // The indexes of the run's selections kept so far; null when there are none.
  std::shared_ptr<const SelectionSpectra> selectionSpectra(const ManagedObjectID& runID) const;

private:
  // Requires: mutex_. Drops what was kept of another run.
  void keepFor(const ManagedObjectID& runID);

  mutable std::mutex mutex_;
  std::optional<ManagedObjectID> runID_;
  std::shared_ptr<const SpectrumTimeIndex> runSpectra_;
  SelectionSpectra selectionSpectra_;
};

}  // namespace tessivane
