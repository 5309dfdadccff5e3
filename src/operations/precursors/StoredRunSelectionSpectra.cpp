// StoredRunSelectionSpectra - a stored run's MS1 spectra, one at a time, for the simulated
// precursor selection.
#include "operations/precursors/StoredRunSelectionSpectra.h"

#include <fmt/format.h>

#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ExistingObject.h"

namespace tessivane {

// Lists the spectra whose chromatogram is the given run, then loads them singly by ID, each in its
// own block on the context's queue. Position ties the calls together: it picks the ID and the time
// from the same index.
Expected<SpectrumTimeIndex> StoredRunSelectionSpectra::fetchIndex(Chromatogram& run) {
  return SpectrumTimeIndex::fetch(*run.managedObjectContext(), "Spectrum",
                                  Predicate::keyPath(SpectrumSingle::Keys::chromatogramNative,
                                                     PredicateOperator::equalTo, &run),
                                  run.objectID().storeIdentifier());
}

// Two results are kept apart: performed tells whether the block ran, outcome whether the spectrum
// was found. The latter starts as success, so only a missing spectrum changes it.
Expected<void> StoredRunSelectionSpectra::examineSpectrumAt(std::size_t position, const Examination& examine) {
  Expected<void> outcome;
  Expected<void> performed = context_.performAndWait([&] {
    auto* spectrum = existingObject<Spectrum>(context_, index_.spectrumIDs.at(position));
    if (spectrum == nullptr) {
      outcome = unexpected(Error::notFound(fmt::format("{}: the spectrum at {} min is no longer in the store",
                                                       index_.spectrumIDs[position].uriRepresentation(),
                                                       index_.timeIndex[position])));
      return;
    }
    examine(spectrum->sharedSpectrumAccess(), spectrum->dataArray());
    // Its points go with the fault; a refresh that fails only keeps them a little longer.
    ignoreResult(context_.refreshObject(spectrum),
                 "a refresh only frees memory: the object is read as it is otherwise");
    // Counts only spectra that were found, since a missing one returns earlier. The 20th resets
    // the context and restarts the count; this comes last because spectrum must not be used after
    // a reset.
    if (++examinedSinceReset_ == spectraBetweenResets) {
      context_.reset();
      examinedSinceReset_ = 0;
    }
  });
  if (!performed) return performed;
  return outcome;
}

}  // namespace tessivane
