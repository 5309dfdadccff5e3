// SummingGrid - the cells of a run's m/z grid between two m/z values, into which a summed spectrum
// of a window adds its points: the grid of the run's spectrum model when it has an axis, else
// steps of a given spacing from the lower m/z.
//
// A stored point lies at the model's x of its grid index, the same x for every spectrum decoded on
// that model. Summing many spectra, the grid can work out the cell of every grid index on and
// around it once (the axis' x of each index from its shared table, the index of that x stepped
// along in ascending order), so that a point's cell is one look-up by its stored grid index, with
// no power of its m/z. Where every remembered index turns out to be its own cell (counted from the
// grid's first index), as on a well-behaved axis, the look-up is a subtraction: the table of a wide
// grid is larger than the processor's caches, and points spread over it miss them.
//
// Threading: once made, every query may be called from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class GridXTable;
class SpectrumModel;

class SummingGrid {
public:
  // The cells from xmin to xmax (xmin <= xmax) on model's axis when it has one, else steps of
  // delta from xmin. No cells when xmax lies below xmin on the grid; an error beyond
  // maximumSummingCells (SummingLimits.h) or when the cells cannot be told (a spacing of 0, a
  // bound that is not finite).
  [[nodiscard]] static Expected<SummingGrid> make(std::shared_ptr<const SpectrumModel> model, double xmin, double xmax,
                                                  double delta);

  SummingGrid(SummingGrid&&) noexcept;
  SummingGrid& operator=(SummingGrid&&) noexcept;
  ~SummingGrid();

  std::size_t size() const { return static_cast<std::size_t>(lastCell_ + 1); }

  // The cell of x; nullopt outside the grid.
  std::optional<std::size_t> cellOfX(double x) const;
  // From now on cellOfStoredPoint looks up the cells of the grid indexes on and around the grid (on
  // the model's axis only, where the axis' table of x covers them). Call it before the queries: it
  // is not thread-safe.
  void rememberCellsOfGridIndexes();
  // The cell of a stored point decoded at x on grid index gridIndex of the model's axis: cellOfX(x).
  std::optional<std::size_t> cellOfStoredPoint(double x, std::uint64_t gridIndex) const {
    if (!remembers(gridIndex)) return cellOfX(x);
    return cellOfRememberedIndex(gridIndex);
  }
  // Whether the grid remembers the cell of gridIndex: its point's x is then never needed.
  bool remembers(std::uint64_t gridIndex) const {
    return gridIndex >= firstIndex_ && gridIndex - firstIndex_ < rememberedIndexes_;
  }
  // cellOfStoredPoint of a point on a remembered grid index. Requires: remembers(gridIndex).
  std::optional<std::size_t> cellOfRememberedIndex(std::uint64_t gridIndex) const {
    if (cellsFollowIndexes_) {
      const auto cell = static_cast<std::int64_t>(gridIndex) - base_;
      if (cell < 0 || cell > lastCell_) return std::nullopt;
      return static_cast<std::size_t>(cell);
    }
    const std::int32_t cell = cellsOfIndexes_[gridIndex - firstIndex_];
    if (cell == noCell) return std::nullopt;
    return static_cast<std::size_t>(cell);
  }

  // The x of a cell: on the model's axis the x its index has there (from the axis' shared table
  // once the grid remembers its cells).
  double xOfCell(std::size_t cell) const;

private:
  SummingGrid();

  std::shared_ptr<const SpectrumModel> model_;  // null: steps of delta_ from xmin_
  double xmin_ = 0.0;
  double delta_ = 0.0;
  std::int64_t base_ = 0;
  std::int64_t lastCell_ = -1;
  // Once remembering: the cell of each grid index from firstIndex_ on, noCell for none.
  static constexpr std::int32_t noCell = -1;
  std::uint64_t firstIndex_ = 0;
  std::uint64_t rememberedIndexes_ = 0;  // from firstIndex_ on
  bool cellsFollowIndexes_ = false;      // each remembered index is cell index - base_; no table
  std::vector<std::int32_t> cellsOfIndexes_;
  std::shared_ptr<const GridXTable> xTable_;  // once remembering: the x of the remembered indexes
};

}  // namespace tessivane
