// AppearanceChoice - whether the application shows its dark appearance: the user's fixed choice
// first, else the desktop's colour-scheme preference, else the lightness of the platform's own
// window colour at start.
#pragma once

#include <cstdint>
#include <optional>

namespace tessivane {

struct AppearanceChoice {
  // The desktop portal's "color-scheme" values.
  static constexpr std::uint32_t portalNoPreference = 0;
  static constexpr std::uint32_t portalPrefersDark = 1;
  static constexpr std::uint32_t portalPrefersLight = 2;
  // A window colour whose HSV value (0-255) lies below this is a dark platform palette.
  static constexpr int darkWindowValueLimit = 128;

  bool fixDisplayMode = false;  // the user default "fixDisplayMode"
  bool fixLightMode = true;     // the user default "fixLightMode", read as a boolean
  // The portal's answer; none when no portal answered.
  std::optional<std::uint32_t> portalColorScheme{};
  // The HSV value of the platform palette's window colour.
  int platformWindowValue = 255;

  bool isDark() const;
};

}  // namespace tessivane
