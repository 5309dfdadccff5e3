/*
 * Converts each label's width into data units, keeps the labels lying strictly inside the x range,
 * and stretches the y range by their anchors and tops.
 */
#include "tessivane/displays/spectrum/rules/LabelAwareRange.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessivane {

Rect boundsConsideringLabels(const Rect& bounds, std::span<const PlacedLabel> labels, double viewWidth, double viewHeight) {
  // Written as a negation so that a NaN width returns here too.
  if (labels.empty() || !(viewWidth > 0.0)) return bounds;
  std::optional<double> lowestAnchor;
  std::optional<double> highestTop;
  for (const PlacedLabel& label : labels) {
    const double dataWidth = label.width / viewWidth * bounds.width;
    const double left = label.anchor.x - dataWidth / 2.0;
    if (!(left > bounds.x && left + dataWidth < bounds.maxX())) continue;
    lowestAnchor = std::min(lowestAnchor.value_or(label.anchor.y), label.anchor.y);
    // A label as tall as the view would make the divisor below zero or negative.
    if (viewHeight > label.height) {
      // For anchor y 80 and a label 20 high in a view of 100, the top is 80 / 0.8 = 100.
      const double top = label.anchor.y / (1.0 - label.height / viewHeight);
      highestTop = std::max(highestTop.value_or(top), top);
    }
  }
  if (!lowestAnchor) return bounds;
  Rect result = bounds;
  if (*lowestAnchor < result.y) result.y = *lowestAnchor;
  if (highestTop && *highestTop > result.y + result.height) result.height = *highestTop - result.y;
  return result;
}

}  // namespace tessivane
