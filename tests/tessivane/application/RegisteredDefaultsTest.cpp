// Tests of the registered user defaults as the application's readers see them on a fresh
// installation: each key with its type and value, strings read as numbers and booleans, and the
// colour keys with their dark twins.
#include <string>

#include <gtest/gtest.h>

#include "foundations/Color.h"
#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/RegisteredDefaults.h"

namespace tessivane {
namespace {

// Each test reads a new UserDefaults, backed by a file in its own temporary folder, after the
// dictionary of RegisteredDefaults has been registered and before anything has been stored. The
// tests go through tables of keys with the typed readers and first assert that the key is there,
// so an absent key shows up as such and not as a wrong value. Colours go one step further: they
// are read as archived data, decoded and compared with the data under the dark key. The last test
// stores a colour to show that a light key and its twin are separate entries.
class RegisteredDefaultsTest : public ::testing::Test {
protected:
  // The archive types are registered first, ahead of the dictionary that holds colours as archived
  // data and of the tests that decode them.
  RegisteredDefaultsTest() {
    registerFoundationsArchiveTypes();
    defaults.registerDefaults(RegisteredDefaults::dictionary());
  }

  // The folder must stay declared before the defaults: members are initialised in this order, and
  // the defaults take their path from it. In destruction the defaults go first, while the folder
  // object still exists.
  testing::TemporaryFolder folder{"tessivane-defaults"};
  UserDefaults defaults{folder.path() / "defaults.json"};
};

TEST_F(RegisteredDefaultsTest, BooleansReadAsRegistered) {
  struct Case {
    const char* key;
    bool value;
  };
  const Case cases[] = {
      {"AutomaticPeakXLabeling", true},  // the string "YES"
      {"AutomaticPeakYLabeling", false}, {"ManualYLabeling", false},
      {"a", true}, {"b", true}, {"b17", true}, {"b18", true}, {"c", true}, {"x", true}, {"y", true},
      {"y17", true}, {"y18", true}, {"z1", true}, {"AverageMass", false}, {"NegativePolarity", false},
      {"modelSpectrum", true}, {"quantifyByPeakMatching", true}, {"proteinQuantityByNormalizedPeptideSum", true},
      {"chromatogramNormalizationByTotalIonCount", true}, {"displayNormalizedProteinQuantities", true},
      {"precursorSelection_excludeSinglyCharged", true}, {"displayInfoMessages", true},
      {"showIntroductoryWindow", true}, {"modifiedAAInSequencesWhileImporting", true},
      {"referenceQuantityDisplayIsRelative", true}, {"referenceQuantityByPeakHeightComparison", false},
      {"useIndex", true}, {"molecularMarkerQuantificationByMS", false},
      {"multipleIsotopePeptideQuantification", false}, {"closesAppleScriptInitiatedPanels", true},
      {"threeDIcons", false}, {"fixDisplayMode", false},
      {"fixLightMode", true},              // the integer 1
      {"postPoneDeleteOperations", true},  // the integer 1
  };
  for (const Case& c : cases) {
    // Presence is checked apart from the value, so a row that expects false also shows that the
    // key is registered. A missing key ends the test here, whereas a wrong value below lets the
    // remaining rows run.
    ASSERT_TRUE(defaults.objectForKey(c.key)) << c.key << " is not registered";
    EXPECT_EQ(defaults.boolForKey(c.key), c.value) << c.key;
  }
}

TEST_F(RegisteredDefaultsTest, NumbersReadAsRegistered) {
  struct Case {
    const char* key;
    // Whole numbers are widened to double, so one table serves integers, fractions and numbers
    // registered as strings.
    double value;
  };
  const Case cases[] = {
      {"NumberOfXLabelDigits", 2},  // the string "2"
      {"NumberOfYLabelDigits", 0}, {"LabelFontSize", 9}, {"ChargeState", 1}, {"widthOfChromatogram", 0},
      {"centroidedPeakIntensityThresholdForMS", 2.0},  // the string "2.0"
      {"centroidedPeakIntensityThresholdForMSMS", 2.0}, {"normCurveTimeResolution", 10.0},
      {"precursorSelection_mzLow", 300.0}, {"precursorSelection_mzHigh", 1200.0},
      {"precursorSelection_intensityThreshold", 50000.0}, {"precursorSelection_relativeIntensityThreshold", 1.0},
      {"precursorSelection_dynamicExclusionTime", 0.6}, {"precursorSelection_preferedChargeState", 2},
      {"precursorSelection_preselectedPrecursors", 4}, {"precursorSelection_acquisitionTimePerSpectrum", 1.5},
      {"ionGroupComparison_mzTolerance", 0.1}, {"ionGroupComparison_timeTolerance", 0.5},
      {"databaseSearchSignificance_falsePositiveRate", 0.01}, {"mzPeakWideningFactor", 1.0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(defaults.objectForKey(c.key)) << c.key << " is not registered";
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key), c.value) << c.key;
  }
  // The same registered string "2" that the table reads as 2.0 must also come out of the integer
  // reader as 2.
  EXPECT_EQ(defaults.integerForKey("NumberOfXLabelDigits"), 2);
}

TEST_F(RegisteredDefaultsTest, TextsDatesAndKeysLeftUnregistered) {
  EXPECT_EQ(defaults.stringForKey("precursorSelection_excludedPrecursors"), std::string());
  std::optional<Value> lastBackup = defaults.objectForKey("lastBackupDate");
  // Both the value and its date have to be there before the next line dereferences them.
  ASSERT_TRUE(lastBackup && lastBackup->dateValue());
  // 31 years of 365 days and 8 leap days make 11323 days, and 11323 * 86400 is 978307200.
  EXPECT_DOUBLE_EQ(lastBackup->dateValue()->secondsSince1970, 978307200.0);  // 2001-01-01 00:00:00 UTC
  // These keys must have no registered value, so that a reader on a fresh installation can tell
  // that nothing was chosen.
  EXPECT_FALSE(defaults.objectForKey("tessivaneOnlineSite"));
  EXPECT_FALSE(defaults.objectForKey("ResidueLibrary"));
  EXPECT_FALSE(defaults.objectForKey("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints"));
}

TEST_F(RegisteredDefaultsTest, ColourKeysHoldArchivedColoursAndTheirTwinsStartEqual) {
  struct Case {
    std::string_view key;
    Color color;
  };
  const Case cases[] = {
      {RegisteredDefaults::colorOfSpectrumKey, Color::named(NamedColor::systemBlue)},
      {RegisteredDefaults::colorOfChromatogramSpectrumKey, Color::sRGB(0.7529, 0.2078, 0.0627)},
      {RegisteredDefaults::colorOfOverlayKey, Color::sRGB(0.4, 0.07, 0.04)},
      {RegisteredDefaults::colorOfMSMSChromatogramKey, Color::sRGB(0.96, 0.35, 0.15)},
  };
  for (const Case& c : cases) {
    // The twin's key is the light key with a suffix: ColorOfOverlay gives ColorOfOverlay-DarkMode.
    const std::string darkKey = std::string(c.key) + "-DarkMode";
    std::optional<Data> light = defaults.dataForKey(c.key);
    std::optional<Data> dark = defaults.dataForKey(darkKey);
    ASSERT_TRUE(light && dark) << c.key;
    Expected<Color> decoded = Color::fromArchivedData(*light);
    ASSERT_TRUE(decoded) << c.key << ": " << decoded.error().description();
    EXPECT_EQ(*decoded, c.color) << c.key;
    // The archived bytes are compared, so the twin needs no decoding of its own: equal bytes hold
    // the colour just checked.
    EXPECT_EQ(*light, *dark) << c.key;
  }
}

TEST_F(RegisteredDefaultsTest, ChangingAColourLeavesItsTwin) {
  ASSERT_TRUE(defaults.setObject(RegisteredDefaults::colorOfOverlayKey, Color::named(NamedColor::systemGreen).archivedData()));
  // The key is spelled out here but was written through the constant, which ties the two together.
  // The black fallback differs from both expected colours, so data that is missing or cannot be
  // decoded fails the test.
  EXPECT_EQ(Color::colorOrFallback(defaults.dataForKey("ColorOfOverlay"), Color::sRGB(0, 0, 0)),
            Color::named(NamedColor::systemGreen));
  // The twin still holds the registered colour, so a change of the light key is not carried over
  // to it.
  EXPECT_EQ(Color::colorOrFallback(defaults.dataForKey("ColorOfOverlay-DarkMode"), Color::sRGB(0, 0, 0)),
            Color::sRGB(0.4, 0.07, 0.04));
}

}  // namespace
}  // namespace tessivane
