// Tests of the colour manager: the colour stack, the display colours of both appearances with
// their fallbacks, and the label colours.
#include <gtest/gtest.h>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Checks which colour ColorManager gives for a key when the stored value, the registered default
// and the light or dark appearance vary. The fixture puts a defaults file into a temporary folder
// and builds a manager on it; tests write values into those defaults and ask the manager again.
// The appearance is process-wide state, so each test fixes it through inAppearance before it
// compares colours.
AppearanceChoice fixed(bool light) { return AppearanceChoice{.fixDisplayMode = true, .fixLightMode = light}; }

class ColorManagerTest : public ::testing::Test {
protected:
  ColorManagerTest() {
    registerFoundationsArchiveTypes();
    defaults.registerDefaults(RegisteredDefaults::dictionary());
  }
  // Appearance::shared() outlives the fixture, so the light mode is fixed again here; otherwise a
  // test that ended in dark mode would pass it on to the next one.
  ~ColorManagerTest() override { Appearance::shared().apply(fixed(true)); }

  void inAppearance(bool dark) { Appearance::shared().apply(fixed(!dark)); }

  // Declaration order matters: the defaults file lives in the folder and the manager is built on
  // the defaults, so they are constructed in this order and destroyed in reverse.
  testing::TemporaryFolder folder{"tessivane-colors"};
  UserDefaults defaults{folder.path() / "defaults.json"};
  ColorManager manager{defaults};
};

TEST_F(ColorManagerTest, RegisteredDisplayColoursAreTheSameInBothAppearancesButForSystemColours) {
  for (bool dark : {false, true}) {
    inAppearance(dark);
    EXPECT_EQ(manager.colorOfSpectrum(), NamedColors::color(NamedColor::systemBlue, dark)) << dark;
    EXPECT_EQ(manager.colorOfOverlay(), QColor::fromRgbF(0.4f, 0.07f, 0.04f)) << dark;
    EXPECT_EQ(manager.colorOfChromatogramSpectrum(), QColor::fromRgbF(0.7529f, 0.2078f, 0.0627f)) << dark;
    EXPECT_EQ(manager.colorOfMSMSChromatogram(), QColor::fromRgbF(0.96f, 0.35f, 0.15f)) << dark;
  }
}

TEST_F(ColorManagerTest, AKeyHoldingNoArchivedColourGivesItsRegisteredColour) {
  inAppearance(false);
  const QColor registeredOverlay = QColor::fromRgbF(0.4f, 0.07f, 0.04f);
  // Each step stores a different kind of unusable value: a valid archive of a string, a plain
  // string, bytes that are no colour archive, and, under the dark key, a number. All must end at
  // the registered colour.
  ASSERT_TRUE(defaults.setObject("ColorOfOverlay", KeyedArchiver::archivedData(ArchiveValue(std::string("red")))));
  EXPECT_EQ(manager.colorOfOverlay(), registeredOverlay);
  ASSERT_TRUE(defaults.setObject("ColorOfOverlay", "a string, not data"));
  EXPECT_EQ(manager.colorOfOverlay(), registeredOverlay);
  ASSERT_TRUE(defaults.setObject("ColorOfMSMSChromatogram", Data{0x01, 0x02}));
  EXPECT_EQ(manager.colorOfMSMSChromatogram(), QColor::fromRgbF(0.96f, 0.35f, 0.15f));
  ASSERT_TRUE(defaults.removeObjectForKey("ColorOfOverlay"));
  EXPECT_EQ(manager.colorOfOverlay(), registeredOverlay);
  inAppearance(true);
  ASSERT_TRUE(defaults.setObject("ColorOfOverlay-DarkMode", 3.0));
  EXPECT_EQ(manager.colorOfOverlay(), registeredOverlay);
}

TEST_F(ColorManagerTest, WithoutARegisteredColourTheFallbackStandsIn) {
  inAppearance(false);
  // These defaults never receive the registered dictionary, so a missing or unusable value has
  // only the built-in system colour left to fall back on.
  UserDefaults unregistered{folder.path() / "unregistered.json"};
  ColorManager plain{unregistered};
  EXPECT_EQ(plain.colorOfOverlay(), NamedColors::color(NamedColor::systemOrange, false));
  ASSERT_TRUE(unregistered.setObject("ColorOfMSMSChromatogram", "not a colour"));
  EXPECT_EQ(plain.colorOfMSMSChromatogram(), NamedColors::color(NamedColor::systemRed, false));
}

TEST_F(ColorManagerTest, TheDarkTwinCountsOnlyInTheDarkAppearance) {
  // Only the dark key is written. The light lookup must still give system blue, which shows that
  // the two keys are read separately.
  ASSERT_TRUE(defaults.setObject("ColorOfSpectrum-DarkMode", Color::sRGB(0.0, 1.0, 0.0).archivedData()));
  inAppearance(false);
  EXPECT_EQ(manager.colorOfSpectrum(), NamedColors::color(NamedColor::systemBlue, false));
  inAppearance(true);
  EXPECT_EQ(manager.colorOfSpectrum(), QColor::fromRgbF(0.0f, 1.0f, 0.0f));
}

TEST_F(ColorManagerTest, LabelColoursAreEqualInTheDarkAppearanceOnly) {
  inAppearance(false);
  EXPECT_EQ(manager.activeLabelColor(), QColor::fromRgbF(0.86f, 0.86f, 0.86f));
  EXPECT_EQ(manager.inactiveLabelColor(), QColor::fromRgbF(0.8f, 0.8f, 1.0f));
  inAppearance(true);
  EXPECT_EQ(manager.activeLabelColor(), QColor(35, 35, 35));
  EXPECT_EQ(manager.inactiveLabelColor(), manager.activeLabelColor());
}

TEST_F(ColorManagerTest, TheStackHoldsTwelveColoursInOrderForEveryConsumer) {
  inAppearance(false);
  std::vector<QColor> first = manager.colorStack();
  std::vector<QColor> second = manager.colorStack();
  // The stack is returned by value: shortening one copy must leave both the other copy and the
  // manager's next answer at twelve colours.
  first.pop_back();  // a consumer takes from its own copy
  ASSERT_EQ(second.size(), 12u);
  EXPECT_EQ(manager.colorStack(), second);
  EXPECT_EQ(second[0], NamedColors::color(NamedColor::systemBrown, false));
  EXPECT_EQ(second[1], QColor::fromRgbF(0.74f, 0.04f, 0.15f));
  EXPECT_EQ(second[11], NamedColors::color(NamedColor::systemRed, false));
  inAppearance(true);
  EXPECT_EQ(manager.colorStack()[0], NamedColors::color(NamedColor::systemBrown, true));
}

}  // namespace
}  // namespace tessivane
