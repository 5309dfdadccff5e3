/*
 * Sums a run's spectra over a time range in the background and puts the points into the pane as
 * they arrive. A request is checked, gets a container spectrum and goes to startSum, which tints
 * the front layer and starts the operation; showSummedPoints then takes the points and finishSum
 * ends the sum. Both callbacks carry the generation number of their request, and a newer sum or
 * abandonSum raises that number, so late results no longer match and are dropped. The container is
 * remembered by its ID, so that points never land in a spectrum shown since.
 */
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"

#include <cmath>

#include <QtCore/QPointer>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "stored/extraction/ChromatogramAsyncExtraction.h"
#include "stored/extraction/SpectrumAdding.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// The veil over a pane whose sum is being computed, and the clear front layer.
const Color sumTint = Color::sRGB(0.0, 0.0, 0.3, 0.2);
const Color clearFront = Color::sRGB(1.0, 1.0, 1.0, 0.0);

ReportSink& reportSinkOfSpectrum(const SpectrumSingle* spectrum) {
  return reportSinkOf(spectrum != nullptr ? spectrum->managedObjectContext() : nullptr);
}

}  // namespace

SpectrumDisplaySums::SpectrumDisplaySums(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer)
    : pane_(pane), manager_(manager), frontLayer_(frontLayer) {}

void SpectrumDisplaySums::abandonSum() {
  // With no sum in flight there is neither a tint to lift nor a number to raise, so calling this
  // at every change of spectrum costs nothing.
  if (!sumInFlight_) return;
  // Raised before the cancel, because cancelling cannot call back a callback that is already
  // queued; that callback then finds a number that is not its own and does nothing.
  ++sumGeneration_;
  if (runningSum_ != nullptr) runningSum_->cancel();
  runningSum_.reset();
  sumInFlight_ = false;
  sumContainer_.reset();
  setFrontTint(false);
}

void SpectrumDisplaySums::sumSpectraFromTimeToTime(double t0, double t1, std::optional<Interval> focus) {
  SpectrumSingle* shown = manager_.spectrum();
  Chromatogram* run = shown != nullptr ? shown->chromatogram() : nullptr;
  if (run == nullptr) {
    logInfo(displaysLogCategory, "No spectrum was summed: the shown spectrum belongs to no chromatogram.");
    return;
  }
  // NaN and infinite times are stopped before containerForSum, which may put a new spectrum into
  // the view. The pane therefore keeps what it shows.
  if (!std::isfinite(t0) || !std::isfinite(t1)) {
    logWarning(displaysLogCategory, "No spectrum was summed over a time range that is not a number.");
    return;
  }
  SpectrumSingle* container = containerForSum(*run, Spectrum::entityName);
  if (container == nullptr) return;
  container->setPolarity(run->spectrumPolarity());
  container->setChromatogramDerived(run);
  // The first spectrum speaks for the whole run: its centroided flag is taken for the sum, and
  // stays unset when the run has no spectrum.
  const Spectrum* first = firstSpectrum(*run);
  container->setCentroided(first != nullptr ? first->centroided() : std::nullopt);
  if (auto* spectrum = dynamic_cast<Spectrum*>(container)) {
    // The stored times are rounded to float precision, so 0.1 is kept as about 0.1000000015. The
    // sum itself gets the unrounded t0 and t1, so the two can differ in the last digits.
    spectrum->setStartX2(static_cast<double>(static_cast<float>(t0)));
    spectrum->setEndX2(static_cast<double>(static_cast<float>(t1)));
  }
  // Both branches of the conditional yield a temporary, whose life the reference extends to the
  // end of the method. The starter below captures a copy, so it does not depend on this reference.
  const SpectrumSummer& summer = summer_ ? summer_ : SpectrumSummer(spectrumFromTimeToTimeWithDisplayBlockAndCompletionBlockOperation);
  startSum(*container,
           [run, t0, t1, summer](SpectrumDisplayBlock display, std::shared_ptr<Operation> completion) -> std::shared_ptr<Operation> {
             return summer(*run, t0, t1, std::move(display), std::move(completion));
           },
           focus);
}

