/*
 * Gives every kind of marked object a map point and finds the earliest one inside a rectangle.
 * Each overload hands firstObjectWithin a lambda that yields a point or none; the helper drops
 * objects without a point, sorts the rest by time and turns the hit back into an index of the
 * caller's list. Nothing is kept between calls and the lists are only read.
 */
#include "tessivane/displays/chromatogram/MapMarkerHits.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularMarker.h"
#include "stored/Peptide.h"
#include "stored/PrecursorSelection.h"
#include "stored/ions/ChromatographicIon.h"
#include "tessivane/displays/chromatogram/rules/ChromatographicObjectLookup.h"

namespace tessivane {

namespace {

// Some coordinates are compared at the precision they are stored with.
double asStored(double value) { return static_cast<double>(static_cast<float>(value)); }

// The index (into objects) of the first object in time order whose point lies in rect. pointOf gives
// an object's point, or none for an object that takes no part.
template <typename Object, typename PointOf>
std::optional<std::size_t> firstObjectWithin(const std::vector<Object>& objects, const Rect& rect, PointOf pointOf) {
  std::vector<std::pair<Point, std::size_t>> taking;
  // Sorting parts the points from their places in objects, so each point carries its index along.
  taking.reserve(objects.size());
  for (std::size_t index = 0; index < objects.size(); ++index)
    if (const std::optional<Point> point = pointOf(objects[index])) taking.emplace_back(*point, index);
  // Stable, so of two objects at the same time the one earlier in the list wins. Times 5, 2, 2
  // come out as indexes 1, 2, 0.
  std::ranges::stable_sort(taking, {}, [](const auto& entry) { return entry.first.y; });
  std::vector<Point> byTime;
  byTime.reserve(taking.size());
  for (const auto& entry : taking) byTime.push_back(entry.first);
  // byTime has the order and length of taking, so a position in one is valid in the other: with
  // the indexes 1, 2, 0 a hit at position 1 is object 2.
  const std::optional<std::size_t> hit = firstPointWithinDataRect(byTime, rect);
  if (!hit) return std::nullopt;
  return taking[*hit].second;
}

}  // namespace

FragmentSpectrum* firstChromatographicObject(const std::vector<FragmentSpectrum*>& spectra, const Rect& rect) {
  // Only spectra of exactly one precursor take part.
  const auto hit = firstObjectWithin(spectra, rect, [](FragmentSpectrum* spectrum) -> std::optional<Point> {
    if (spectrum == nullptr) return std::nullopt;
    const std::vector<PrecursorSelection*> precursors = spectrum->precursorSelections();
    if (precursors.size() != 1 || precursors.front() == nullptr) return std::nullopt;
    // A missing m/z or time counts as 0, so such a spectrum still takes part. Both values pass
    // through float: 500.1 is compared as about 500.100006.
    return Point{asStored(precursors.front()->mz().value_or(0.0)), asStored(spectrum->time().value_or(0.0))};
  });
  return hit ? spectra[*hit] : nullptr;
}

std::shared_ptr<ChromatographicIon> firstChromatographicObject(const ChromatographicIonSet& ions, const Rect& rect) {
  const auto hit = firstObjectWithin(ions, rect, [](const std::shared_ptr<ChromatographicIon>& ion) -> std::optional<Point> {
    if (ion == nullptr) return std::nullopt;
    // Compared as the ion gives them, without the rounding through float used for spectra.
    return Point{ion->mz(), ion->retentionTime()};
  });
  return hit ? ions[*hit] : nullptr;
}

Peptide* firstChromatographicObject(const std::vector<Peptide*>& peptides, const Rect& rect) {
  const auto hit = firstObjectWithin(peptides, rect, [](Peptide* peptide) -> std::optional<Point> {
    if (peptide == nullptr) return std::nullopt;
    // Only the m/z is rounded through float; the time is used as it is.
    return Point{asStored(peptide->mzValue()), peptide->retentionTime()};
  });
  return hit ? peptides[*hit] : nullptr;
}

MolecularMarker* firstChromatographicObject(const std::vector<MolecularMarker*>& markers, const Rect& rect,
                                            const Chromatogram* run) {
  const auto hit = firstObjectWithin(markers, rect, [run](MolecularMarker* marker) -> std::optional<Point> {
    if (marker == nullptr) return std::nullopt;
    // Given a run, a marker without a correlated time in it is placed at 0; its own retention time
    // is not a fallback there.
    const double time = run != nullptr ? marker->correlationBasedTimeInChromatogram(run).value_or(0.0)
                                       : marker->retentionTime();
    return Point{asStored(marker->mz()), time};
  });
  return hit ? markers[*hit] : nullptr;
}

}  // namespace tessivane
