// NamedColors - our table of named colours, light and dark.
#include "tessivane/ui/NamedColors.h"

#include <array>

#include "tessivane/ui/Appearance.h"

namespace tessivane {
namespace {

struct NamedColorPair {
  NamedColor name;
  QRgb light;
  QRgb dark;
};

// Lookup goes by the name field, so the order of the rows is free. The array size has to grow with
// each row added, and a second row for the same name would never be reached.
constexpr std::array<NamedColorPair, 14> table{{
    {NamedColor::textColor, qRgb(26, 26, 26), qRgb(230, 230, 230)},
    {NamedColor::textBackgroundColor, qRgb(255, 255, 255), qRgb(30, 30, 30)},
    {NamedColor::selectedTextBackgroundColor, qRgb(178, 209, 250), qRgb(52, 92, 140)},
    {NamedColor::controlColor, qRgb(255, 255, 255), qRgb(62, 62, 62)},
    {NamedColor::linkColor, qRgb(16, 96, 208), qRgb(86, 160, 255)},
    {NamedColor::systemBrown, qRgb(153, 108, 72), qRgb(176, 132, 96)},
    {NamedColor::systemPink, qRgb(222, 56, 112), qRgb(245, 88, 140)},
    {NamedColor::systemPurple, qRgb(140, 70, 200), qRgb(175, 110, 235)},
    {NamedColor::systemBlue, qRgb(20, 110, 230), qRgb(60, 150, 255)},
    {NamedColor::systemGreen, qRgb(40, 160, 70), qRgb(60, 200, 95)},
    {NamedColor::systemYellow, qRgb(225, 180, 0), qRgb(250, 210, 40)},
    {NamedColor::systemOrange, qRgb(240, 130, 20), qRgb(255, 155, 50)},
    {NamedColor::systemRed, qRgb(220, 45, 40), qRgb(255, 80, 70)},
    {NamedColor::inactivePaneColor, qRgb(222, 222, 235), qRgb(45, 45, 52)},
}};

}  // namespace

// Scans the table and returns the light or dark field of the matching row as an opaque colour:
// linkColor with dark set gives (86, 160, 255).
QColor NamedColors::color(NamedColor name, bool dark) {
  for (const NamedColorPair& entry : table) {
    if (entry.name == name) return QColor::fromRgb(dark ? entry.dark : entry.light);
  }
  // A name without a row gives an invalid QColor, which isValid() tells apart from black.
  return QColor();
}

QColor NamedColors::color(NamedColor name) { return color(name, Appearance::shared().isDark()); }

QColor NamedColors::resolve(const Color& color, bool dark) {
  if (std::optional<NamedColor> name = color.name()) return NamedColors::color(*name, dark);
  // A colour without a name has to carry components, since they are dereferenced unconditionally.
  // They are fractions, so a red of 1.0 becomes 255, and an alpha outside 0 to 1 makes the QColor
  // invalid.
  ColorComponents components = *color.components();
  return QColor::fromRgbF(static_cast<float>(components.red), static_cast<float>(components.green),
                          static_cast<float>(components.blue), static_cast<float>(components.alpha));
}

QColor NamedColors::resolve(const Color& color) { return resolve(color, Appearance::shared().isDark()); }

}  // namespace tessivane
