// PrecursorSelectionSettings - the parameters of the simulated precursor selection from the user
// defaults.
#include "operations/precursors/PrecursorSelectionSettings.h"

#include <charconv>

#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// Fills the simulation's settings from the user defaults and reads the free-text exclusion list
// into m/z values. readUserDefaults() goes key by key and leaves a setting alone where its key is
// absent, except for the exclusion list, which it replaces each time through
// scanExcludedPrecursors(). That scan passes over characters until a digit starts a number.
bool isExcludedPrecursorDigit(char c) { return c >= '0' && c <= '9'; }

// The key's number in single precision, when the key is present.
void readSinglePrecisionSetting(const UserDefaults& defaults, std::string_view key, double& setting) {
  // Presence is asked first, so that a stored 0 replaces the setting while an absent key leaves it
  // as it was.
  if (defaults.objectForKey(key)) setting = static_cast<double>(defaults.floatForKey(key));
}

}  // namespace

void PrecursorSelectionSettings::readUserDefaults(const UserDefaults& defaults) {
  readSinglePrecisionSetting(defaults, mzLowKey, lowerMZLimit);
  readSinglePrecisionSetting(defaults, mzHighKey, upperMZLimit);
  readSinglePrecisionSetting(defaults, intensityThresholdKey, absoluteIntensityThreshold);
  // Stored in percent, kept as a fraction: 5 becomes 0.05.
  if (defaults.objectForKey(relativeIntensityThresholdKey))
    relativeIntensityThreshold = static_cast<double>(defaults.floatForKey(relativeIntensityThresholdKey)) / 100.0;
  readSinglePrecisionSetting(defaults, dynamicExclusionTimeKey, precursorExclusionTime);
  if (defaults.objectForKey(excludeSinglyChargedKey)) excludeSinglyCharged = defaults.boolForKey(excludeSinglyChargedKey);
  if (defaults.objectForKey(preferedChargeStateKey)) preferedChargeState = defaults.integerForKey(preferedChargeStateKey);
  if (defaults.objectForKey(preselectedPrecursorsKey))
    numberOfPreselectedPrecursors = defaults.integerForKey(preselectedPrecursorsKey);
  readSinglePrecisionSetting(defaults, acquisitionTimePerSpectrumKey, acquisitionTimePerFragmentSpectrum);
  // An absent key gives an empty text and so clears the values of an earlier read.
  precursorExclusionValues = scanExcludedPrecursors(defaults.stringForKey(excludedPrecursorsKey).value_or(""));
}

std::vector<double> PrecursorSelectionSettings::scanExcludedPrecursors(std::string_view text) {
  std::vector<double> values;
  const char* position = text.data();
  const char* const end = text.data() + text.size();
  while (position != end) {
    if (!isExcludedPrecursorDigit(*position)) {
      ++position;
      continue;
    }
    double value = 0.0;
    // The general format also takes an exponent, so "5e2" is 500; "1.2.3" gives 1.2 and then 3,
    // the second point being skipped as a separator.
    const std::from_chars_result read = std::from_chars(position, end, value, std::chars_format::general);
    // Digits too many for a double still end the number where from_chars stops reading.
    if (read.ec == std::errc()) values.push_back(value);
    // Moves on by at least one character, so the loop ends for every text.
    position = read.ptr == position ? position + 1 : read.ptr;
  }
  return values;
}

}  // namespace tessivane
