// SpectrumGraphArchive - the saved state of a spectrum curve's display manager as it is archived:
// the addresses of the shown view entity and its spectrum, the shifts, the colour, the alpha and
// the scale value, then the base manager's keys, then the shown range and the magnifiers. Archives
// have always held the keys in that order, so the base's part is written between the two halves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Color.h"
#include "platform/core/Error.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class KeyedArchiver;
class KeyedUnarchiver;

// The addresses of what the curve shows.
struct SpectrumGraphAddresses {
  std::optional<std::string> spectrumViewURI;
  std::optional<std::string> spectrumURI;
};

// The curve's look and range.
struct SpectrumGraphSavedState {
  double xShift = 0.0;
  double yShift = 0.0;
  Color lineColor = Color::named(NamedColor::textColor);
  double alpha = 1.0;
  double dynamicScaleValue = 0.0;
  Rect displayedDataBounds;
  std::vector<Rect> magnifiers;
};

class SpectrumGraphArchive {
public:
  // Writes addresses (an absent one is left out) and state, with encodeBase between the look and
  // the range.
  static void encode(KeyedArchiver& archiver, const SpectrumGraphAddresses& addresses, const SpectrumGraphSavedState& state,
                     const std::function<void()>& encodeBase);
  // The address archived under key (spectrumViewURIKey, spectrumURIKey), none when there is none; an
  // error for a value that is no address.
  static Expected<std::optional<std::string>> decodeAddress(KeyedUnarchiver& unarchiver, std::string_view key);
  // The state archived, each missing number at its default and a missing colour at lineColor; an
  // error for a value of the wrong kind.
  static Expected<SpectrumGraphSavedState> decodeState(KeyedUnarchiver& unarchiver, const Color& lineColor);
};

}  // namespace tessivane
