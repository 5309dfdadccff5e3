// CorrelatedPrecursorIntensities - the precursor over its elution, the fragments in one spectrum.
#include "stored/markers/CorrelatedPrecursorIntensities.h"

#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "foundations/Interval.h"
#include "numerics/peaks/ChromatogramPeakModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerFragment.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// A spectrum without a start never starts before anything.
double startTimeOrNever(const Spectrum* spectrum) {
  // The largest double is at or above any finite end time, so a spectrum without a start ends the
  // walk in precursorIntensityOverElution instead of being summed.
  constexpr double never = std::numeric_limits<double>::max();
  if (spectrum == nullptr) return never;
  return spectrum->startX2().value_or(never);
}

using FragmentMZValues = std::unordered_map<Uuid, double>;

// The m/z values of a group's fragments by ID. Decoding a group's fragments costs far more than a
// measure, so while the group is as stored the decoded values are shared by every context of the
// store, and each list measured in a scratch context of its own does not decode them again.
std::shared_ptr<const FragmentMZValues> fragmentMZValues(MarkerFragmentGroup& fragments) {
  // Builds a fresh map, either for the store to share or for this call alone. A group without
  // fragments gives an empty map, not null, and of two fragments with the same ID the first one
  // met is kept.
  auto decode = [&fragments] {
    auto values = std::make_shared<FragmentMZValues>();
    for (const std::shared_ptr<MarkerFragment>& fragment : fragments.markerFragments().value_or(MarkerFragmentSet()))
      values->emplace(fragment->id(), fragment->mzValue());
    return values;
  };
  ManagedObjectContext* context = fragments.managedObjectContext();
  if (context == nullptr) return decode();
  // The key contains the group's object URI, which keeps the values of different groups apart. The
  // value is shared as const void, so the cast at the end is right only while this key is used for
  // nothing but a FragmentMZValues.
  Expected<std::shared_ptr<const void>> shared = context->storeDerivedValue(
      "MarkerFragmentGroup", "fragment m/z values of " + fragments.objectID().uriRepresentation(),
      [&]() -> Expected<PersistentStore::DerivedValue> {
        std::shared_ptr<FragmentMZValues> values = decode();
        // An estimate, with two pointers per entry for the map's own overhead: with a 16-byte Uuid
        // and 8-byte pointers, 1000 fragments count as 40,000 bytes. It must be computed before
        // values is moved into the result.
        const std::size_t bytes = values->size() * (sizeof(Uuid) + sizeof(double) + 2 * sizeof(void*));
        return PersistentStore::DerivedValue{std::move(values), bytes};
      });
  // Sharing only saves time, so a failure there falls back to decoding and is not reported.
  if (!shared) return decode();
  return std::static_pointer_cast<const FragmentMZValues>(std::move(*shared));
}

// Nullopt and 0 differ here. Without a fragment group, selection or spectrum the result is nullopt
// and the candidate keeps its present intensity; a spectrum in which no fragment has a window
// gives 0, which replaces it.
std::optional<double> fragmentsIntensityInSelectionSpectrum(const CorrelatedPrecursor& candidate, PrecursorList& list,
                                                            double time, Chromatogram& chromatogram) {
  ManagedObjectContext* context = list.managedObjectContext();
  PrecursorListGroup* group = list.precursorListGroup();
  MarkerFragmentGroup* fragments = group != nullptr ? group->markerFragmentGroup() : nullptr;
  PrecursorSelection* selection =
      context != nullptr ? existingPrecursorSelection(*context, candidate.precursorSelectionID()) : nullptr;
  if (fragments == nullptr || selection == nullptr) return std::nullopt;
  FragmentSpectrum* spectrum = selection->fragmentSpectrumAtTimePoint(time);
  if (spectrum == nullptr) return std::nullopt;

  // When both models are null, each fragment gets the fixed window of candidateMeasurementWindow.
  std::shared_ptr<const SpectrumModel> model = chromatogram.fragmentSpectrumModel();
  if (model == nullptr) model = chromatogram.spectrumModel();
  const std::shared_ptr<const FragmentMZValues> mzValues = fragmentMZValues(*fragments);
  std::vector<XBounds> windows;
  // IDs that name no fragment of the group add no window. The windows follow the order of the
  // UUIDs, not of the m/z values.
  for (const Uuid& id : candidate.correlatedFragmentIDs()) {
    const auto fragment = mzValues->find(id);
    if (fragment == mzValues->end()) continue;
    const Interval window = candidateMeasurementWindow(model.get(), fragment->second);
    windows.push_back({window.location, window.end()});
  }
  double sum = 0;
  if (!windows.empty())
    for (double part : ySumsOfStoredPointsBetween(*spectrum, windows)) sum += part;
  return sum;
}

}  // namespace

// An extension starting at 500.00 with length 0.04 gives location 499.98 and length 0.08, so the
// window ends at 500.06. Without one, m/z 500 gives 499.9 to 500.1.
Interval candidateMeasurementWindow(const SpectrumModel* model, double mz) {
  if (model != nullptr)
    if (std::optional<Interval> peak = model->peakExtensionWithCentroidAtX(mz))
      return {peak->location - 0.5 * peak->length, 2.0 * peak->length};
  return {mz - 0.1, 0.2};
}

double precursorIntensityOverElution(Chromatogram& chromatogram, double mz, double t) {
  std::shared_ptr<const SpectrumModel> model = chromatogram.spectrumModel();
  const Interval window = candidateMeasurementWindow(model.get(), mz);
  std::shared_ptr<ChromatogramPeakModel> peakModel = chromatogram.chromatographicPeakModel();
  // With t = 100 and a width of 10, the walk begins at the spectrum found for 97 and takes those
  // that start before 107. Without a peak model the width is 0 and both bounds fall on t.
  const double width = peakModel != nullptr ? peakModel->peakWidthEstimationAtTime(t) : 0.0;
  const double end = t + 0.7 * width;
  double sum = 0;
  walkSerialLinks({.from = spectrumAtTimePoint(chromatogram, t - 0.3 * width), .limit = spectrumIndex(chromatogram)->size()},
                  [&](Spectrum& spectrum) {
                    // Relies on the links running forward in time: the first spectrum that starts
                    // at or after the end stops the walk, and later ones are not looked at.
                    if (startTimeOrNever(&spectrum) >= end) return false;
                    sum += ySumOfStoredPointsBetweenXAndX(spectrum, window.location, window.end());
                    return true;
                  });
  return sum;
}

CorrelatedPrecursor::Intensities measuredCandidateIntensities(const CorrelatedPrecursor& candidate, PrecursorList& list,
                                                              Chromatogram& chromatogram) {
  // A list without a time of its own has nothing to be measured at.
  const std::optional<double> time = list.retentionTime();
  // The empty result leaves both intensities as they are. Testing for a finite time matters too:
  // with NaN the comparison with the end would never be true, so the walk would not stop at a
  // time.
  if (!time || !std::isfinite(*time)) return {};
  // The precursor's sum is set even when it is 0, while the fragments' part can be empty on its
  // own, so one intensity may change and the other stay.
  return {.precursorIntensity = precursorIntensityOverElution(chromatogram, candidate.precursorMZ(), *time),
          .fragmentsIntensity = fragmentsIntensityInSelectionSpectrum(candidate, list, *time, chromatogram)};
}

}  // namespace tessivane