void SpectrumDisplaySums::startSum(SpectrumSingle& container, const SumStarter& start, std::optional<Interval> focus) {
  sumContainer_ = container.objectID();
  pane_.displayTitleOfContent();
  setFrontTint(true);

  // The new number is taken before the older operation is cancelled. If sum 1 is running and a
  // second is asked for, the number becomes 2, and points or a completion still carrying 1 are
  // dropped.
  const std::uint64_t generation = ++sumGeneration_;
  if (runningSum_ != nullptr) runningSum_->cancel();
  // Set before start is called, because a sum may run at once: finishSum then clears the flag
  // inside that call, and setting it afterwards would leave the pane summing for good.
  sumInFlight_ = true;
  QPointer<Spectrum_Display> pane(&pane_);
  SpectrumDisplayBlock display = [this, pane, generation](const std::string& name, const std::vector<double>& mzValues,
                                                    const std::vector<double>& intensities) {
    // The pane owns this object, so the pane pointer must be tested before any member is used; the
    // callback may run after both are gone.
    if (pane != nullptr) showSummedPoints(generation, name, mzValues, intensities);
  };
  auto completion = std::make_shared<BlockOperation>([this, pane, generation, focus] {
    if (pane != nullptr) finishSum(generation, focus);
  });
  runningSum_ = start(std::move(display), std::move(completion));
}

// Needs a shown spectrum, since that is read without a test; sumSpectraFromTimeToTime ensures it
// by first taking the run from that spectrum.
SpectrumSingle* SpectrumDisplaySums::containerForSum(Chromatogram& run, std::string_view entity) {
  SpectrumSingle* shown = manager_.spectrum();
  // A spectrum its run acquired is never a container, even where no import marked it permanent.
  if (!shown->isPermanent() && !shown->isAcquired() && shown->entity().name() == entity) return shown;
  ManagedObjectContext* context = shown->managedObjectContext();
  SpectrumView* view = manager_.spectrumView();
  // Starts out as an error, which stays in place when the context or the view is missing. That
  // case and a failed insert are then reported by the same branch below.
  Expected<Spectrum*> made = unexpected(Error::unsupported("The pane shows no stored view of its spectrum."));
  if (context != nullptr && view != nullptr) made = context->insertNewObject<Spectrum>(entity);
  if (!made) {
    const Error& error = made.error();
    logError(displaysLogCategory, "No spectrum was made to sum into: " + error.message());
    presentErrorWithMessage(error, "The summed spectrum could not be shown.", reportSinkOfSpectrum(shown));
    return nullptr;
  }
  Spectrum* container = *made;
  // Marks the new spectrum as display-only. The next sum of the same entity finds it by the test
  // above and reuses it instead of inserting another.
  container->setIsPermanent(false);
  container->setChromatogramDerived(&run);
  // Comes last, so the view receives a container that already knows its run. The view cannot be
  // null here, as nothing is inserted without one.
  view->setSpectrum(container);
  return container;
}

void SpectrumDisplaySums::showSummedPoints(std::uint64_t generation, const std::string& name, const std::vector<double>& mzValues,
                                        const std::vector<double>& intensities) {
  if (generation != sumGeneration_) {
    logInfo(displaysLogCategory, "The points of an earlier sum were dropped: a newer one was asked for.");
    return;
  }
  // The points go only into the spectrum made or chosen for them, never into one shown since.
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || !sumContainer_ || shown->objectID() != *sumContainer_) return;
  // A failure to take the points is presented but does not end the sum; finishSum still clears the
  // state and lifts the tint.
  const Expected<void> replaced =
      manager_.points().redisplaySpectrumWithXValues(mzValues, intensities, derivedDataFileName(name, *shown), std::nullopt);
  if (!replaced) presentErrorWithMessage(replaced.error(), "The summed spectrum could not be shown.", reportSinkOfSpectrum(shown));
}

void SpectrumDisplaySums::finishSum(std::uint64_t generation, std::optional<Interval> focus) {
  if (generation != sumGeneration_) {
    logInfo(displaysLogCategory, "The completion of an earlier sum was dropped: a newer one was asked for.");
    return;
  }
  // The state is cleared before the drawing below, so code reached from there already sees
  // isSumming() as false.
  sumInFlight_ = false;
  runningSum_.reset();
  sumContainer_.reset();
  setFrontTint(false);
  // A focus from which focusRange makes no range is passed over, and the shown range stays as it
  // is.
  if (focus)
    if (const std::optional<FocusRange> range = focusRange(focus->location, focus->length))
      manager_.drawSpectrumFromXToX(range->from, range->to);
  pane_.redrawLinkedMarkers();
}

void SpectrumDisplaySums::setFrontTint(bool tinted) {
  frontLayer_.setBackgroundColor(tinted ? sumTint : clearFront);
  frontLayer_.update();
}

}  // namespace tessivane
