// OptionKeyChoice - which key of a PC keyboard plays the Option key of the panes' gestures.
//
// The panes zoom, measure and derive chromatograms with Option held while the mouse drags. Most X
// window managers (openbox, xfwm, Marco, Metacity, LXDE's) move a window on Alt+drag and keep
// Alt+wheel and Ctrl+Alt+arrows for themselves, while they leave Super with the mouse to the
// application: there Option is Super, and Control (read only with arrow keys and clicks) is Alt.
// The window managers of GNOME and KDE Plasma move windows on Super+drag instead and leave Alt+drag
// alone: there Option is Alt and Control is Super. The user's setting "optionKey" ("Super" or
// "Alt") overrides the desktop's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

enum class OptionKey { super, alt };

inline constexpr std::string_view optionKeySettingKey = "optionKey";

// The Option key for the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list of names,
// empty when unset), unless setting names one.
OptionKey chooseOptionKey(const std::optional<std::string>& setting, std::string_view currentDesktop);

// The setting's text of key: "Super" or "Alt".
std::string_view optionKeySettingText(OptionKey key);

}  // namespace tessivane
