// ChromatogramTimeLookups - a run's spectra by time: the time indexes of its spectra and the
// spectrum at a time point.
#include "stored/runs/ChromatogramTimeLookups.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Matches objects whose to-one relationship at key is this very run; the two index fetches and the
// fetch for precursors all select by it.
Predicate runPredicate(std::string_view key, Chromatogram& run) {
  return Predicate::keyPath(key, PredicateOperator::equalTo, &run);
}

// The index of the run's spectra of entity, kept in cached; the empty index when the fetch fails,
// which is noted and not kept.
std::shared_ptr<const SpectrumTimeIndex> cachedIndex(const Chromatogram& run,
                                                     std::shared_ptr<const SpectrumTimeIndex>& cached,
                                                     std::string_view entity, std::string_view key) {
  // cached refers to the run's own cache field, so a filled field answers without a fetch and
  // clearing it is what makes the next call fetch again.
  if (cached) return cached;
  auto& self = const_cast<Chromatogram&>(run);
  ManagedObjectContext& context = *self.managedObjectContext();
  // The formatted text joins entity, key and run URI, so the MS1 index and the fragment index of
  // one run, and the indexes of different runs, never carry the same text.
  Expected<std::shared_ptr<const SpectrumTimeIndex>> index =
      SpectrumTimeIndex::fetchShared(context, entity, runPredicate(key, self), self.objectID().storeIdentifier(),
                                     fmt::format("{} {} {}", entity, key, self.objectID().uriRepresentation()),
                                     DerivedValueReads::rowsOnly);  // key names a to-one of the spectra
  if (!index) {
    context.noteReadError(index.error().withContext(
        fmt::format("{}: the time index of its {} spectra could not be read", run.objectID().uriRepresentation(),
                    entity == "Spectrum" ? "MS1" : "fragment")));
    // One empty index serves every failed fetch, so callers can dereference the result without a
    // null check; cached is left untouched.
    static const auto noSpectra = std::make_shared<const SpectrumTimeIndex>();
    return noSpectra;
  }
  cached = std::move(*index);
  return cached;
}

// Callers must make sure that position is below the index size, since it is not checked here. The
// result is null when the object is not a T, so callers that go on to use it test it first.
template <typename T>
T* objectAt(const Chromatogram& run, const SpectrumTimeIndex& index, std::size_t position) {
  return dynamic_cast<T*>(run.managedObjectContext()->objectWithID(index.spectrumIDs[position]));
}

}  // namespace

std::shared_ptr<const SpectrumTimeIndex> spectrumIndex(const Chromatogram& run) {
  return cachedIndex(run, run.caches().spectrumIndex, "Spectrum", SpectrumSingle::Keys::chromatogramNative);
}

// Differs from the MS1 index in entity, in the relationship that leads to the run and in the cache
// field, so either index can be dropped without the other.
std::shared_ptr<const SpectrumTimeIndex> fragmentSpectrumIndex(const Chromatogram& run) {
  return cachedIndex(run, run.caches().fragmentSpectrumIndex, "FragmentSpectrum",
                     SpectrumSingle::Keys::precursorChromatogram);
}

// A binary search finds the first entry with the spectrum's start time, then the entries sharing
// that time are compared by ID. With times 1.0, 2.0, 2.0, 3.0 and the second spectrum at 2.0, the
// search lands on position 1, the loop moves to 2 and the IDs at 2 and 3 are returned. Times are
// compared exactly, so a spectrum whose start time is no longer the indexed one is not found.
std::span<const ManagedObjectID> spectrumIDsFrom(const SpectrumTimeIndex& index, const Spectrum& spectrum) {
  const double start = spectrumStartTime(spectrum);
  const auto first = std::lower_bound(index.timeIndex.begin(), index.timeIndex.end(), start);
  const ManagedObjectID& id = spectrum.objectID();
  for (auto position = static_cast<std::size_t>(first - index.timeIndex.begin());
       position < index.size() && index.timeIndex[position] == start; ++position)
    if (index.spectrumIDs[position] == id) return std::span(index.spectrumIDs).subspan(position);
  return {};
}

Spectrum* firstSpectrum(const Chromatogram& run) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  return index->empty() ? nullptr : objectAt<Spectrum>(run, *index, 0);
}

Spectrum* lastSpectrum(const Chromatogram& run) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  if (index->empty()) return nullptr;
  Spectrum* first = objectAt<Spectrum>(run, *index, 0);
  // A first spectrum without a next link means the spectra are not linked, or that there is just
  // one; the index's last entry is then left unused.
  if (first == nullptr || first->nextSpectrum() == nullptr) return first;
  return objectAt<Spectrum>(run, *index, index->size() - 1);
}

FragmentSpectrum* firstFragmentSpectrum(const Chromatogram& run) {
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex(run);
  return index->empty() ? nullptr : objectAt<FragmentSpectrum>(run, *index, 0);
}

