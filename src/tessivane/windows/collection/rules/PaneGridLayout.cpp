/*
 * Divides a view among rows and each row among its panes, in whole points. layOut takes the common
 * size from nominalExtent and lets extentOfPart cut the last parts down, so that the parts never
 * add up to more than the view.
 */
#include "tessivane/windows/collection/rules/PaneGridLayout.h"

#include <algorithm>
#include <cmath>

namespace tessivane::PaneGridLayout {
namespace {

// A view extent as a whole number of points; nothing for a negative or non-finite one.
std::int64_t wholePoints(double extent) {
  if (!(extent > 0.0) || !std::isfinite(extent)) return 0;
  // The cap keeps the cast within the integer's range; the fraction is dropped, so 599.7 gives
  // 599.
  return static_cast<std::int64_t>(std::min(extent, 1e15));
}

}  // namespace

std::int64_t nominalExtent(std::int64_t total, std::size_t count) {
  if (count == 0) return total;
  return static_cast<std::int64_t>(std::ceil(static_cast<float>(total) / static_cast<float>(count)));
}

std::int64_t extentOfPart(std::int64_t total, std::int64_t nominal, std::size_t index) {
  const auto position = static_cast<std::int64_t>(index);
  // With 1000 in 3 parts nominal is 334: parts 0 and 1 fit (668), part 2 would end at 1002 and
  // gets 1000 - 668 = 332. With 5 in 4 parts nominal is 2, and part 3 would get -1, hence the
  // floor of 0.
  if ((position + 1) * nominal <= total) return nominal;
  return std::max<std::int64_t>(0, total - position * nominal);
}

Frames layOut(Size bounds, std::optional<double> sliderBandHeight, const std::vector<std::vector<bool>>& attachedRows,
              const std::vector<bool>& attachedHidden) {
  Frames frames;
  frames.hidden.resize(attachedHidden.size());
  // Shaped before the early return, so the answer has a slot for each pane even when nothing is
  // laid out.
  for (const auto& row : attachedRows) frames.rows.emplace_back(row.size());
  if (!sliderBandHeight) return frames;

  const std::int64_t width = wholePoints(bounds.width);
  const std::int64_t available = wholePoints(bounds.height - *sliderBandHeight);
  const std::int64_t rowHeight = nominalExtent(available, attachedRows.size());
  std::optional<double> nextTop;  // below the row laid out before; none when it laid out nothing
  for (std::size_t rowIndex = 0; rowIndex < attachedRows.size(); ++rowIndex) {
    const std::vector<bool>& attached = attachedRows[rowIndex];
    const auto height = static_cast<double>(extentOfPart(available, rowHeight, rowIndex));
    // Divides by all panes of the row, attached or not; only the column counter below leaves the
    // detached ones out.
    const std::int64_t columnWidth = nominalExtent(width, attached.size());
    const double top = nextTop.value_or(0.0);
    double left = 0.0;
    std::size_t column = 0;
    for (std::size_t paneIndex = 0; paneIndex < attached.size(); ++paneIndex) {
      if (!attached[paneIndex]) continue;
      const auto paneWidth = static_cast<double>(extentOfPart(width, columnWidth, column));
      frames.rows[rowIndex][paneIndex] = Rect{left, top, paneWidth, height};
      left += paneWidth;
      ++column;
    }
    nextTop = column > 0 ? std::optional<double>(top + height) : std::nullopt;
  }
  for (std::size_t index = 0; index < attachedHidden.size(); ++index)
    if (attachedHidden[index]) frames.hidden[index] = Rect{0.0, 0.0, bounds.width, bounds.height};
  return frames;
}

}  // namespace tessivane::PaneGridLayout
