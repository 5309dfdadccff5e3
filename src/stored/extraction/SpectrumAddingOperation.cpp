// SpectrumAddingOperation - sums the spectra of a time range off the main thread.
#include "stored/extraction/SpectrumAddingOperation.h"

#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ExistingObject.h"

namespace tessivane {
namespace {

// Sums the spectra of a time range in a private child context and posts the result to the main
// queue. main() runs sum() on the child context's queue, then decides from what it left behind: a
// read error becomes an error of the operation, a sum goes to displayOnMainQueue, and no sum shows
// nothing. Cancellation is looked at before the summing, after it and once more just before the
// display.
constexpr std::string_view addingLogCategory = "SpectrumAddingOperation";

// A vector of derived pointers does not convert to one of base pointers, so each pointer is
// converted in turn, in the same order.
template <typename SpectrumType>
std::vector<SpectrumSingle*> asSpectra(const std::vector<SpectrumType*>& spectra) {
  return std::vector<SpectrumSingle*>(spectra.begin(), spectra.end());
}

}  // namespace

void SpectrumAddingOperation::main() {
  if (parentContext_ == nullptr) {
    cancel();
    return;
  }
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setParentContext(parentContext_);
  // Filled by the block below, which may capture them by reference because performAndWait returns
  // only after it has run.
  std::optional<SummedSpectrum> summed;
  std::optional<Error> readFailure;
  Expected<void> ran = context.performAndWait([&] {
    // The count before the sum marks where its own errors begin; sum() has no other way to tell of
    // a spectrum that could not be read.
    const std::uint64_t readErrors = context.readErrorCount();
    summed = sum(context);
    readFailure = context.readErrorSince(readErrors);
  });
  if (!ran) readFailure = ran.error();
  if (readFailure) {
    // A sum of the spectra that could be read is not the spectrum asked for.
    addError(readFailure->withContext("The spectra to add could not be read"));
    return;
  }
  if (summed && !isCancelled()) displayOnMainQueue(std::move(*summed));
}

// Must run on the context's queue. Nullopt covers a cancelled operation, nothing to sum and a
// failure already reported, so main() needs no further handling for it.
std::optional<SummedSpectrum> SpectrumAddingOperation::sum(ManagedObjectContext& context) {
  const double t1 = timeRange_.location;
  const double t2 = timeRange_.end();
  std::vector<SpectrumSingle*> spectra;
  std::shared_ptr<SpectrumModel> model;
  // The selection counts only together with the fragment flag: with the flag alone the run's
  // fragment spectra are summed, and without it the precursor is ignored.
  if (isFragmentSpectrum_ && precursorID_) {
    auto* selection = existingObject<PrecursorSelection>(context, precursorID_);
    if (selection == nullptr) {
      logInfo(addingLogCategory,
              "Spectrum reconstruction canceled because the precursor for a fragment spectrum could not be found.");
      cancel();
      return std::nullopt;
    }
    spectra =
        asSpectra(selection->fragmentSpectraBetweenTimeAndTime(t1, t2).value_or(std::vector<FragmentSpectrum*>{}));
    // A selection without a run leaves the model null, for which sumSpectraOnModelGrid returns no
    // sum.
    if (Chromatogram* run = selection->chromatogram()) model = run->fragmentSpectrumModel();
  } else {
    auto* run = existingObject<Chromatogram>(context, chromatogramID_);
    if (run == nullptr) {
      logInfo(addingLogCategory, "Spectrum reconstruction canceled because the chromatogram could not be found.");
      cancel();
      return std::nullopt;
    }
    spectra = asSpectra(isFragmentSpectrum_ ? fragmentSpectrumWindowFromTimeToTime(*run, t1, t2)
                                            : spectrumWindowFromTimeToTime(*run, t1, t2));
    model = isFragmentSpectrum_ ? run->fragmentSpectrumModel() : run->spectrumModel();
  }
  if (isCancelled()) return std::nullopt;
  Expected<std::optional<SummedSpectrum>> summed = sumSpectraOnModelGrid(
      spectra, model.get(), context, isFragmentSpectrum_ ? "fragmentSpectrum" : "spectrum", t1, t2);
  // Told to the user directly and not added to the operation's errors.
  if (!summed) {
    reportSummingFailure(summed.error());
    return std::nullopt;
  }
  return std::move(*summed);
}

void SpectrumAddingOperation::displayOnMainQueue(SummedSpectrum summed) {
  if (!displayBlock_) return;
  // Weak, so that the queued display does not keep the operation alive. If the operation is gone
  // by then the sum is still shown; only one that is alive and cancelled holds it back.
  std::weak_ptr<Operation> self = weak_from_this();
  auto display = std::make_shared<BlockOperation>([self, block = displayBlock_, summed = std::move(summed)] {
    const std::shared_ptr<Operation> operation = self.lock();
    if (operation && operation->isCancelled()) return;
    block(summed.name, summed.mzValues, summed.intensities);
  });
  (void)MainQueue::shared().addOperation(display);
}

}  // namespace tessivane
