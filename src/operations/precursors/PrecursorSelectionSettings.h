// PrecursorSelectionSettings - the parameters of the simulated data-dependent precursor selection:
// the m/z window and intensity thresholds of the candidates, the charge rules, the number of
// precursors per MS1 spectrum, the time one fragment spectrum takes and the exclusions.
//
// A value; the simulations read it from the user defaults whose keys begin with
// "precursorSelection_" when they start.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessivane {

class UserDefaults;

struct PrecursorSelectionSettings {
  static constexpr std::string_view mzLowKey = "precursorSelection_mzLow";
  static constexpr std::string_view mzHighKey = "precursorSelection_mzHigh";
  static constexpr std::string_view intensityThresholdKey = "precursorSelection_intensityThreshold";
  // In percent of the window's highest intensity.
  static constexpr std::string_view relativeIntensityThresholdKey = "precursorSelection_relativeIntensityThreshold";
  static constexpr std::string_view dynamicExclusionTimeKey = "precursorSelection_dynamicExclusionTime";
  static constexpr std::string_view excludeSinglyChargedKey = "precursorSelection_excludeSinglyCharged";
  static constexpr std::string_view preferedChargeStateKey = "precursorSelection_preferedChargeState";
  static constexpr std::string_view preselectedPrecursorsKey = "precursorSelection_preselectedPrecursors";
  static constexpr std::string_view acquisitionTimePerSpectrumKey = "precursorSelection_acquisitionTimePerSpectrum";
  static constexpr std::string_view excludedPrecursorsKey = "precursorSelection_excludedPrecursors";

  double lowerMZLimit = 0.0;
  double upperMZLimit = 0.0;
  double relativeIntensityThreshold = 0.0;  // a fraction of the window's highest intensity
  double absoluteIntensityThreshold = 0.0;
  double precursorExclusionTime = 0.0;               // minutes, the spectra's time unit
  double acquisitionTimePerFragmentSpectrum = 1.0;  // seconds
  std::vector<double> precursorExclusionValues;     // m/z values excluded for the whole run
  bool excludeSinglyCharged = true;
  std::int64_t preferedChargeState = 0;  // 0: none preferred
  std::int64_t numberOfPreselectedPrecursors = 4;

  // Each key that defaults holds replaces its setting; numbers are read in single precision.
  void readUserDefaults(const UserDefaults& defaults);

  // The numbers of text: from each decimal digit on, a decimal number is read; every other
  // character only separates them, so a sign or a leading decimal point is not part of a number
  // ("-12,abc .5" gives 12 and 5).
  static std::vector<double> scanExcludedPrecursors(std::string_view text);
};

}  // namespace tessivane
