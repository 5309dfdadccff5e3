// The settings of the simulated precursor selection from the user defaults: the registered values
// read in single precision, keys that are absent, and the scan of the excluded precursors text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "operations/precursors/PrecursorSelectionSettings.h"

namespace tessivane {
namespace {

using Settings = PrecursorSelectionSettings;

TEST(PrecursorSelectionSettingsTest, ReadsTheTenRegisteredDefaultsInSinglePrecision) {
  testing::TemporaryFolder folder;
  // A defaults file of its own keeps the test apart from UserDefaults::standard() and from the
  // settings other tests put there.
  UserDefaults defaults(folder.path() / "defaults.json");
  defaults.registerDefaults({
      {std::string(Settings::mzLowKey), Value(300.0)},
      {std::string(Settings::mzHighKey), Value(1200.0)},
      {std::string(Settings::intensityThresholdKey), Value(50000.0)},
      {std::string(Settings::relativeIntensityThresholdKey), Value(1.0)},
      {std::string(Settings::dynamicExclusionTimeKey), Value(0.6)},
      {std::string(Settings::excludedPrecursorsKey), Value(std::string())},
      {std::string(Settings::excludeSinglyChargedKey), Value(true)},
      {std::string(Settings::preferedChargeStateKey), Value(std::int64_t{2})},
      {std::string(Settings::preselectedPrecursorsKey), Value(std::int64_t{4})},
      {std::string(Settings::acquisitionTimePerSpectrumKey), Value(1.5)},
  });
  Settings settings;
  // Set against the registered true, because the initial value is true as well; only then does the
  // check below show that the key was read.
  settings.excludeSinglyCharged = false;
  settings.readUserDefaults(defaults);
  EXPECT_EQ(settings.lowerMZLimit, 300.0);
  EXPECT_EQ(settings.upperMZLimit, 1200.0);
  EXPECT_EQ(settings.absoluteIntensityThreshold, 50000.0);
  // The threshold is registered as a percentage and kept as a fraction, so 1.0 becomes 0.01.
  EXPECT_EQ(settings.relativeIntensityThreshold, 1.0 / 100.0);
  // The value passes through a float, and 0.6 has no exact form there: it becomes about
  // 0.60000002. The next line makes sure that the difference is really there; values such as 300
  // or 1.5 are exact in a float and would not show it.
  EXPECT_EQ(settings.precursorExclusionTime, static_cast<double>(0.6f));
  EXPECT_NE(settings.precursorExclusionTime, 0.6);
  EXPECT_TRUE(settings.excludeSinglyCharged);
  EXPECT_EQ(settings.preferedChargeState, 2);
  EXPECT_EQ(settings.numberOfPreselectedPrecursors, 4);
  EXPECT_EQ(settings.acquisitionTimePerFragmentSpectrum, 1.5);
  EXPECT_TRUE(settings.precursorExclusionValues.empty());

  // Values that are set take precedence over registered ones, and reading again into the same
  // object replaces what it held. The limit is given as text here and still read as the number
  // 350.5.
  ASSERT_TRUE(defaults.setObject(Settings::excludedPrecursorsKey, Value(std::string("445.12; 519.14"))).has_value());
  ASSERT_TRUE(defaults.setObject(Settings::mzLowKey, Value(std::string("350.5"))).has_value());
  settings.readUserDefaults(defaults);
  // The excluded values are not narrowed to a float: 445.12 and 519.14 compare equal as doubles.
  EXPECT_EQ(settings.precursorExclusionValues, (std::vector<double>{445.12, 519.14}));
  EXPECT_EQ(settings.lowerMZLimit, 350.5);
}

TEST(PrecursorSelectionSettingsTest, AbsentKeysKeepTheInitialValues) {
  testing::TemporaryFolder folder;
  UserDefaults defaults(folder.path() / "defaults.json");
  Settings settings;
  settings.readUserDefaults(defaults);
  const Settings initial;
  EXPECT_EQ(settings.lowerMZLimit, 0.0);
  EXPECT_EQ(settings.upperMZLimit, 0.0);
  EXPECT_EQ(settings.acquisitionTimePerFragmentSpectrum, initial.acquisitionTimePerFragmentSpectrum);
  // Initial values other than zero and false matter most here: putting 0 or false for an absent
  // key would change the 4 and the true.
  EXPECT_EQ(settings.numberOfPreselectedPrecursors, 4);
  EXPECT_TRUE(settings.excludeSinglyCharged);
  EXPECT_EQ(settings.preferedChargeState, 0);
}

TEST(PrecursorSelectionSettingsTest, ScansANumberFromEachDecimalDigitOn) {
  struct Case {
    std::string text;
    std::vector<double> values;
  };
  // A number starts only at a digit, so the sign of "-12" and the point of ".5" are skipped,
  // giving 12 and 5. "1.2.3" gives 1.2, then the second point is passed over and 3 follows. An
  // exponent counts only with digits: "1e3x" is 1000, "7e" is 7. A comma separates, so "500,0" is
  // two numbers. The 400 nines are dropped as a whole; a scan resuming one digit later would at
  // last find a run short enough for a double.
  const Case cases[] = {
      {"-12,abc .5", {12.0, 5.0}},
      {"", {}},
      {"no numbers here", {}},
      {"445.12\n519.14\t600", {445.12, 519.14, 600.0}},
      {"1.2.3", {1.2, 3.0}},
      {"1e3x", {1000.0}},
      {"7e", {7.0}},
      {"m/z 500,0", {500.0, 0.0}},
      {"\xc3\xa9 321 \xe2\x80\x94 42", {321.0, 42.0}},
      {std::string(400, '9'), {}},  // beyond any double: no value
  };
  for (const Case& c : cases) EXPECT_EQ(Settings::scanExcludedPrecursors(c.text), c.values) << c.text;
}

}  // namespace
}  // namespace tessivane
