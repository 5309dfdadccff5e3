// ColorManager - the colour stack, the display colours from the defaults, the label colours.
#include "tessivane/drawing/ColorManager.h"

#include <string>

#include "platform/settings/UserDefaults.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

bool isDark() { return Appearance::shared().isDark(); }

// The dark appearance ignores both arguments, so active and inactive labels share one grey there.
// In the light one, equal arguments give a grey (0.86, 0.86) and a larger blue gives a bluish tint
// (0.8, 1.0).
QColor labelColor(double redAndGreen, double blue) {
  if (isDark()) {
    return QColor(ColorManager::labelGreyInDarkAppearance, ColorManager::labelGreyInDarkAppearance,
                  ColorManager::labelGreyInDarkAppearance);
  }
  return QColor::fromRgbF(static_cast<float>(redAndGreen), static_cast<float>(redAndGreen), static_cast<float>(blue));
}

}  // namespace

// Only a reference to defaults is kept, so it must outlive this manager.
ColorManager::ColorManager(UserDefaults& defaults) : defaults_(defaults), colorStack_(defaultColorStack()) {}

// Named entries stay unresolved here, so that colorStack() can resolve them for the appearance
// current at each call. The order matters, as colours are handed out in sequence.
std::vector<Color> ColorManager::defaultColorStack() {
  return {
      Color::named(NamedColor::systemBrown),  Color::sRGB(0.74, 0.04, 0.15),       Color::named(NamedColor::systemPink),
      Color::named(NamedColor::systemPurple), Color::sRGB(0.66, 0.23, 0.89),       Color::named(NamedColor::systemBlue),
      Color::sRGB(0.04, 0.68, 0.91),          Color::named(NamedColor::systemGreen), Color::sRGB(0.65, 0.76, 0.26),
      Color::named(NamedColor::systemYellow), Color::named(NamedColor::systemOrange), Color::named(NamedColor::systemRed),
  };
}

std::vector<QColor> ColorManager::colorStack() const {
  std::vector<QColor> colors;
  colors.reserve(colorStack_.size());
  for (const Color& color : colorStack_) colors.push_back(NamedColors::resolve(color, isDark()));
  return colors;
}

QColor ColorManager::colorOfSpectrum() const {
  return displayColor(RegisteredDefaults::colorOfSpectrumKey, NamedColor::systemBlue);
}

QColor ColorManager::colorOfChromatogramSpectrum() const {
  return displayColor(RegisteredDefaults::colorOfChromatogramSpectrumKey, NamedColor::systemBrown);
}

QColor ColorManager::colorOfOverlay() const {
  return displayColor(RegisteredDefaults::colorOfOverlayKey, NamedColor::systemOrange);
}

QColor ColorManager::colorOfMSMSChromatogram() const {
  return displayColor(RegisteredDefaults::colorOfMSMSChromatogramKey, NamedColor::systemRed);
}

QColor ColorManager::activeLabelColor() const { return labelColor(0.86, 0.86); }

QColor ColorManager::inactiveLabelColor() const { return labelColor(0.8, 1.0); }

// Tries the stored colour first, then the registered one, then fallback. The suffixed key serves
// both lookups, so in the dark appearance a colour kept only under the plain key is not found.
QColor ColorManager::displayColor(std::string_view key, NamedColor fallback) const {
  // Read once, so that the key chosen and the resolving of the colour agree on the appearance.
  const bool dark = isDark();
  std::string chosenKey(key);
  if (dark) chosenKey += RegisteredDefaults::darkModeSuffix;
  // Missing data and data that does not decode both fall through to the registered colour.
  if (const std::optional<Data> bytes = defaults_.dataForKey(chosenKey))
    if (Expected<Color> color = Color::fromArchivedData(*bytes)) return NamedColors::resolve(*color, dark);
  return NamedColors::resolve(registeredColor(chosenKey, fallback), dark);
}

// Looks in the registered defaults alone, so an unreadable stored value under the same key does
// not hide the registered colour.
Color ColorManager::registeredColor(const std::string& key, NamedColor fallback) const {
  // This local dictionary must stay alive while archive is in use, since that pointer refers to
  // data held inside it.
  const Value::Dictionary registered = defaults_.registeredDefaults();
  auto found = registered.find(key);
  const Data* archive = found != registered.end() ? found->second.dataValue() : nullptr;
  std::optional<Data> bytes;
  // Left empty when the key is not registered or its value is not data, which leaves
  // colorOrFallback only the fallback to return.
  if (archive != nullptr) bytes = *archive;
  return Color::colorOrFallback(bytes, Color::named(fallback));
}

}  // namespace tessivane
