// PrecursorFragmentExtraction - the precursor-with-fragments chromatogram of a parallel-fragmentation run.
#include "stored/extraction/PrecursorFragmentExtraction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/FetchSupport.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The index of the entity's spectra of the run (through key) starting in [tmin, tmax]; empty when
// the fetch fails.
SpectrumTimeIndex spectraStartingBetween(Chromatogram& run, std::string_view entity, std::string_view key,
                                         double tmin, double tmax) {
  // The key selects the relation that ties a spectrum to the run, so one query serves both the MS1
  // spectra (chromatogramNative) and the fragment spectra (precursorChromatogram).
  const Predicate predicate = Predicate::andPredicate({
      Predicate::keyPath(key, PredicateOperator::equalTo, &run),
      Predicate::keyPath(Spectrum::Keys::startX2, PredicateOperator::greaterThanOrEqualTo, tmin),
      Predicate::keyPath(Spectrum::Keys::startX2, PredicateOperator::lessThanOrEqualTo, tmax),
  });
  Expected<SpectrumTimeIndex> index =
      SpectrumTimeIndex::fetch(*run.managedObjectContext(), entity, predicate, run.objectID().storeIdentifier());
  return index ? std::move(*index) : SpectrumTimeIndex{};
}

// The entries at positions 0, steps - 1, 2 steps - 1, ... (every entry for steps below 2).
SpectrumTimeIndex sampled(const SpectrumTimeIndex& index, std::uint64_t steps) {
  if (steps < 2) return index;
  SpectrumTimeIndex kept;
  // With steps 3 this keeps positions 0, 2, 5, 8 and so on: the first entry is kept in addition to
  // every third one.
  for (std::size_t position = 0; position < index.size(); ++position)
    if (position == 0 || (position + 1) % steps == 0) {
      // The two vectors run in parallel, so an ID and its time must be appended together.
      kept.spectrumIDs.push_back(index.spectrumIDs[position]);
      kept.timeIndex.push_back(index.timeIndex[position]);
    }
  return kept;
}

// For each spectrum time, the first fragment spectrum starting at or after it (the last one when
// none does), once each, by time.
std::vector<ManagedObjectID> fragmentSpectraToFetchAhead(const SpectrumTimeIndex& spectra,
                                                         const SpectrumTimeIndex& fragments) {
  std::vector<std::size_t> positions;
  std::size_t position = 0;
  // One forward pass is enough because both indexes are expected in ascending time. Spectra at
  // 1.0, 2.0 and 3.0 with fragments at 1.5 and 3.5 give positions 0, 1 and 1, of which 0 and 1 are
  // kept.
  for (double time : spectra.timeIndex) {
    while (position + 1 < fragments.size() && fragments.timeIndex[position] < time) ++position;
    // The position never moves back, so comparing with the last one kept finds every duplicate.
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  }
  std::vector<ManagedObjectID> ids;
  ids.reserve(positions.size());
  for (std::size_t found : positions) ids.push_back(fragments.spectrumIDs[found]);
  return ids;
}

ObjectList objectsWithIDs(ManagedObjectContext& context, std::span<const ManagedObjectID> ids) {
  ObjectList objects;
  objects.reserve(ids.size());
  for (const ManagedObjectID& id : ids) objects.push_back(context.objectWithID(id));
  return objects;
}

// Turns a spectrum used back into a fault, unless that would drop unsaved changes.
void turnIntoFault(ManagedObjectContext& context, ManagedObject* spectrum) {
  if (spectrum != nullptr && !spectrum->hasChanges()) ignoreResult(context.refreshObject(spectrum), "releasing the points is only a memory saving");
}

}  // namespace

