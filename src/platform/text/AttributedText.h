// AttributedText - text in runs that each carry their look: font, weight, colour, raise, link.
//
// A model type: it links no GUI library. The application turns it into rich text for display;
// archives and messages carry it as a Value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct TextColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  friend bool operator==(const TextColor&, const TextColor&) = default;
};

struct TextAttributes {
  std::string fontFamily;          // empty: the system font
  double fontSize = 0.0;           // in points; 0: the default size
  bool bold = false;
  std::optional<TextColor> color;  // none: the text colour of the current appearance
  double baselineOffset = 0.0;     // in points; positive raises (superscript), negative lowers
  std::string link;                // a URL; empty: no link
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedText {
public:
  struct Run {
    std::string text;
    TextAttributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  AttributedText() = default;
  explicit AttributedText(std::string_view text, const TextAttributes& attributes = {});

  // Adds text in the given look; it joins the last run when the look is the same.
  void append(std::string_view text, const TextAttributes& attributes = {});
  void append(const AttributedText& other);

  const std::vector<Run>& runs() const { return runs_; }
  std::string string() const;
  bool empty() const { return runs_.empty(); }

  // An array of runs: {"text", and when set "fontFamily", "fontSize", "bold", "color"
  // ([r, g, b, a]), "baselineOffset", "link"}.
  Value toValue() const;
  [[nodiscard]] static Expected<AttributedText> fromValue(const Value& value);

  friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
  std::vector<Run> runs_;
};

}  // namespace tessivane
