// RunPrecursorSelection - the simulated precursor selection over a stored run.
#include "operations/precursors/RunPrecursorSelection.h"

#include <fmt/format.h>

#include <memory>
#include <optional>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/precursors/PrecursorSelectionSimulation.h"
#include "operations/precursors/StoredRunSelectionSpectra.h"

namespace tessivane {
namespace {

// Reads a stored run's spectrum model and spectrum index in one block on the context's queue, then
// walks the spectra through a simulation and copies its outcome into the result. This pair carries
// what the walk needs past the context's reset: a shared model and the index, not the run object.
// A failed read ends the call before the simulation is built.
struct RunForSelection {
  std::shared_ptr<const SpectrumModel> model;
  SpectrumTimeIndex index;
};

// The block returns nothing, so its outcome travels through found, which starts as an error and
// becomes a value only at the block's last step.
Expected<RunForSelection> runForSelection(ManagedObjectContext& context, const ManagedObjectID& id) {
  Expected<RunForSelection> found = unexpected(Error::internal("the run was not read"));
  Expected<void> performed = context.performAndWait([&] {
    auto* run = existingObject<Chromatogram>(context, id);
    if (run == nullptr) {
      found = unexpected(Error::notFound(
          fmt::format("{}: the chromatogram for the precursor selection is not in the store", id.uriRepresentation())));
      return;
    }
    std::shared_ptr<const SpectrumModel> model = run->spectrumModel();
    if (model == nullptr) {
      found = unexpected(customErrorWithDomainCodeErrorMessage(
          std::string(tessivaneErrorDomain), RunPrecursorSelection::noSpectrumModelErrorCode,
          fmt::format("The chromatogram \"{}\" has no spectrum model; no precursor selection can be simulated on it.",
                      run->name())));
      return;
    }
    // Fetched inside the block because fetchIndex requires the context's queue.
    Expected<SpectrumTimeIndex> index = StoredRunSelectionSpectra::fetchIndex(*run);
    if (!index) {
      found = unexpected(index.error().withContext(fmt::format("The spectra of \"{}\" could not be listed", run->name())));
      return;
    }
    found = RunForSelection{std::move(model), std::move(*index)};
  });
  // Checked before found is used: if the block did not run, found still holds its initial error,
  // and the context's own error tells more.
  if (!performed) return unexpected(performed.error());
  mustSucceed(context.performAndWait([&] { context.reset(); }));  // cancelled with its caller: nothing to reset then
  return found;
}

}  // namespace

Expected<RunPrecursorSelection> RunPrecursorSelection::simulate(ManagedObjectContext& context,
                                                                const ManagedObjectID& run,
                                                                PrecursorSelectionSettings settings,
                                                                ProgressManager* progress,
                                                                const std::function<bool()>& cancelled) {
  Expected<RunForSelection> found = runForSelection(context, run);
  if (!found) return unexpected(found.error());
  // The index's size is read here because the index is moved into spectra below.
  if (progress != nullptr) progress->setMaximumIndicatorValue(static_cast<double>(found->index.size()));
  PrecursorSelectionSimulation simulation(std::move(settings), found->model);
  StoredRunSelectionSpectra spectra(context, std::move(found->index));
  RunPrecursorSelection result;
  Expected<PrecursorSelectionSimulation::WalkResult> walked =
      simulation.walk(spectra, [&](std::size_t spectraPassed) {
        if (progress != nullptr) progress->setIndicatorValue(static_cast<double>(spectraPassed));
        // An empty cancelled counts as not cancelled; calling it untested would throw.
        return !(cancelled && cancelled());
      });
  // Runs before walked is checked, so a failed walk also leaves the context reset. The spectra
  // reset it only after every 20 examined: with 45 examined, resets come after 20 and 40, and this
  // one clears what the last 5 left.
  mustSucceed(context.performAndWait([&] { context.reset(); }));  // cancelled with its caller: nothing to reset then
  if (!walked) return unexpected(walked.error());
  result.errors = simulation.errors();
  result.spectraInvestigated = walked->spectraInvestigated;
  result.calculationTime = walked->calculationTime;
  result.selectedPrecursors = simulation.selectedPrecursors();
  return result;
}

}  // namespace tessivane
