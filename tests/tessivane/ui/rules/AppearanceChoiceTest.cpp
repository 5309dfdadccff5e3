// Tests of the choice between the light and the dark appearance.
#include <gtest/gtest.h>

#include "tessivane/ui/rules/AppearanceChoice.h"

namespace tessivane {
namespace {

// Each source is tested against a lower one that says the opposite where both are given: with the
// portal preferring dark, the palette value is a light 240, so the case passes only if the portal
// wins.
TEST(AppearanceChoice, FixedSettingThenPortalThenPlatformPalette) {
  struct Case {
    const char* what;
    AppearanceChoice choice;
    bool dark;
  };
  // Palette values below 128 count as dark, hence the pair 127 and 128. In the last case
  // fixLightMode is false, which would mean dark if fixDisplayMode were on, as the second case
  // shows.
  const Case cases[] = {
      {"fixed light beats a dark portal", {.fixDisplayMode = true, .fixLightMode = true, .portalColorScheme = 1}, false},
      {"fixed dark beats a light palette", {.fixDisplayMode = true, .fixLightMode = false}, true},
      {"portal prefers dark", {.portalColorScheme = AppearanceChoice::portalPrefersDark, .platformWindowValue = 240},
       true},
      {"portal prefers light", {.portalColorScheme = AppearanceChoice::portalPrefersLight, .platformWindowValue = 20},
       false},
      {"portal without preference is light", {.portalColorScheme = 0, .platformWindowValue = 20}, false},
      {"unknown portal value is light", {.portalColorScheme = 7}, false},
      {"no portal, dark palette", {.platformWindowValue = 127}, true},
      {"no portal, palette at the limit is light", {.platformWindowValue = 128}, false},
      {"fixDisplayMode off ignores fixLightMode", {.fixDisplayMode = false, .fixLightMode = false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.choice.isDark(), c.dark) << c.what;
}

}  // namespace
}  // namespace tessivane
