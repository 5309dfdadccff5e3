// MarkerFragmentConfirmation - the fragment ions of a peptide that its fragment spectrum confirms.
#include "operations/markers/MarkerFragmentConfirmation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numerics/IndexRange.h"
#include "numerics/Search.h"

namespace tessivane {
namespace {

// Where the tests of a list begin relative to its first position above the precursor.
enum class ListStart { none, whole, abovePrecursor, afterAbove, beforeAbove };

// The starts that one conversion type gives to the two lists. Both default to none, so a rule left
// unset tests no ion at all.
struct ConversionRule {
  ListStart y = ListStart::none;
  ListStart b = ListStart::none;
};

// Types 4 to 7 repeat the starts of types 0 to 3 and apply them to the b ions as well. startsFor()
// turns the pair into positions.
ConversionRule conversionRuleOf(std::int64_t type) {
  switch (type) {
    case 0: return {ListStart::whole, ListStart::none};
    case 1: return {ListStart::abovePrecursor, ListStart::none};
    case 2: return {ListStart::afterAbove, ListStart::none};
    case 3: return {ListStart::beforeAbove, ListStart::none};
    case 4: return {ListStart::whole, ListStart::whole};
    case 5: return {ListStart::abovePrecursor, ListStart::abovePrecursor};
    case 6: return {ListStart::afterAbove, ListStart::afterAbove};
    case 7: return {ListStart::beforeAbove, ListStart::beforeAbove};
    default: return {};
  }
}

// The first position tested of a list; its length when none is.
std::size_t confirmationStartOfList(ListStart start, std::span<const double> values, double precursorMZ) {
  // p is the list's length when no ion lies above the precursor. With 3 ions and none above, p is
  // 3: abovePrecursor and afterAbove then test nothing, while beforeAbove still tests the last
  // ion, at position 2.
  const std::size_t p = MarkerFragmentConfirmation::firstPositionAbovePrecursor(values, precursorMZ);
  switch (start) {
    case ListStart::none: return values.size();
    case ListStart::whole: return 0;
    case ListStart::abovePrecursor: return p;
    // Without the cap, p + 1 would pass the end when p is already the length, and the subspan()
    // taken later requires an offset no greater than the size.
    case ListStart::afterAbove: return std::min(p + 1, values.size());
    // Positions are unsigned, so p - 1 at position 0 would wrap round to a huge value.
    case ListStart::beforeAbove: return p == 0 ? 0 : p - 1;
  }
  return values.size();
}

}  // namespace

MarkerFragmentConfirmation::MarkerFragmentConfirmation(std::int64_t typeOfConversion, double relativeIntensityThreshold,
                                                       PeakWidthFunction peakWidthAt)
    : typeOfConversion_(typeOfConversion),
      relativeIntensityThreshold_(relativeIntensityThreshold),
      peakWidthAt_(std::move(peakWidthAt)) {}

std::size_t MarkerFragmentConfirmation::firstPositionAbovePrecursor(std::span<const double> singlyChargedValues,
                                                                    double precursorMZ) {
  // value - proton > P, written so that a value made as P + proton counts as not above.
  const double limit = precursorMZ + protonMass;
  // The first hit marks the boundary only because the list ascends. A precursor at 500.0 gives a
  // limit of 501.007276466812, so for 400.0, 501.0 and 620.0 the result is 2.
  const auto above = std::ranges::find_if(singlyChargedValues, [limit](double value) { return value > limit; });
  return static_cast<std::size_t>(above - singlyChargedValues.begin());
}

MarkerFragmentConfirmation::ListStarts MarkerFragmentConfirmation::startsFor(const TheoreticalFragmentIons& ions,
                                                                             double precursorMZ) const {
  const ConversionRule rule = conversionRuleOf(typeOfConversion_);
  return {confirmationStartOfList(rule.y, ions.yIons, precursorMZ),
          confirmationStartOfList(rule.b, ions.bIons, precursorMZ)};
}

std::vector<double> MarkerFragmentConfirmation::confirmedFragmentValues(const TheoreticalFragmentIons& ions,
                                                                        std::span<const XYPoint> points,
                                                                        std::int64_t precursorCharge,
                                                                        double precursorMZ) const {
  std::vector<double> confirmed;
  // The negated comparison also turns away a NaN precursor m/z, which a test for <= 0.0 would let
  // through.
  if ((ions.yIons.empty() && ions.bIons.empty()) || points.empty() || !(precursorMZ > 0.0)) return confirmed;
  const std::int64_t z = std::max<std::int64_t>(precursorCharge, 1);
  double threshold = 0.0;
  // A fraction of 0.05 with a highest point of 2000 gives a threshold of 100, and a point at
  // exactly 100 does not pass. When the threshold stays 0, mostIntenseMatch() still demands an
  // intensity above 0.
  if (relativeIntensityThreshold_ > 0.0) {
    double highest = 0.0;
    for (const XYPoint& point : points) highest = std::max(highest, point.y);
    threshold = relativeIntensityThreshold_ * highest;
  }
  const ListStarts starts = startsFor(ions, precursorMZ);
  // Each start is at most the length of its list, so a list without tests becomes an empty span.
  // The spans view the vectors in ions and copy nothing.
  const std::span<const double> yTested = std::span(ions.yIons).subspan(starts.y);
  const std::span<const double> bTested = std::span(ions.bIons).subspan(starts.b);

  for (const std::span<const double> tested : {yTested, bTested})
    for (const double mz : tested)
      if (mostIntenseMatch(points, mz, peakWidthAt_(mz), threshold) < points.size()) confirmed.push_back(mz);

  // The precursor's own charge is left out: z = 3 tries only charge 2, and z = 1 or 2 skips this
  // loop.
  for (std::int64_t charge = 2; charge < z; ++charge) {
    const auto c = static_cast<double>(charge);
    for (const std::span<const double> tested : {yTested, bTested})
      for (const double singlyCharged : tested) {
        // The singly charged value already holds one proton, so c - 1 more are added before
        // dividing by the charge. For 1000.0 at charge 2 this is (1000.0 + 1.007276) / 2 =
        // 500.503638.
        const double mz = (singlyCharged + (c - 1.0) * protonMass) / c;
        const double width = peakWidthAt_(mz);
        const std::size_t match = mostIntenseMatch(points, mz, width, threshold);
        // The isotope peak is sought from the measured position of the match, not from the
        // theoretical m/z, so an offset of the match is not counted twice. The spacing shrinks
        // with the charge: about 0.5036 at charge 2. The bounds test must come first, because it
        // guards points[match].
        if (match < points.size() && hasIsotopePeak(points, match, points[match].x + protonMass / c, width))
          confirmed.push_back(mz);
      }
  }
  return confirmed;
}

std::size_t MarkerFragmentConfirmation::mostIntenseMatch(std::span<const XYPoint> points, double mz, double width,
                                                         double threshold) {
  std::size_t best = points.size();
  double bestIntensity = 0.0;
  const IndexRange whole{0, points.size()};
  // The search only supplies a place to start. A start below the window does no harm, since the
  // distance test in the loop drops such points; the early break relies on the points ascending in
  // m/z.
  for (std::size_t i = bisectioningNSPointData(points, mz - width, whole); i < points.size(); ++i) {
    const XYPoint& point = points[i];
    if (point.x >= mz + width) break;
    if (std::abs(point.x - mz) < width && point.y > threshold && point.y > bestIntensity) {
      best = i;
      bestIntensity = point.y;
    }
  }
  return best;
}

bool MarkerFragmentConfirmation::hasIsotopePeak(std::span<const XYPoint> points, std::size_t from, double mz,
                                                double width) {
  const double tolerance = width * isotopeWidthFactor;
  // The scan can begin at the matched peak because the isotope peak lies at a higher m/z. Any
  // intensity above 0 is enough here; the relative threshold applies to the matched peak alone.
  for (std::size_t i = from; i < points.size(); ++i) {
    const XYPoint& point = points[i];
    if (point.x >= mz + tolerance) break;
    if (std::abs(point.x - mz) < tolerance && point.y > 0.0) return true;
  }
  return false;
}

}  // namespace tessivane
