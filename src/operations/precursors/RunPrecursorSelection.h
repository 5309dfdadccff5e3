// RunPrecursorSelection - the simulated precursor selection over the MS1 spectra of one stored run,
// read in a context of the caller's: the run's spectrum model and spectrum times are read once,
// then the simulation walks the spectra, reporting the spectra passed to a progress display.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "operations/ErrorCodes.h"
#include "operations/precursors/PrecursorSelectionSettings.h"
#include "operations/precursors/SelectedPrecursor.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ManagedObjectContext;
class ProgressManager;

struct RunPrecursorSelection {
  static constexpr std::int64_t noSpectrumModelErrorCode = OperationsErrorCodes::code("noSpectrumModelToSimulate");

  std::vector<SelectedPrecursor> selectedPrecursors;
  std::size_t spectraInvestigated = 0;
  std::chrono::nanoseconds calculationTime{0};
  // Met on the way (a candidate's charge, a spectrum that could not be read); the walk went on.
  std::vector<Error> errors;

  // Walks the run's MS1 spectra with settings. progress (optional) gets the number of spectra as
  // its maximum and the spectra passed as its value; cancelled is asked after each spectrum. An
  // error, before any spectrum, when the run is not found, has no spectrum model, its spectra
  // cannot be listed or the fit's work objects cannot be made. Requires: not called on context's queue; context holds nothing the caller
  // keeps (it is reset on the way).
  [[nodiscard]] static Expected<RunPrecursorSelection> simulate(ManagedObjectContext& context,
                                                                const ManagedObjectID& run,
                                                                PrecursorSelectionSettings settings,
                                                                ProgressManager* progress,
                                                                const std::function<bool()>& cancelled);
};

}  // namespace tessivane
