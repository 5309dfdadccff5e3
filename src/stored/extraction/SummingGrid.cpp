// SummingGrid - the cells of a summed spectrum's m/z grid.
#include "stored/extraction/SummingGrid.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisIndexSequence.h"
#include "stored/extraction/SummingLimits.h"

namespace tessivane {

// Indexes remembered beyond the grid at either end: points a little outside it still come cheap.
constexpr std::uint64_t rememberedMargin = 64;

static_assert(maximumSummingCells < static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()),
              "the cells of grid indexes fit 32 bits");

SummingGrid::SummingGrid() = default;
SummingGrid::SummingGrid(SummingGrid&&) noexcept = default;
SummingGrid& SummingGrid::operator=(SummingGrid&&) noexcept = default;
SummingGrid::~SummingGrid() = default;

Expected<SummingGrid> SummingGrid::make(std::shared_ptr<const SpectrumModel> model, double xmin, double xmax,
                                        double delta) {
  SummingGrid grid;
  grid.xmin_ = xmin;
  grid.delta_ = delta;
  double cells = 0.0;
  if (model && !model->xAxisModelCoefficients().empty()) {
    grid.model_ = std::move(model);
    grid.base_ = static_cast<std::int64_t>(grid.model_->indexForX(xmin));
    cells = static_cast<double>(grid.model_->indexForX(xmax)) - static_cast<double>(grid.base_);
  } else {
    cells = std::ceil(xmax / delta) - std::floor(xmin / delta);
  }
  if (cells < 0) return grid;  // no cells
  // Also refuses a grid that cannot be told (a spacing of 0 or a bound that is not finite).
  if (!(cells < static_cast<double>(maximumSummingCells)))
    return unexpected(Error::limitExceeded(
        fmt::format("A summed spectrum from m/z {} to {} would span {} grid cells, more than the {} allowed", xmin,
                    xmax, cells, maximumSummingCells)));
  grid.lastCell_ = static_cast<std::int64_t>(cells);
  return grid;
}

void SummingGrid::rememberCellsOfGridIndexes() {
  // Only where the indexes around the grid stay far from the end of the index range.
  constexpr auto largestRememberedIndex = std::uint64_t{1} << 62;
  const auto base = static_cast<std::uint64_t>(base_);
  if (!model_ || rememberedIndexes_ != 0 || lastCell_ < 0 || base >= largestRememberedIndex) return;
  const std::uint64_t first = base > rememberedMargin ? base - rememberedMargin : 0;
  const std::uint64_t last = base + static_cast<std::uint64_t>(lastCell_) + rememberedMargin;
  const std::shared_ptr<const GridXTable> xTable =
      GridXTable::tableCovering(model_->xForIndexFunction(), model_->axisCoefficients(), first, last);
  if (xTable == nullptr) return;  // a span too long to tabulate: every point is looked up by its m/z
  // The x of each index is the one decoding gives its points; their indexes ascend, so the sequence
  // answers the model's index of each x without a power for most.
  XAxisIndexSequence indexes(*model_);
  std::vector<std::int32_t> cells(last - first + 1);
  bool followIndexes = true;
  for (std::uint64_t index = first; index <= last; ++index) {
    const double cell = static_cast<double>(indexes.indexForX(xTable->x(index))) - static_cast<double>(base_);
    cells[index - first] =
        cell >= 0 && cell <= static_cast<double>(lastCell_) ? static_cast<std::int32_t>(cell) : noCell;
    const auto own = static_cast<std::int64_t>(index) - base_;
    followIndexes = followIndexes && cells[index - first] == (own >= 0 && own <= lastCell_ ? own : noCell);
  }
  firstIndex_ = first;
  xTable_ = xTable;
  rememberedIndexes_ = cells.size();
  cellsFollowIndexes_ = followIndexes;
  if (!followIndexes) cellsOfIndexes_ = std::move(cells);
}

std::optional<std::size_t> SummingGrid::cellOfX(double x) const {
  const double cell = model_ ? static_cast<double>(model_->indexForX(x)) - static_cast<double>(base_)
                             : std::round((x - xmin_) / delta_);
  if (!(cell >= 0 && cell <= static_cast<double>(lastCell_))) return std::nullopt;
  return static_cast<std::size_t>(cell);
}

double SummingGrid::xOfCell(std::size_t cell) const {
  if (!model_) return xmin_ + static_cast<double>(cell) * delta_;
  const std::int64_t index = base_ + static_cast<std::int64_t>(cell);
  if (xTable_ != nullptr && xTable_->covers(static_cast<std::uint64_t>(index)))
    return xTable_->x(static_cast<std::uint64_t>(index));  // the axis' own x, without its power
  return model_->xForIndex(index);
}

}  // namespace tessivane
