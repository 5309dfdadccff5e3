// MarkerChromatogramRules - what the molecular marker pane decides, without the GUI, when it shows a
// marker's chromatograms: the heights of the fragment chromatograms laid over a marker's ion
// chromatogram, the time window it zooms to, the charge a marker is quantified with, the run a
// retention-time column names, whether a run must be chosen first, the kind of quantification of
// a plain and of an alternative display, the names of the quantitative traces, and why a script is
// refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"

namespace tessivane {

namespace MarkerChromatogramRules {

inline constexpr double singleFragmentOverlayScale = 0.8;
inline constexpr std::string_view retentionTimeColumnSuffix = "-RetTime";

// The height of each fragment's overlay, in ascending m/z order, of fragments of which those marked
// false have no covering precursor selection: none for those, and they take no step.
std::vector<std::optional<double>> correlationScales(const std::vector<bool>& covered);

// The window a correlation display zooms to: time ± 0.75 cut at the run's time span; none without a
// time (a marker the characterisation found nowhere is not zoomed to the run's start) or when that
// leaves nothing of the run.
std::optional<FragmentOverlayRules::TimeWindow> zoomWindow(const Interval& timeSpan, std::optional<double> time);

// The charge a marker is quantified with: its own when set and not 0, else the monoisotopic mass of
// its sequence over its m/z rounded half away from zero, when both are known and the m/z is above 0;
// else 0.
std::int64_t markerCharge(std::optional<std::int32_t> charge, std::optional<double> sequenceMass,
                          std::optional<double> mzValue);

// Where a marker or fragment is quantified: the stored volume's m/z and time unless either is
// missing or 0, else the object's m/z and its correlation-based time (0 without one).
struct Place {
  double mz = 0.0;
  double time = 0.0;
  friend bool operator==(const Place&, const Place&) = default;
};
Place quantificationPlace(std::optional<double> storedMz, std::optional<double> storedTime, double mz,
                          std::optional<double> correlationTime);

// The run URI of a marker table column: the identifier cut at the last "-RetTime".
std::string chromatogramURIOfColumn(std::string_view identifier);

// What showing something in one of the group's runs does first by how many runs it has.
enum class RunChoice { nothing, direct, chooser };
RunChoice runChoice(std::size_t runs);

// The kind of quantification (1 peak matching, 2 integration) of a plain display of a marker: its
// stored kind, else by the user's preference.
std::uint64_t plainMarkerMode(std::uint64_t storedType, bool quantifyByPeakMatching);
// The other kind than the stored one: 2 gives 1; none or 0 gives the opposite of the preference;
// any other kind gives 2.
std::uint64_t alternativeMode(std::optional<std::uint64_t> storedType, bool quantifyByPeakMatching);
// The kind a display quantifies with when asked for mode: mode unless 0, else the stored kind; for a
// fragment 2 when that is 0 too.
std::uint64_t markerDisplayMode(std::uint64_t mode, std::optional<std::uint64_t> storedType);
std::uint64_t fragmentDisplayMode(std::uint64_t mode, std::optional<std::uint64_t> storedType);

// The name stem of a fragment's quantitative trace: "fragmentChromatogram-" and the range's centre
// in hundredths, rounded.
std::string fragmentQuantityTraceFileStem(double start, double width);

// Why a script cannot show a quantity or a correlation (error number -10000), or none when it can.
inline constexpr int scriptErrorNumber = -10000;
enum class ScriptIon { missing, marker, fragment, other };
struct ScriptFacts {
  ScriptIon ion = ScriptIon::missing;
  bool hasChromatogram = false;
  bool chromatogramLinked = false;
  std::string chromatogramName{};
  bool quantificationByMS = false;  // the user default "molecularMarkerQuantificationByMS"
};
std::optional<std::string> quantificationScriptError(const ScriptFacts& facts);
std::optional<std::string> correlationScriptError(const ScriptFacts& facts);

}  // namespace MarkerChromatogramRules
}  // namespace tessivane
