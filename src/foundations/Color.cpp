// Color - a named or a fixed sRGB colour, and its archive.
#include "foundations/Color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Converts colours to and from keyed archives, and named colours to and from text. A colour is
// either a name or four components, and the presence of the name key decides which form the
// decoder reads. Reading bytes goes through a registry of its own and small limits, then through
// the name table or the range checks. Failures travel up as errors until colorOrFallback turns
// them into a default.
constexpr std::string_view nameKey = "name";
constexpr std::string_view redKey = "red";
constexpr std::string_view greenKey = "green";
constexpr std::string_view blueKey = "blue";
constexpr std::string_view alphaKey = "alpha";

// Serves both directions of the name look-up. The texts are written into archives, so changing one
// makes colours stored under it unreadable, and a new enumerator needs an entry here to survive
// archiving.
constexpr std::array<std::pair<NamedColor, std::string_view>, 14> namedColors{{
    {NamedColor::textColor, "textColor"},
    {NamedColor::textBackgroundColor, "textBackgroundColor"},
    {NamedColor::selectedTextBackgroundColor, "selectedTextBackgroundColor"},
    {NamedColor::controlColor, "controlColor"},
    {NamedColor::linkColor, "linkColor"},
    {NamedColor::systemBrown, "systemBrown"},
    {NamedColor::systemPink, "systemPink"},
    {NamedColor::systemPurple, "systemPurple"},
    {NamedColor::systemBlue, "systemBlue"},
    {NamedColor::systemGreen, "systemGreen"},
    {NamedColor::systemYellow, "systemYellow"},
    {NamedColor::systemOrange, "systemOrange"},
    {NamedColor::systemRed, "systemRed"},
    {NamedColor::inactivePaneColor, "inactivePaneColor"},
}};

double unitComponent(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

// Refuses a value out of range, where sRGB() would clamp it.
Expected<double> decodeComponent(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<double> value = unarchiver.decodeDouble(key);
  if (!value) return value;
  // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused too.
  if (!(*value >= 0.0 && *value <= 1.0)) {
    return unexpected(Error::malformedInput(
        fmt::format("{}.\"{}\": the colour component {} lies outside 0...1", unarchiver.currentPath(), key, *value)));
  }
  return value;
}

}  // namespace

std::string_view namedColorName(NamedColor color) {
  for (const auto& [named, name] : namedColors) {
    if (named == color) return name;
  }
  return {};
}

// The match is exact, including case: "textcolor" names nothing.
std::optional<NamedColor> namedColorFromName(std::string_view name) {
  for (const auto& [named, text] : namedColors) {
    if (text == name) return named;
  }
  return std::nullopt;
}

Color Color::sRGB(double red, double green, double blue, double alpha) {
  return Color(ColorComponents{unitComponent(red), unitComponent(green), unitComponent(blue), unitComponent(alpha)});
}

std::optional<ColorComponents> Color::components() const {
  // A named colour still carries default components (opaque black), which must not pass for its
  // real look.
  if (name_) return std::nullopt;
  return components_;
}

Data Color::archivedData() const { return KeyedArchiver::archivedDataWithRootObject(*this); }

// Colours are read with a registry that knows nothing else, whatever the process registered, and
// within the few bytes a colour takes: stored colours and defaults may come from anywhere.
Expected<Color> Color::fromArchivedData(std::span<const std::uint8_t> bytes) {
  struct ColorRegistry {
    ArchiveRegistry registry;
    ColorRegistry() { registry.registerType(std::string(typeName), &Color::decodeWithCoder); }
  };
  // Built once on the first call and constant afterwards, so that concurrent readers can share it.
  static const ColorRegistry colors;
  constexpr DecodeLimits colorLimits{.maxBytes = 4096, .maxDepth = 8, .maxElements = 64};
  Expected<std::shared_ptr<Color>> color =
      KeyedUnarchiver::unarchivedObject<Color>(bytes, {typeName}, colors.registry, colorLimits);
  if (!color) return unexpected(color.error());
  return **color;
}

Color Color::colorOrFallback(const std::optional<Data>& bytes, const Color& fallback) {
  if (!bytes) return fallback;
  Expected<Color> color = fromArchivedData(*bytes);
  return color ? *color : fallback;
}

void Color::encodeWithCoder(KeyedArchiver& archiver) const {
  if (name_) {
    archiver.encodeString(nameKey, namedColorName(*name_));
    // Only the name is stored, since the look of a named colour depends on the appearance.
    return;
  }
  archiver.encodeDouble(redKey, components_.red);
  archiver.encodeDouble(greenKey, components_.green);
  archiver.encodeDouble(blueKey, components_.blue);
  archiver.encodeDouble(alphaKey, components_.alpha);
}

Expected<std::shared_ptr<Archivable>> Color::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  // When a name is present it decides alone, and component keys beside it are not read.
  if (unarchiver.containsValueForKey(nameKey)) {
    Expected<std::string> name = unarchiver.decodeString(nameKey);
    if (!name) return unexpected(name.error());
    std::optional<NamedColor> named = namedColorFromName(*name);
    if (!named) {
      return unexpected(Error::malformedInput(
          fmt::format("{}.\"{}\": \"{}\" names no colour", unarchiver.currentPath(), nameKey, *name)));
    }
    // The constructors are private and out of reach of make_shared, so the colour is built here
    // and moved into the shared object.
    return std::make_shared<Color>(Color(*named));
  }
  ColorComponents components;
  // Each key is paired with the field it fills; the first component that fails ends the decoding,
  // so no half-read colour is returned.
  for (auto [key, component] : {std::pair{redKey, &components.red}, std::pair{greenKey, &components.green},
                                std::pair{blueKey, &components.blue}, std::pair{alphaKey, &components.alpha}}) {
    Expected<double> value = decodeComponent(unarchiver, key);
    if (!value) return unexpected(value.error());
    *component = *value;
  }
  return std::make_shared<Color>(Color(components));
}

}  // namespace tessivane
