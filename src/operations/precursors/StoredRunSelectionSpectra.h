// StoredRunSelectionSpectra - the MS1 spectra of a stored run for the simulated precursor
// selection: their IDs and start times fetched once, and each spectrum loaded in the reading
// context while it is examined and turned back into a fault afterwards, so that memory stays flat
// over a whole run.
//
// Used from one thread; every access to the context goes through its queue.
#pragma once

#include <cstddef>

#include "stored/runs/SpectrumTimeIndex.h"
#include "operations/precursors/PrecursorSelectionSpectra.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;

class StoredRunSelectionSpectra final : public PrecursorSelectionSpectra {
public:
  // The context is reset now and then: it must hold nothing else that its user keeps.
  static constexpr std::size_t spectraBetweenResets = 20;

  // The MS1 spectra of run by start time, read from run's store only. Requires: the context's queue.
  [[nodiscard]] static Expected<SpectrumTimeIndex> fetchIndex(Chromatogram& run);

  StoredRunSelectionSpectra(ManagedObjectContext& context, SpectrumTimeIndex index)
      : context_(context), index_(std::move(index)) {}

  std::size_t count() const override { return index_.size(); }
  double timeAt(std::size_t position) const override { return index_.timeIndex.at(position); }
  [[nodiscard]] Expected<void> examineSpectrumAt(std::size_t position, const Examination& examine) override;

private:
  ManagedObjectContext& context_;
  SpectrumTimeIndex index_;
  std::size_t examinedSinceReset_ = 0;
};

}  // namespace tessivane
