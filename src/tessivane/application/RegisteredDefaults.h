// RegisteredDefaults - the user defaults the application registers at start: every key the
// program reads, with the type and value it has until the user changes it. The import services
// register the same dictionary, which they receive from the application.
//
// Some keys are registered as strings ("YES", "2") although they are read as booleans or
// numbers; the typed getters of UserDefaults read them so. Each colour key holds an archived
// Color and has a twin with the suffix "-DarkMode" for the dark appearance, registered with the
// same colour.
//
// Not registered: "tessivaneOnlineSite" (the project has no web site yet, so no link is made to
// it) and "ResidueLibrary" (the standard residue library is built in code, so there is no file
// to refer to; the residue library remembers the user's own file under that key).
#pragma once

#include <array>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class RegisteredDefaults {
public:
  static constexpr std::string_view darkModeSuffix = "-DarkMode";

  static constexpr std::string_view colorOfSpectrumKey = "ColorOfSpectrum";
  static constexpr std::string_view colorOfChromatogramSpectrumKey = "ColorOfChromatogramSpectrum";
  static constexpr std::string_view colorOfOverlayKey = "ColorOfOverlay";
  static constexpr std::string_view colorOfMSMSChromatogramKey = "ColorOfMSMSChromatogram";
  static constexpr std::string_view fixDisplayModeKey = "fixDisplayMode";
  static constexpr std::string_view fixLightModeKey = "fixLightMode";
  static constexpr std::string_view showIntroductoryWindowKey = "showIntroductoryWindow";
  static constexpr std::string_view tessivaneOnlineSiteKey = "tessivaneOnlineSite";

  // The light keys of the four display colours; each has its "-DarkMode" twin.
  static constexpr std::array<std::string_view, 4> colorKeys{colorOfSpectrumKey, colorOfChromatogramSpectrumKey,
                                                             colorOfOverlayKey, colorOfMSMSChromatogramKey};

  // The whole dictionary, as registered once at start. Requires: the foundations' archive types
  // are registered (the colours are archived).
  static Value::Dictionary dictionary();
};

}  // namespace tessivane