// Picks the MS1 spectra first, then works through them in chunks: fetch the fragment spectra
// ahead, fetch the MS1 spectra, compute each value through valueOf, and release both spectra
// before the next one. This bounds how many decoded spectra stay in memory at a time.
std::optional<ChromatographicDataPoints> PrecursorFragmentExtraction::extract(double tmin, double tmax) const {
  const SpectrumTimeIndex spectra = sampled(
      spectraStartingBetween(run_, Spectrum::entityName, SpectrumSingle::Keys::chromatogramNative, tmin, tmax), steps_);
  // Not sampled, unlike the MS1 spectra, so that each MS1 spectrum kept can still be matched with
  // the fragment spectrum nearest after it.
  const SpectrumTimeIndex fragments = spectraStartingBetween(run_, FragmentSpectrum::entityName,
                                                             SpectrumSingle::Keys::precursorChromatogram, tmin, tmax);
  // Must stay ahead of the next call, which reads fragment position 0 as soon as there is one MS1
  // spectrum. A failed fragment fetch also ends here, because it yields an empty index.
  if (fragments.empty()) return std::nullopt;
  const std::vector<ManagedObjectID> ahead = fragmentSpectraToFetchAhead(spectra, fragments);

  ManagedObjectContext& context = *run_.managedObjectContext();
  ChromatographicDataPoints points;
  points.xValues.reserve(spectra.size());
  points.yValues.reserve(spectra.size());
  const std::span<const ManagedObjectID> all(spectra.spectrumIDs);
  std::size_t aheadFrom = 0;
  for (std::size_t start = 0; start < all.size(); start += chunkSize) {
    const std::span<const ManagedObjectID> chunk = all.subspan(start, std::min(chunkSize, all.size() - start));
    // Each MS1 spectrum adds at most one entry to ahead, so taking as many entries as the chunk
    // has spectra covers what the chunk needs. With 450 spectra and 230 entries, the chunks of
    // 200, 200 and 50 take 200, 30 and 0.
    const std::size_t stretch = std::min(chunk.size(), ahead.size() - aheadFrom);
    // Only brings those fragment spectra into memory; the values look them up by time, and a spectrum
    // this fetch missed is read (or its failure noted) there.
    ignoreResult(fetchObjectsForEntityName(context, objectsWithIDs(context, std::span(ahead).subspan(aheadFrom, stretch)),
                                    FragmentSpectrum::entityName, {}, std::nullopt), "a spectrum this fetch missed is read, or its failure noted, where its value is looked up");
    // Advanced before the MS1 fetch can skip the chunk, so that the next chunk still starts at its
    // own stretch.
    aheadFrom += stretch;
    // Sorted because xValues must ascend; within a chunk that order comes from this fetch, and
    // across chunks from the order of the index.
    Expected<ObjectList> chunkSpectra = fetchObjectsForEntityName(
        context, objectsWithIDs(context, chunk), Spectrum::entityName, {},
        SortDescriptor{std::string(Spectrum::Keys::startX2)});
    if (!chunkSpectra) continue;  // counts as no spectra
    for (ManagedObject* object : *chunkSpectra) {
      const auto* spectrum = dynamic_cast<const Spectrum*>(object);
      if (spectrum == nullptr) continue;
      // Stays null when valueOf returns before its lookup, that is for a precursor sum not above 0
      // or without fragment ranges; turnIntoFault accepts null.
      FragmentSpectrum* fragment = nullptr;
      const double value = valueOf(*spectrum, fragment);
      // A spectrum whose value is 0 still adds a point, so a time without signal appears as 0
      // rather than as a gap.
      points.xValues.push_back(spectrum->startX2().value_or(0.0));
      points.yValues.push_back(value);
      points.yMax = std::max(points.yMax, value);
      turnIntoFault(context, object);
      turnIntoFault(context, fragment);
    }
  }
  return points;
}

// Computes the geometric mean as the exponential of the mean logarithm, which avoids the overflow
// that multiplying many large sums could cause. Sums of 100, 10 and 1000 have logarithms adding up
// to about 13.82; a third of that is about 4.605, which gives 100.
double PrecursorFragmentExtraction::valueOf(const Spectrum& spectrum, FragmentSpectrum*& fragment) const {
  const double precursorSum = ySumBetweenXAndX(spectrum, xmin_, xmax_);
  // Written as a negated comparison so that NaN is turned away too, and log never receives 0.
  if (!(precursorSum > 0.0)) return 0.0;
  double logSum = std::log(precursorSum);
  if (!fragmentRanges_.empty()) {
    fragment = fragmentSpectrumAtTimePoint(run_, spectrum.startX2().value_or(0.0));
    if (fragment == nullptr) return 0.0;
    for (const Interval& range : fragmentRanges_) {
      const double fragmentSum = ySumBetweenXAndX(*fragment, range.location, range.end());
      if (!(fragmentSum > 0.0)) return 0.0;  // a missing fragment silences the point
      logSum += std::log(fragmentSum);
    }
  }
  // The added 1 counts the precursor sum beside the fragment sums.
  const double meanLog = logSum / static_cast<double>(fragmentRanges_.size() + 1);
  return meanLog == 0.0 ? 0.0 : std::exp(meanLog);
}

}  // namespace tessivane
