// Color - a colour as settings, stored objects and archives keep it, without a GUI library: either
// one of the named colours of the user interface, which look different in the light and the dark
// appearance (the user interface resolves them), or fixed sRGB components with an alpha.
//
// Archived under the type name "Color": a named colour as its name ("name"), a fixed colour as
// four doubles in 0...1 ("red", "green", "blue", "alpha"). Decoding checks the name and the
// ranges; colourOrFallback() turns anything else into a default. A value type; thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class KeyedUnarchiver;

enum class NamedColor {
  textColor,
  textBackgroundColor,
  selectedTextBackgroundColor,
  controlColor,
  linkColor,
  systemBrown,
  systemPink,
  systemPurple,
  systemBlue,
  systemGreen,
  systemYellow,
  systemOrange,
  systemRed,
  inactivePaneColor,
};

std::string_view namedColorName(NamedColor color);
std::optional<NamedColor> namedColorFromName(std::string_view name);

struct ColorComponents {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  friend bool operator==(const ColorComponents&, const ColorComponents&) = default;
};

class Color final : public Archivable {
public:
  static constexpr std::string_view typeName = "Color";

  static Color named(NamedColor name) { return Color(name); }
  // Components are clamped to 0...1; a component that is not a number reads as 0.
  static Color sRGB(double red, double green, double blue, double alpha = 1.0);

  // The named colour, or none for fixed components.
  std::optional<NamedColor> name() const { return name_; }
  // The fixed components; none for a named colour.
  std::optional<ColorComponents> components() const;

  // The archive of the colour as root object.
  Data archivedData() const;
  // The colour archived in bytes; an error for anything that is not an archived colour.
  [[nodiscard]] static Expected<Color> fromArchivedData(std::span<const std::uint8_t> bytes);
  // The colour archived in bytes, else fallback: no bytes, another archive or damaged bytes.
  static Color colorOrFallback(const std::optional<Data>& bytes, const Color& fallback);

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

  friend bool operator==(const Color& first, const Color& second) {
    return first.name_ == second.name_ && first.components_ == second.components_;
  }

private:
  explicit Color(NamedColor name) : name_(name) {}
  explicit Color(ColorComponents components) : components_(components) {}

  std::optional<NamedColor> name_;
  ColorComponents components_;
};

}  // namespace tessivane
