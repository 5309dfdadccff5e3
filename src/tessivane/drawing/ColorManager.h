// ColorManager - the colours panes do not choose for themselves: the stack of twelve colours from
// which graph series and overlays take theirs one after another, the four display colours (of
// spectra, of spectra inside chromatograms, of overlays, of MS/MS chromatograms), each kept in the
// user defaults with a twin for the dark appearance, and the background colours of pane labels.
//
// Caches nothing: each call reads the application's current appearance (Appearance) and, for the
// display colours, the user defaults again, so changes take effect at the next call. Named colours
// resolve in the current appearance. A display colour whose key holds no archived colour (none,
// another archive, damaged bytes, a string) is the colour registered under that key, or the
// operation's fallback colour when none is registered. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QColor>

#include "foundations/Color.h"

namespace tessivane {

class UserDefaults;

class ColorManager {
public:
  static constexpr int labelGreyInDarkAppearance = 35;  // of 255, in all three components

  // Reads the display colours from defaults.
  explicit ColorManager(UserDefaults& defaults);

  // The stack, in order, resolved in the current appearance. Consumers take copies.
  std::vector<QColor> colorStack() const;
  const std::vector<Color>& colorStackColors() const { return colorStack_; }
  void setColorStack(std::vector<Color> colors) { colorStack_ = std::move(colors); }

  QColor colorOfSpectrum() const;
  QColor colorOfChromatogramSpectrum() const;
  QColor colorOfOverlay() const;
  QColor colorOfMSMSChromatogram() const;

  QColor activeLabelColor() const;
  QColor inactiveLabelColor() const;

  // The stack as made at start.
  static std::vector<Color> defaultColorStack();

private:
  // The colour under key, or its "-DarkMode" twin in the dark appearance; else the registered one.
  QColor displayColor(std::string_view key, NamedColor fallback) const;
  // The colour registered under key, or fallback.
  Color registeredColor(const std::string& key, NamedColor fallback) const;

  UserDefaults& defaults_;
  std::vector<Color> colorStack_;
};

}  // namespace tessivane
