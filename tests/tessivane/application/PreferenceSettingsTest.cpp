// The preferences window's settings: the keys each tab reverts, the help texts by tag and cell tag,
// and stored values of the wrong type or out of range read as the registered ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundations/Color.h"
#include "foundations/FoundationsArchiveTypes.h"
#include "tessivane/application/PreferenceSettings.h"
#include "tessivane/application/RegisteredDefaults.h"

namespace tessivane {
namespace {

// Checks the settings table from three sides: which keys a tab puts back, which help text a tag
// gives, and what value a control gets from the stored defaults. The registered dictionary ties
// the first and last together, since a tab's keys must have an entry in it and readableValue falls
// back on that entry when the stored value is unusable. Unknown labels and tags give an empty
// answer and no error.
TEST(PreferenceSettings, EachTabRevertsItsOwnKeysAndAnUnknownLabelNone) {
  const std::vector<std::string> spectrum = PreferenceSettings::keysOfTab("Spectrum");
  ASSERT_EQ(spectrum.size(), 14u);
  EXPECT_EQ(spectrum.front(), "ColorOfSpectrum");
  // A key listed twice would be reverted twice, so the count must be exactly one.
  EXPECT_EQ(std::count(spectrum.begin(), spectrum.end(), "ManualYLabeling"), 1);
  // Keys with the "-DarkMode" suffix are not among those the tab reverts.
  for (const std::string& key : spectrum) EXPECT_EQ(key.find("-DarkMode"), std::string::npos) << key;
  EXPECT_EQ(PreferenceSettings::keysOfTab("Quantification").size(), 6u);
  // Comparing whole vectors checks the order of the keys as well as their names.
  EXPECT_EQ(PreferenceSettings::keysOfTab("Normalisation"),
            (std::vector<std::string>{"normCurveTimeResolution", "chromatogramNormalizationByTotalIonCount",
                                      "displayNormalizedProteinQuantities"}));
  const std::vector<std::string> miscellaneous = PreferenceSettings::keysOfTab("Miscellaneous");
  ASSERT_EQ(miscellaneous.size(), 8u);
  EXPECT_EQ(miscellaneous.back(), "postPoneDeleteOperations");
  // Labels are compared exactly: a "z" for the "s", a small first letter or a trailing space
  // already gives no keys.
  for (const char* label : {"Normalization", "spectrum", "", "Spectrum "})
    EXPECT_TRUE(PreferenceSettings::keysOfTab(label).empty()) << '"' << label << '"';

  // Every key a tab edits is registered, so that its revert has a value to put back.
  const Value::Dictionary registered = RegisteredDefaults::dictionary();
  for (const char* tab : {"Spectrum", "Quantification", "Normalisation", "Miscellaneous"})
    for (const std::string& key : PreferenceSettings::keysOfTab(tab)) EXPECT_TRUE(registered.contains(key)) << key;
}

TEST(PreferenceSettings, HelpTextsByTagAndCellTag) {
  EXPECT_EQ(PreferenceSettings::toolTip(1), "Sets the number of fraction digits.");
  // Several controls can share one text, as tags 1 and 2 do, and likewise 4 and 11.
  EXPECT_EQ(PreferenceSettings::toolTip(2), PreferenceSettings::toolTip(1));
  EXPECT_EQ(PreferenceSettings::toolTip(4), PreferenceSettings::toolTip(11));
  EXPECT_EQ(PreferenceSettings::toolTip(7), "The time range for chromatogram reconstructions.\r0 means complete time range.");
  EXPECT_EQ(PreferenceSettings::toolTip(8, 1), "Integration should be used when the electrospray ion source was unsteady.");
  // The cell tag is part of the lookup. Tag 8 has a text for cell 1 but none of its own, while tag
  // 3 has none for cell 0.
  EXPECT_FALSE(PreferenceSettings::toolTip(8).has_value()) << "a radio group's texts are its cells'";
  EXPECT_FALSE(PreferenceSettings::toolTip(3, 0).has_value());
  for (int cell : {0, 1}) {
    const std::optional<std::string> text = PreferenceSettings::toolTip(14, cell);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("choice"), std::string::npos) << "spelled right";
    EXPECT_EQ(text->find("joice"), std::string::npos);
  }
  EXPECT_NE(PreferenceSettings::toolTip(16)->find("chromatograms. \rThe expected"), std::string::npos);
  EXPECT_EQ(PreferenceSettings::toolTip(21), "Postpones large delete operations to after Tessivane terminated.");
  // 0 and 22 lie just outside the lowest and highest tags used in this test, and a negative tag is
  // answered the same way.
  for (int missing : {0, 22, -1}) EXPECT_FALSE(PreferenceSettings::toolTip(missing).has_value()) << missing;
}

TEST(PreferenceSettings, StoredValuesThatCannotBeUsedReadAsTheRegisteredOnes) {
  // Done before the first colour is archived below and before any stored colour is read back.
  registerFoundationsArchiveTypes();
  const Value::Dictionary registered = RegisteredDefaults::dictionary();
  // Looks the setting up by key and passes its registered value as the fallback, so each case
  // names only the key, what is stored and what should come out.
  auto read = [&](std::string_view key, std::optional<Value> stored) {
    const PreferenceSetting* setting = PreferenceSettings::setting(key);
    EXPECT_NE(setting, nullptr) << key;
    return PreferenceSettings::readableValue(*setting, stored, registered.at(std::string(key)));
  };
  const Data red = Color::sRGB(1, 0, 0).archivedData();
  // An empty stored value stands for a key the user has never set, which must also read as the
  // registered value.
  struct Case {
    const char* key;
    std::optional<Value> stored;
    Value expected;
  };
  // The result takes the setting's own type, whatever form was stored: the text "4" becomes the
  // integer 4, "NO" becomes false and "0" becomes 0.0. In the second half nothing is clamped or
  // cut: 99 gives the registered 2 and not the highest allowed number, 2.5 is not shortened to 2
  // by rounding but replaced, and "3 digits" gives the registered 0 although it starts with a
  // number.
  const Case cases[] = {
      // The registered forms ("2", "YES", 1) and the typed ones the window writes.
      {"NumberOfXLabelDigits", std::nullopt, Value(std::int64_t{2})},
      {"NumberOfXLabelDigits", Value("4"), Value(std::int64_t{4})},
      {"NumberOfXLabelDigits", Value(5), Value(std::int64_t{5})},
      {"AutomaticPeakXLabeling", Value("NO"), Value(false)},
      {"fixLightMode", Value(0), Value(false)},
      {"widthOfChromatogram", Value("0"), Value(0.0)},
      {"centroidedPeakIntensityThresholdForMS", Value(3.5), Value(3.5)},
      {"ColorOfOverlay", Value(red), Value(red)},
      // What the window cannot use.
      {"NumberOfXLabelDigits", Value(-1), Value(std::int64_t{2})},
      {"NumberOfXLabelDigits", Value(99), Value(std::int64_t{2})},
      {"NumberOfXLabelDigits", Value("abc"), Value(std::int64_t{2})},
      {"NumberOfXLabelDigits", Value(2.5), Value(std::int64_t{2})},
      {"NumberOfYLabelDigits", Value("3 digits"), Value(std::int64_t{0})},
      {"modelSpectrum", Value("abc"), Value(true)},
      {"modelSpectrum", Value(7), Value(true)},
      {"normCurveTimeResolution", Value("ten"), Value(10.0)},
      {"mzPeakWideningFactor", Value(std::numeric_limits<double>::infinity()), Value(1.0)},
      {"ColorOfSpectrum", Value("blue"), Value(registered.at("ColorOfSpectrum"))},
      {"ColorOfSpectrum", Value(Data{1, 2, 3}), Value(registered.at("ColorOfSpectrum"))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read(c.key, c.stored), c.expected) << c.key << " holding " << (c.stored ? Value::typeName(c.stored->type()) : "nothing");
  // With neither a usable stored value nor a registered one, the result is empty and no default is
  // made up.
  EXPECT_FALSE(PreferenceSettings::readableValue(*PreferenceSettings::setting("modelSpectrum"), Value("abc"), std::nullopt))
      << "nothing registered either";
}

}  // namespace
}  // namespace tessivane
