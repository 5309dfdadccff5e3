/*
 * Lets an exact "Super" or "Alt" in the setting decide, and otherwise searches the desktop's list
 * of names for one that drags windows with Super.
 */
#include "tessivane/ui/rules/OptionKeyChoice.h"

#include <array>

namespace tessivane {

namespace {

// Desktops whose window manager moves windows on Super+drag (mutter and its forks, KWin).
constexpr std::array<std::string_view, 5> superDragDesktops{"GNOME", "KDE", "Unity", "Budgie", "Pantheon"};

bool namesSuperDragDesktop(std::string_view desktops) {
  while (!desktops.empty()) {
    const std::size_t colon = desktops.find(':');
    // Without a colon the count is npos, so substr takes the whole remaining list. In
    // "ubuntu:GNOME" the second name matches; "GNOME-Classic" matches through the hyphen, while
    // "GNOMEX" does not.
    const std::string_view name = desktops.substr(0, colon);
    for (const std::string_view known : superDragDesktops)
      if (name == known || name.starts_with(std::string(known) + "-")) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

OptionKey chooseOptionKey(const std::optional<std::string>& setting, std::string_view currentDesktop) {
  if (setting == optionKeySettingText(OptionKey::super)) return OptionKey::super;
  if (setting == optionKeySettingText(OptionKey::alt)) return OptionKey::alt;
  // An unset or unrecognised setting ends here; an empty desktop list matches nothing and gives
  // Super.
  return namesSuperDragDesktop(currentDesktop) ? OptionKey::alt : OptionKey::super;
}

std::string_view optionKeySettingText(OptionKey key) { return key == OptionKey::alt ? "Alt" : "Super"; }

}  // namespace tessivane
