/*
 * Writes and reads a curve's saved state under the keys of SpectrumGraph_DisplayManager. Encoding
 * runs in one pass and calls back for the base manager's part. Decoding is split: addresses are
 * read one at a time, so that the caller can look up the objects, and the look and range come back
 * together as one value or as the first error.
 */
#include "tessivane/displays/spectrum/SpectrumGraphArchive.h"

#include <memory>
#include <string_view>
#include <utility>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"

namespace tessivane {

namespace {

using Keys = SpectrumGraph_DisplayManager;

// The number under key, or fallback when the archive has none.
Expected<double> decodeNumberOr(KeyedUnarchiver& unarchiver, std::string_view key, double fallback) {
  // Only an absent key gives the fallback; a value that cannot be decoded is passed on as an
  // error.
  if (!unarchiver.containsValueForKey(key)) return fallback;
  return unarchiver.decodeDouble(key);
}

}  // namespace

void SpectrumGraphArchive::encode(KeyedArchiver& archiver, const SpectrumGraphAddresses& addresses, const SpectrumGraphSavedState& state,
                                  const std::function<void()>& encodeBase) {
  // The spectrum's address is written only beside a view's address; without a view neither key
  // appears.
  if (addresses.spectrumViewURI) {
    archiver.encodeUrl(Keys::spectrumViewURIKey, Url{*addresses.spectrumViewURI});
    if (addresses.spectrumURI) archiver.encodeUrl(Keys::spectrumURIKey, Url{*addresses.spectrumURI});
  }
  archiver.encodeDouble(Keys::xShiftKey, state.xShift);
  archiver.encodeDouble(Keys::yShiftKey, state.yShift);
  archiver.encodeObject(Keys::lineColorKey, state.lineColor);
  archiver.encodeDouble(Keys::alphaKey, state.alpha);
  archiver.encodeDouble(Keys::dynamicScaleValueKey, state.dynamicScaleValue);
  // The base's keys must come here, after the look and before the range, to keep the archive's
  // order.
  encodeBase();
  archiver.encodeValue(Keys::displayedDataBoundsKey, archiveValueOfRect(state.displayedDataBounds));
  ArchiveValue::Array magnifiers;
  for (const Rect& magnifier : state.magnifiers) magnifiers.push_back(archiveValueOfRect(magnifier));
  archiver.encodeValue(Keys::magnifiersKey, ArchiveValue(std::move(magnifiers)));
}

Expected<std::optional<std::string>> SpectrumGraphArchive::decodeAddress(KeyedUnarchiver& unarchiver, std::string_view key) {
  // An absent key is a success holding an empty optional, which callers must tell apart from an
  // error.
  if (!unarchiver.containsValueForKey(key)) return std::optional<std::string>();
  Expected<Url> uri = unarchiver.decodeUrl(key);
  if (!uri) return unexpected(uri.error());
  return std::optional<std::string>(uri->absoluteString);
}

Expected<SpectrumGraphSavedState> SpectrumGraphArchive::decodeState(KeyedUnarchiver& unarchiver, const Color& lineColor) {
  Expected<double> xShift = decodeNumberOr(unarchiver, Keys::xShiftKey, 0.0);
  Expected<double> yShift = decodeNumberOr(unarchiver, Keys::yShiftKey, 0.0);
  Expected<double> alpha = decodeNumberOr(unarchiver, Keys::alphaKey, 1.0);
  Expected<double> scale = decodeNumberOr(unarchiver, Keys::dynamicScaleValueKey, 0.0);
  // The numbers are checked in the order they were read, so the first failing one decides the
  // error.
  for (const Expected<double>* number : {&xShift, &yShift, &alpha, &scale})
    if (!*number) return unexpected(number->error());
  SpectrumGraphSavedState state;
  state.xShift = *xShift;
  state.yShift = *yShift;
  state.lineColor = lineColor;
  state.alpha = *alpha;
  state.dynamicScaleValue = *scale;
  // The colour given by the caller stays unless the archive holds one; a present but unreadable
  // colour fails the whole decoding.
  if (unarchiver.containsValueForKey(Keys::lineColorKey)) {
    Expected<std::shared_ptr<Color>> color = unarchiver.decodeObject<Color>(Keys::lineColorKey, AllowedTypes{Color::typeName});
    if (!color) return unexpected(color.error());
    state.lineColor = **color;
  }
  // The rectangles are decoded before either is stored, and an error in one discards the whole
  // state.
  Expected<Rect> bounds = decodeRect(unarchiver, Keys::displayedDataBoundsKey);
  if (!bounds) return unexpected(bounds.error());
  Expected<std::vector<Rect>> magnifiers = decodeRects(unarchiver, Keys::magnifiersKey);
  if (!magnifiers) return unexpected(magnifiers.error());
  state.displayedDataBounds = *bounds;
  state.magnifiers = std::move(*magnifiers);
  return state;
}

}  // namespace tessivane
