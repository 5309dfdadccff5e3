/*
 * Turns rectangles into archive values and back, for panes that store their geometry. Writing
 * gives an array in the order x, y, width, height, and reading takes the four numbers in that same
 * order. The two decoding functions fetch the value under a key and pass it, or each of its items,
 * to the one function that checks a rectangle. Errors travel back as results, and a list is given
 * back whole or not at all.
 */
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"

#include <cmath>

#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {

ArchiveValue archiveValueOfRect(const Rect& rect) {
  return ArchiveValue(ArchiveValue::Array{rect.x, rect.y, rect.width, rect.height});
}

Expected<Rect> rectOfArchiveValue(const ArchiveValue& value) {
  const ArchiveValue::Array* array = value.arrayValue();
  std::vector<double> numbers;
  // The size is checked before the items are filtered: without it, five items with one that is no
  // number would leave four and pass as a rectangle.
  if (array != nullptr && array->size() == 4)
    for (const ArchiveValue& item : *array)
      if (std::optional<double> number = item.doubleValue(); number && std::isfinite(*number)) numbers.push_back(*number);
  // One check catches every failure, since a missing array, a wrong size, an item that is no
  // number and a NaN or infinity all leave fewer than four. For example 1, 2, NaN, 4 leaves three.
  // The sign of width and height is not checked.
  if (numbers.size() != 4) return unexpected(Error::malformedInput("a rectangle is not four finite numbers"));
  return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

Expected<Rect> decodeRect(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  return rectOfArchiveValue(*value);
}

// An empty array gives an empty list, not an error. The first bad item ends the loop with its
// error, and the rectangles read before it are dropped.
Expected<std::vector<Rect>> decodeRects(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* array = value->arrayValue();
  if (array == nullptr) return unexpected(Error::malformedInput(std::string(key) + " is not a list of rectangles"));
  std::vector<Rect> rects;
  for (const ArchiveValue& item : *array) {
    Expected<Rect> rect = rectOfArchiveValue(item);
    if (!rect) return unexpected(rect.error());
    rects.push_back(*rect);
  }
  return rects;
}

}  // namespace tessivane
