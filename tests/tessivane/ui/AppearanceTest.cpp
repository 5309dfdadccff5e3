// Tests of the application's light and dark appearance: the palettes applied, the test of a single
// widget, observers, the settings followed as they change, the portal's replies, and the named
// colours of both appearances.
#include <gtest/gtest.h>

#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/observe/Observable.h"
#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PortalColorScheme.h"

namespace tessivane {
namespace {

// Checks how the application settles on a light or dark look and spreads it to widgets and
// observers. The choice comes from the fixed display settings when they are switched on, else from
// the desktop portal or the platform palette. Applying a choice changes the application's palette
// and notifies observers if the look differs. The Appearance object is shared by the whole
// process, so the tests here start from a known look and the fixture restores one.
AppearanceChoice fixed(bool light) { return AppearanceChoice{.fixDisplayMode = true, .fixLightMode = light}; }

class AppearanceTest : public ::testing::Test {
protected:
  // Following the settings ends before the light look is put back, so the next test meets neither
  // this test's settings nor its dark palette.
  ~AppearanceTest() override {
    Appearance::shared().stop();
    Appearance::shared().apply(fixed(true));
  }
};

TEST_F(AppearanceTest, TheDarkAppearanceDarkensEveryWidgetAndTellsItsObservers) {
  // The light look is set before the observer is added, so the count covers just the one change
  // from light to dark.
  Appearance::shared().apply(fixed(true));
  int changes = 0;
  Subscription observer =
      Appearance::shared().observe(std::string(Appearance::effectiveAppearanceKey), [&](const Change&) { ++changes; });
  QWidget widget;
  widget.show();
  EXPECT_FALSE(Appearance::isDarkMode(widget));
  Appearance::shared().apply(fixed(false));
  EXPECT_TRUE(Appearance::shared().isDark());
  EXPECT_TRUE(Appearance::isDarkMode(widget));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Appearance::darkPalette().color(QPalette::Window));
  Appearance::shared().apply(fixed(false));
  EXPECT_EQ(changes, 1) << "applying the same look again changes nothing";
}

TEST_F(AppearanceTest, AWidgetWithItsOwnPaletteIsTestedByItsOwn) {
  Appearance::shared().apply(fixed(true));
  QWidget widget;
  // The widget's palette outranks the application's in this test, so a widget can be dark while
  // the shared appearance stays light.
  widget.setPalette(Appearance::darkPalette());
  EXPECT_TRUE(Appearance::isDarkMode(widget));
  EXPECT_FALSE(Appearance::shared().isDark());
}

TEST_F(AppearanceTest, TheFixedSettingsAreReadAtStartAndFollowedAfter) {
  testing::TemporaryFolder folder("tessivane-appearance");
  UserDefaults defaults(folder.path() / "defaults.json");
  defaults.registerDefaults({{"fixDisplayMode", false}, {"fixLightMode", 1}});
  // Both values are stored before start, so the first check shows that they are read at the start
  // and not merely on a change.
  ASSERT_TRUE(defaults.setObject("fixDisplayMode", true));
  ASSERT_TRUE(defaults.setObject("fixLightMode", false));
  Appearance::shared().start(defaults);
  EXPECT_TRUE(Appearance::shared().isDark());
  ASSERT_TRUE(defaults.setObject("fixLightMode", true));
  // The change may arrive through the event loop, so the test keeps it running until the look
  // turns light or the time limit passes.
  EXPECT_TRUE(QTest::qWaitFor([] { return !Appearance::shared().isDark(); }, testing::guiWaitLimitMs));
}

TEST_F(AppearanceTest, WithoutASessionBusThePlatformPaletteDecides) {
  // Without a bus address no colour scheme can come from the portal, and the choice's
  // portalColorScheme stays empty.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  testing::TemporaryFolder folder("tessivane-appearance");
  UserDefaults defaults(folder.path() / "defaults.json");
  defaults.registerDefaults({{"fixDisplayMode", false}, {"fixLightMode", 1}});
  QApplication::setPalette(Appearance::darkPalette());  // as a dark desktop theme would
  Appearance::shared().start(defaults);
  EXPECT_FALSE(Appearance::shared().choice().portalColorScheme);
  EXPECT_TRUE(Appearance::shared().isDark());
}

TEST(PortalColorScheme, RepliesAreUnwrappedFromTheirVariants) {
  struct Case {
    const char* what;
    QVariant reply;
    std::optional<std::uint32_t> scheme;
  };
  // Variants are peeled off however deep they are nested here, but the value inside must be an
  // unsigned number. A signed 1 is refused although a plain unsigned 1 is accepted.
  const Case cases[] = {
      {"plain", QVariant(uint(1)), 1u},
      {"in a variant", QVariant::fromValue(QDBusVariant(QVariant(uint(2)))), 2u},
      {"in two variants", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(uint(0)))))), 0u},
      {"a string", QVariant(QStringLiteral("dark")), std::nullopt},
      {"a signed number", QVariant(int(1)), std::nullopt},
      {"nothing", QVariant(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PortalColorScheme::colorSchemeFromReply(c.reply), c.scheme) << c.what;
}

TEST(NamedColors, EveryNameDiffersBetweenTheAppearancesAndFixedColoursDoNot) {
  // The loop depends on the names being numbered from 0 without gaps and on inactivePaneColor
  // being the last. A name added after that one would go untested.
  for (int index = 0; index <= static_cast<int>(NamedColor::inactivePaneColor); ++index) {
    auto name = static_cast<NamedColor>(index);
    EXPECT_TRUE(NamedColors::color(name, false).isValid()) << index;
    EXPECT_NE(NamedColors::color(name, false), NamedColors::color(name, true)) << index;
  }
  const Color fixedColor = Color::sRGB(0.4, 0.07, 0.04);
  // A fixed colour ignores the appearance, and its components reach the QColor unchanged.
  EXPECT_EQ(NamedColors::resolve(fixedColor, false), NamedColors::resolve(fixedColor, true));
  EXPECT_EQ(NamedColors::resolve(fixedColor, true), QColor::fromRgbF(0.4f, 0.07f, 0.04f));
}

}  // namespace
}  // namespace tessivane
