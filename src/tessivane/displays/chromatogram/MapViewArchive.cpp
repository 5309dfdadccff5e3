/*
 * Writes a map pane's saved state into a keyed archive and reads it back, both under the key names
 * that MapView_DisplayManager declares. encode leaves out what the state does not hold, and decode
 * asks for each key before reading it, so a missing entry keeps its default while an unreadable
 * one ends decoding with its error. The state is built in a local value, so a caller gets either a
 * whole state or an error, never a half-read one.
 */
#include "tessivane/displays/chromatogram/MapViewArchive.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/drawing/PngEncoding.h"

namespace tessivane {
namespace {

using Keys = MapView_DisplayManager;

constexpr std::size_t pixelColorBytes = 4;

// Keeps three outcomes apart: a missing key gives an empty optional, a readable number gives that
// number, and a failed read gives the error. A stored 0 is therefore not taken for an absent
// bound.
Expected<std::optional<double>> decodeOptionalNumber(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<double>{};
  Expected<double> number = unarchiver.decodeDouble(key);
  if (!number) return unexpected(number.error());
  return std::optional<double>(*number);
}

}  // namespace

void MapViewArchive::encode(KeyedArchiver& archiver, const MapViewSavedState& state) {
  if (state.chromatogramMapURI) archiver.encodeString(Keys::chromatogramMapURIKey, *state.chromatogramMapURI);
  archiver.encodeValue(Keys::displayedDataBoundsKey, archiveValueOfRect(state.displayedDataBounds));
  const PixelColor& basic = state.basicMapColor;
  // The byte order red, green, blue, alpha is the archived format; decode picks the bytes by the
  // same positions, so both must change together.
  const std::uint8_t color[pixelColorBytes] = {basic.red, basic.green, basic.blue, basic.alpha};
  archiver.encodeData(Keys::basicMapColorKey, color);
  archiver.encodeBool(Keys::isOverlayKey, state.isOverlay);
  if (state.upperNormRangeValue) archiver.encodeDouble(Keys::upperNormRangeValueKey, *state.upperNormRangeValue);
  if (state.lowerNormRangeValue) archiver.encodeDouble(Keys::lowerNormRangeValueKey, *state.lowerNormRangeValue);
  if (state.intensityMax) archiver.encodeDouble(Keys::intensityMaxKey, *state.intensityMax);
  archiver.encodeDouble(Keys::alphaKey, state.alpha);
  if (!state.mapImage.isNull()) archiver.encodeData(Keys::mapImageKey, pngDataOfImage(state.mapImage));
}

Expected<MapViewSavedState> MapViewArchive::decode(KeyedUnarchiver& unarchiver) {
  MapViewSavedState state;
  if (unarchiver.containsValueForKey(Keys::chromatogramMapURIKey)) {
    Expected<std::string> uri = unarchiver.decodeString(Keys::chromatogramMapURIKey);
    if (!uri) return unexpected(uri.error());
    state.chromatogramMapURI = std::move(*uri);
  }
  if (unarchiver.containsValueForKey(Keys::displayedDataBoundsKey)) {
    Expected<Rect> decoded = decodeRect(unarchiver, Keys::displayedDataBoundsKey);
    if (!decoded) return unexpected(decoded.error());
    state.displayedDataBounds = *decoded;
  }
  if (unarchiver.containsValueForKey(Keys::basicMapColorKey)) {
    Expected<Data> bytes = unarchiver.decodeData(Keys::basicMapColorKey);
    if (!bytes) return unexpected(bytes.error());
    // Opaque red is read from the bytes 255, 0, 0, 255. Data of any other length is passed over
    // without an error and leaves the default colour.
    if (bytes->size() == pixelColorBytes)
      state.basicMapColor = PixelColor{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
  }
  if (unarchiver.containsValueForKey(Keys::isOverlayKey)) {
    Expected<bool> decoded = unarchiver.decodeBool(Keys::isOverlayKey);
    if (!decoded) return unexpected(decoded.error());
    state.isOverlay = *decoded;
  }
  Expected<std::optional<double>> upper = decodeOptionalNumber(unarchiver, Keys::upperNormRangeValueKey);
  Expected<std::optional<double>> lower = decodeOptionalNumber(unarchiver, Keys::lowerNormRangeValueKey);
  Expected<std::optional<double>> maximum = decodeOptionalNumber(unarchiver, Keys::intensityMaxKey);
  Expected<std::optional<double>> alpha = decodeOptionalNumber(unarchiver, Keys::alphaKey);
  // All four results are checked before the first is dereferenced below; if several failed, the
  // error of the first in this order is returned.
  for (const auto* number : {&upper, &lower, &maximum, &alpha})
    if (!*number) return unexpected(number->error());
  state.upperNormRangeValue = *upper;
  state.lowerNormRangeValue = *lower;
  state.intensityMax = *maximum;
  // A missing opacity means fully opaque, as in a fresh state, not an invisible map.
  state.alpha = alpha->value_or(1.0);
  if (unarchiver.containsValueForKey(Keys::mapImageKey)) {
    Expected<Data> png = unarchiver.decodeData(Keys::mapImageKey);
    if (!png) return unexpected(png.error());
    QImage image;
    if (!image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"))
      return unexpected(Error::invalidArgument("the map image of the display is not a PNG image"));
    // A PNG can load in another pixel layout, such as indexed or without alpha, so the image is
    // brought to one fixed format here.
    state.mapImage = image.convertToFormat(QImage::Format_RGBA8888);
  }
  return state;
}

}  // namespace tessivane
