/*
 * Decides from plain values, without state, how a marker's chromatograms are drawn and quantified:
 * overlay heights, zoom, charge, place, run and kind of quantification. Missing input comes as an
 * empty optional, and in the charge, place and kind rules a stored 0 counts as missing too. The
 * rules for fragments build on those for markers and add their own fallback or prefix. The two
 * script checks give the first reason that applies, or none when the display can go ahead.
 */
#include "tessivane/displays/markers/rules/MarkerChromatogramRules.h"

#include <cmath>
#include <limits>

#include "tessivane/displays/common/rules/QuantityDisplayRules.h"

namespace tessivane::MarkerChromatogramRules {

std::vector<std::optional<double>> correlationScales(const std::vector<bool>& covered) {
  std::vector<std::optional<double>> scales;
  std::size_t shown = 0;
  // The step is computed from all fragments, covered or not, while shown rises for covered ones
  // alone because the conditional evaluates just one branch: true, false, true gives 0.9, none,
  // 0.7.
  for (bool hasSelection : covered)
    scales.push_back(hasSelection ? std::optional<double>(FragmentOverlayRules::scaleFactor(covered.size(), shown++))
                                  : std::nullopt);
  return scales;
}

std::optional<FragmentOverlayRules::TimeWindow> zoomWindow(const Interval& timeSpan, std::optional<double> time) {
  if (!time || !std::isfinite(*time)) return std::nullopt;
  const FragmentOverlayRules::TimeWindow window = FragmentOverlayRules::ionChromatogramTimeWindow(timeSpan, *time);
  // A time beyond the run turns the window round, and the negated comparison refuses that, an
  // empty window and NaN bounds alike.
  if (!(window.from < window.to)) return std::nullopt;
  return window;
}

std::int64_t markerCharge(std::optional<std::int32_t> charge, std::optional<double> sequenceMass,
                          std::optional<double> mzValue) {
  if (charge.value_or(0) != 0) return *charge;
  // Written as a negation so that a NaN m/z is refused together with 0 and negative ones.
  if (!sequenceMass || !mzValue || !(*mzValue > 0.0) || !std::isfinite(*sequenceMass)) return 0;
  const double ratio = std::round(*sequenceMass / *mzValue);
  const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // The range must be checked before the cast, since converting a double that does not fit the
  // integer type is undefined. A mass of 1500.7 at m/z 751.4 gives 1.997, so charge 2.
  return std::isfinite(ratio) && std::abs(ratio) <= limit ? static_cast<std::int64_t>(ratio) : 0;
}

Place quantificationPlace(std::optional<double> storedMz, std::optional<double> storedTime, double mz,
                          std::optional<double> correlationTime) {
  const double placeMz = storedMz.value_or(0.0);
  const double placeTime = storedTime.value_or(0.0);
  // Stored m/z and time are used as a pair or not at all: 500.2 stored with time 0 gives the
  // object's m/z and correlation time, not a mixture.
  if (placeMz != 0.0 && placeTime != 0.0) return Place{placeMz, placeTime};
  return Place{mz, correlationTime.value_or(0.0)};
}

std::string chromatogramURIOfColumn(std::string_view identifier) {
  const std::size_t suffix = identifier.rfind(retentionTimeColumnSuffix);
  // An identifier without the suffix is passed on whole, which suits a quantity column, whose
  // identifier is the bare URI.
  return std::string(suffix == std::string_view::npos ? identifier : identifier.substr(0, suffix));
}

RunChoice runChoice(std::size_t runs) {
  if (runs == 0) return RunChoice::nothing;
  return runs == 1 ? RunChoice::direct : RunChoice::chooser;
}

std::uint64_t plainMarkerMode(std::uint64_t storedType, bool quantifyByPeakMatching) {
  if (storedType != 0) return storedType;
  return quantifyByPeakMatching ? 1 : 2;
}

std::uint64_t alternativeMode(std::optional<std::uint64_t> storedType, bool quantifyByPeakMatching) {
  // With nothing stored this must stay the opposite of plainMarkerMode: a preference for peak
  // matching gives 1 there and 2 here.
  if (storedType.value_or(0) == 0) return quantifyByPeakMatching ? 2 : 1;
  return *storedType == 2 ? 1 : 2;
}

std::uint64_t markerDisplayMode(std::uint64_t mode, std::optional<std::uint64_t> storedType) {
  return mode != 0 ? mode : storedType.value_or(0);
}

std::uint64_t fragmentDisplayMode(std::uint64_t mode, std::optional<std::uint64_t> storedType) {
  const std::uint64_t chosen = markerDisplayMode(mode, storedType);
  // A marker may be left with 0 when neither mode nor stored kind is set; a fragment ends at 2.
  return chosen != 0 ? chosen : 2;
}

std::string fragmentQuantityTraceFileStem(double start, double width) {
  // The same number as a marker's trace, with the fragment's prefix.
  const std::string marker = quantitativeTraceFileStem(start, width);
  // The cut keeps the hyphen and the number after it. A stem without a hyphen would make substr
  // throw std::out_of_range.
  return "fragmentChromatogram" + marker.substr(marker.find('-'));
}

// The order matters: the run's name goes into a message only after a run is known to exist, and
// the preference is looked at last.
std::optional<std::string> quantificationScriptError(const ScriptFacts& facts) {
  if (facts.ion == ScriptIon::missing)
    return "No marker quantification spectrum could be displayed since no marker has been indicated.";
  if (facts.ion == ScriptIon::other)
    return "No quantification spectrum could be displayed since the object whose quantity should be shown is not a "
           "molecular marker or marker fragment.";
  if (!facts.hasChromatogram)
    return "No marker quantification spectrum could be displayed since no chromatogram has been indicated.";
  if (!facts.chromatogramLinked)
    return "No marker quantification spectrum could be displayed since the marker group is not linked to the "
           "chromatogram \"" +
           facts.chromatogramName +
           "\". Link the marker group first to the chromatogram you want to display a quantity from.";
  // Fragments pass here whatever the preference, since it concerns the quantities of markers.
  if (facts.ion == ScriptIon::marker && !facts.quantificationByMS)
    return "No marker quantification spectrum can be displayed since the marker quantities are calculated from the "
           "quantities of their fragments (see Tessivane's preference settings).";
  return std::nullopt;
}

std::optional<std::string> correlationScriptError(const ScriptFacts& facts) {
  if (facts.ion == ScriptIon::missing)
    return "No correlation spectrum could be displayed since no marker has been indicated.";
  if (facts.ion != ScriptIon::marker)
    return "No marker correlation spectrum could be displayed since the object whose quantity should be shown is not "
           "a molecular marker.";
  if (!facts.hasChromatogram)
    return "No marker correlation spectrum could be displayed since no chromatogram has been indicated.";
  if (!facts.chromatogramLinked)
    return "No marker correlation spectrum could be displayed since the marker group is not linked to the "
           "chromatogram \"" +
           facts.chromatogramName +
           "\". Link the marker group first to the chromatogram you want to display a correlation for.";
  return std::nullopt;
}

}  // namespace tessivane::MarkerChromatogramRules
