// ChromatogramTimeLookups - a run's spectra by time: the time indexes of its spectra and the
// spectrum at a time point.
#include "stored/runs/ChromatogramTimeLookups.h"

#include <cmath>
#include <memory>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {
namespace {

Predicate runPredicate(std::string_view key, Chromatogram& run) {
  return Predicate::keyPath(key, PredicateOperator::equalTo, &run);
}

std::shared_ptr<const SpectrumTimeIndex> fetchIndex(const Chromatogram& run, std::string_view entity,
                                                    std::string_view key) {
  auto& self = const_cast<Chromatogram&>(run);
  Expected<SpectrumTimeIndex> index = SpectrumTimeIndex::fetch(
      *self.managedObjectContext(), entity, runPredicate(key, self), self.objectID().storeIdentifier());
  return std::make_shared<const SpectrumTimeIndex>(index ? std::move(*index) : SpectrumTimeIndex{});
}

template <typename T>
T* objectAt(const Chromatogram& run, const SpectrumTimeIndex& index, std::size_t position) {
  return dynamic_cast<T*>(run.managedObjectContext()->objectWithID(index.spectrumIDs[position]));
}

}  // namespace

const SpectrumTimeIndex& spectrumIndex(const Chromatogram& run) {
  RunCaches& caches = run.caches();
  if (!caches.spectrumIndex)
    caches.spectrumIndex = fetchIndex(run, "Spectrum", SpectrumSingle::Keys::chromatogramNative);
  return *caches.spectrumIndex;
}

const SpectrumTimeIndex& fragmentSpectrumIndex(const Chromatogram& run) {
  RunCaches& caches = run.caches();
  if (!caches.fragmentSpectrumIndex)
    caches.fragmentSpectrumIndex = fetchIndex(run, "FragmentSpectrum", SpectrumSingle::Keys::precursorChromatogram);
  return *caches.fragmentSpectrumIndex;
}

Spectrum* firstSpectrum(const Chromatogram& run) {
  const SpectrumTimeIndex& index = spectrumIndex(run);
  return index.empty() ? nullptr : objectAt<Spectrum>(run, index, 0);
}

FragmentSpectrum* firstFragmentSpectrum(const Chromatogram& run) {
  const SpectrumTimeIndex& index = fragmentSpectrumIndex(run);
  return index.empty() ? nullptr : objectAt<FragmentSpectrum>(run, index, 0);
}

Spectrum* spectrumAtTimePoint(Chromatogram& run, double t) {
  Spectrum* first = firstSpectrum(run);
  if (first == nullptr || spectrumStartTime(*first) >= t || first->nextSpectrum() == nullptr) return first;
  const SpectrumTimeIndex& index = spectrumIndex(run);
  return objectAt<Spectrum>(run, index, index.positionAtTimePoint(t, run.caches().lastAccessedSpectrumIndex));
}

FragmentSpectrum* fragmentSpectrumAtTimePoint(Chromatogram& run, double t) {
  FragmentSpectrum* first = firstFragmentSpectrum(run);
  if (first == nullptr || spectrumStartTime(*first) >= t || first->nextSpectrum() == nullptr) return first;
  const SpectrumTimeIndex& index = fragmentSpectrumIndex(run);
  return objectAt<FragmentSpectrum>(run, index,
                                    index.positionAtTimePoint(t, run.caches().lastAccessedFragmentSpectrumIndex));
}

FragmentSpectrum* fragmentSpectrumAtTimePointForPrecursors(Chromatogram& run, double t,
                                                           const std::vector<PrecursorSelection*>& precursors) {
  if (precursors.empty()) return fragmentSpectrumAtTimePoint(run, t);
  std::vector<Predicate> conditions{runPredicate(SpectrumSingle::Keys::precursorChromatogram, run)};
  for (PrecursorSelection* precursor : precursors)
    conditions.push_back(
        Predicate::keyPath(FragmentSpectrum::Keys::precursorSelections, PredicateOperator::contains, precursor));
  Expected<SpectrumTimeIndex> candidates =
      SpectrumTimeIndex::fetch(*run.managedObjectContext(), "FragmentSpectrum",
                               Predicate::andPredicate(std::move(conditions)), run.objectID().storeIdentifier());
  if (!candidates || candidates->empty()) return nullptr;
  const std::vector<double>& times = candidates->timeIndex;
  std::size_t position = candidates->lastPositionStartingAtOrBefore(t);
  if (position + 1 < times.size() && std::abs(times[position] - t) > std::abs(times[position + 1] - t)) ++position;
  return objectAt<FragmentSpectrum>(run, *candidates, position);
}

}  // namespace tessivane
