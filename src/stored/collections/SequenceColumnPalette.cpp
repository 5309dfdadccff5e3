// SequenceColumnPalette - the column colours of the sequences linked to a spectrum pane.
#include "stored/collections/SequenceColumnPalette.h"

#include <algorithm>
#include <array>

namespace tessivane {

// The array is static, so the returned span stays valid after the call.
std::span<const Color> sequenceColumnPalette() {
  static const std::array<Color, 6> palette = {
      Color::sRGB(0.894, 0.0, 0.0),          Color::sRGB(0.0, 0.894, 0.0),
      Color::sRGB(0.0, 0.0, 0.894),          Color::sRGB(0.7059, 0.7059, 0.07059),
      Color::sRGB(0.8392, 0.5255, 0.04705), Color::sRGB(0.3921, 0.5922, 0.08235)};
  return palette;
}

Color chooseSequenceColumnColor(const std::optional<Color>& current, std::span<const Color> used) {
  const std::span<const Color> palette = sequenceColumnPalette();
  std::size_t first = 0;
  if (current) {
    const auto found = std::find(palette.begin(), palette.end(), *current);
    if (found != palette.end()) first = static_cast<std::size_t>(found - palette.begin());
  }
  // With current at index 4 and colours 4 and 5 in use, the steps try 4, 5 and then (4 + 2) % 6 =
  // 0, which is red.
  for (std::size_t step = 0; step < palette.size(); ++step) {
    const Color& candidate = palette[(first + step) % palette.size()];
    if (std::find(used.begin(), used.end(), candidate) == used.end()) return candidate;
  }
  // With every colour used and first at 4 this gives (4 + 5) % 6 = 3, olive, so two sequences then
  // share a colour.
  return palette[(first + palette.size() - 1) % palette.size()];
}

}  // namespace tessivane