Spectrum* spectrumAtTimePoint(Chromatogram& run, double t) {
  Spectrum* first = firstSpectrum(run);
  if (first == nullptr || spectrumStartTime(*first) >= t || first->nextSpectrum() == nullptr) return first;
  // firstSpectrum has just filled the cache, so this normally returns the same index. The empty
  // check below still matters should a new fetch be needed and fail, because objectAt reads the
  // position unchecked.
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  if (index->empty()) return nullptr;
  return objectAt<Spectrum>(run, *index, index->positionAtTimePoint(t, run.caches().lastAccessedSpectrumIndex));
}

std::vector<ManagedObjectID> spectrumIDsFromTimeToTime(Chromatogram& run, double t0, double t1) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  if (index->empty()) return {};
  const Spectrum* first = objectAt<Spectrum>(run, *index, 0);
  if (first == nullptr) return {};
  // As spectrumAtTimePoint finds them: the first spectrum for a time at or before its start, and
  // for every time when it links to no other.
  const bool alone = first->nextSpectrum() == nullptr;
  // Answers positions rather than spectra, so the two bounds are found without loading the spectra
  // there. The front test mirrors the early return of spectrumAtTimePoint, with the indexed time
  // in place of the loaded one.
  const auto positionAt = [&](double t) -> std::size_t {
    if (alone || index->timeIndex.front() >= t) return 0;
    return index->positionAtTimePoint(t, run.caches().lastAccessedSpectrumIndex);
  };
  const std::size_t from = positionAt(t0);
  std::size_t through = positionAt(t1);
  // positionAt finds the first start at or after t1, which may lie past t1, and one step back is
  // then enough. With starts 1, 2, 3, 4 and the window 1.5 to 3.5, from is 1 and through goes from
  // 3 back to 2, giving the spectra at 2 and 3. With 2.2 to 2.6 both are position 2, and the step
  // is withheld so that one ID remains.
  if (index->timeIndex[through] > t1 && through > from) --through;
  // A t1 earlier than t0 would otherwise make the iterator range below run backwards; it now
  // yields the single spectrum at t0.
  if (through < from) through = from;
  return {index->spectrumIDs.begin() + static_cast<std::ptrdiff_t>(from),
          index->spectrumIDs.begin() + static_cast<std::ptrdiff_t>(through) + 1};
}

// Works as spectrumAtTimePoint does, but with a remembered position of its own, so alternating MS1
// and fragment lookups do not disturb each other's starting point.
FragmentSpectrum* fragmentSpectrumAtTimePoint(Chromatogram& run, double t) {
  FragmentSpectrum* first = firstFragmentSpectrum(run);
  if (first == nullptr || spectrumStartTime(*first) >= t || first->nextSpectrum() == nullptr) return first;
  const std::shared_ptr<const SpectrumTimeIndex> index = fragmentSpectrumIndex(run);
  if (index->empty()) return nullptr;
  return objectAt<FragmentSpectrum>(run, *index,
                                    index->positionAtTimePoint(t, run.caches().lastAccessedFragmentSpectrumIndex));
}

FragmentSpectrum* fragmentSpectrumAtTimePointForPrecursors(Chromatogram& run, double t,
                                                           const std::vector<PrecursorSelection*>& precursors) {
  if (precursors.empty()) return fragmentSpectrumAtTimePoint(run, t);
  std::vector<Predicate> conditions{runPredicate(SpectrumSingle::Keys::precursorChromatogram, run)};
  // Each selection adds a contains condition of its own and all are joined by "and", so a spectrum
  // linked to just some of them drops out.
  for (PrecursorSelection* precursor : precursors)
    conditions.push_back(
        Predicate::keyPath(FragmentSpectrum::Keys::precursorSelections, PredicateOperator::contains, precursor));
  // Fetched anew on each call and not kept in the run's caches, because the result depends on the
  // selections passed.
  Expected<SpectrumTimeIndex> candidates =
      SpectrumTimeIndex::fetch(*run.managedObjectContext(), "FragmentSpectrum",
                               Predicate::andPredicate(std::move(conditions)), run.objectID().storeIdentifier());
  if (!candidates) {
    run.managedObjectContext()->noteReadError(candidates.error().withContext(
        fmt::format("{}: the fragment spectra of the precursors could not be read", run.objectID().uriRepresentation())));
    return nullptr;
  }
  if (candidates->empty()) return nullptr;
  const std::vector<double>& times = candidates->timeIndex;
  std::size_t position = candidates->lastPositionStartingAtOrBefore(t);
  // Compares the candidate at or before t with its successor. With starts 1, 2, 4 and t = 3.2,
  // position 1 is 1.2 away and position 2 only 0.8, so it moves on; at t = 3.0 both are 1.0 away
  // and the strict comparison keeps the earlier one. The size test comes first so that the last
  // candidate has no successor read.
  if (position + 1 < times.size() && std::abs(times[position] - t) > std::abs(times[position + 1] - t)) ++position;
  return objectAt<FragmentSpectrum>(run, *candidates, position);
}

}  // namespace tessivane
