/*
 * Checks how the option key is chosen from the user's setting and the desktop's name. A setting of
 * "Alt" or "Super" wins over the desktop; with none, or an unknown one, a desktop list naming
 * GNOME or KDE gives alt, and the other names tried give super. The list may hold several names
 * parted by colons, as in "ubuntu:GNOME".
 */
#include "tessivane/ui/rules/OptionKeyChoice.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

TEST(OptionKeyChoice, SuperUnlessTheDesktopMovesWindowsOnSuperDragOrTheUserChose) {
  struct Case {
    std::optional<std::string> setting;
    std::string_view desktop;
    OptionKey key;
  };
  const Case cases[] = {
      {std::nullopt, "", OptionKey::super},           // a bare window manager (openbox)
      {std::nullopt, "XFCE", OptionKey::super},
      {std::nullopt, "LXDE", OptionKey::super},
      {std::nullopt, "MATE", OptionKey::super},
      {std::nullopt, "GNOME", OptionKey::alt},
      {std::nullopt, "ubuntu:GNOME", OptionKey::alt},
      {std::nullopt, "GNOME-Flashback:GNOME", OptionKey::alt},
      {std::nullopt, "KDE", OptionKey::alt},
      {std::nullopt, "GNOMEISH", OptionKey::super},   // names are compared whole
      {"Alt", "XFCE", OptionKey::alt},
      {"Super", "GNOME", OptionKey::super},
      {"Hyper", "KDE", OptionKey::alt},                // an unknown setting leaves the desktop's choice
  };
  for (const Case& c : cases)
    EXPECT_EQ(chooseOptionKey(c.setting, c.desktop), c.key) << c.setting.value_or("-") << " on " << c.desktop;
  // These texts are spelled as the settings in the cases above, so a key written as text is read
  // back as the same key.
  EXPECT_EQ(optionKeySettingText(OptionKey::super), "Super");
  EXPECT_EQ(optionKeySettingText(OptionKey::alt), "Alt");
}

}  // namespace
}  // namespace tessivane
