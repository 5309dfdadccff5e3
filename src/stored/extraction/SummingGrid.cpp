// SummingGrid - the cells of a summed spectrum's m/z grid.
#include "stored/extraction/SummingGrid.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/extraction/SummingLimits.h"

namespace tessivane {

// The cells of the grid indexes first, first + 1, ... of the model's axis, each worked out when a
// point on it is first met and kept, in blocks of blockSize indexes made on first use.
class SummingGrid::IndexCells {
public:
  static constexpr std::uint64_t blockSize = 1024;
  // Indexes kept beyond the grid at either end: points a little outside it still come cheap.
  static constexpr std::uint64_t margin = 64;

  IndexCells(std::uint64_t first, std::uint64_t count) : first_(first), blocks_(count / blockSize + 1) {
    for (std::atomic<Block*>& block : blocks_) block.store(nullptr, std::memory_order_relaxed);
  }
  ~IndexCells() {
    for (std::atomic<Block*>& block : blocks_) delete block.load(std::memory_order_acquire);
  }
  IndexCells(const IndexCells&) = delete;
  IndexCells& operator=(const IndexCells&) = delete;

  bool covers(std::uint64_t index) const { return index >= first_ && (index - first_) / blockSize < blocks_.size(); }

  // Requires: covers(index). cellOfIndex() gives the cell of the index the long way; threads that
  // meet an index at once may each work it out, to the same cell.
  template <typename CellOfIndex>
  std::optional<std::size_t> cellOf(std::uint64_t index, const CellOfIndex& cellOfIndex) const {
    const std::uint64_t offset = index - first_;
    std::atomic<std::int32_t>& slot = block(offset / blockSize)[offset % blockSize];
    std::int32_t cell = slot.load(std::memory_order_relaxed);
    if (cell == unknown) {
      const std::optional<std::size_t> found = cellOfIndex();
      cell = found ? static_cast<std::int32_t>(*found) : noCell;
      slot.store(cell, std::memory_order_relaxed);
    }
    if (cell == noCell) return std::nullopt;
    return static_cast<std::size_t>(cell);
  }

private:
  // Cells are fewer than maximumSummingCells, so these two stand apart from them.
  static constexpr std::int32_t unknown = std::numeric_limits<std::int32_t>::min();
  static constexpr std::int32_t noCell = -1;
  using Block = std::array<std::atomic<std::int32_t>, blockSize>;

  // The block, made here unless another thread made it first.
  Block& block(std::uint64_t number) const {
    std::atomic<Block*>& slot = blocks_[number];
    if (Block* made = slot.load(std::memory_order_acquire)) return *made;
    auto block = std::make_unique<Block>();
    for (std::atomic<std::int32_t>& cell : *block) cell.store(unknown, std::memory_order_relaxed);
    Block* made = nullptr;
    if (slot.compare_exchange_strong(made, block.get(), std::memory_order_acq_rel, std::memory_order_acquire))
      return *block.release();
    return *made;
  }

  std::uint64_t first_;
  mutable std::vector<std::atomic<Block*>> blocks_;
};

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
  if (!model_ || indexCells_ || lastCell_ < 0 || base >= largestRememberedIndex) return;
  const std::uint64_t first = base > IndexCells::margin ? base - IndexCells::margin : 0;
  const std::uint64_t count = base - first + static_cast<std::uint64_t>(lastCell_) + 1 + IndexCells::margin;
  indexCells_ = std::make_unique<IndexCells>(first, count);
}

std::optional<std::size_t> SummingGrid::cellOfX(double x) const {
  const double cell = model_ ? static_cast<double>(model_->indexForX(x)) - static_cast<double>(base_)
                             : std::round((x - xmin_) / delta_);
  if (!(cell >= 0 && cell <= static_cast<double>(lastCell_))) return std::nullopt;
  return static_cast<std::size_t>(cell);
}

std::optional<std::size_t> SummingGrid::cellOfStoredPoint(double x, std::uint64_t gridIndex) const {
  if (!indexCells_ || !indexCells_->covers(gridIndex)) return cellOfX(x);
  return indexCells_->cellOf(gridIndex, [&] { return cellOfX(x); });
}

double SummingGrid::xOfCell(std::size_t cell) const {
  return model_ ? model_->xForIndex(base_ + static_cast<std::int64_t>(cell))
                : xmin_ + static_cast<double>(cell) * delta_;
}

}  // namespace tessivane
