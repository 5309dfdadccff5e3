// CellSumsInWindowOrder - the sums of a summed spectrum's grid cells, added in window order while
// the window's spectra are read in parallel.
//
// A spectrum's intensities (by cell) are collected apart and added to the sums once every
// spectrum before it in the window is added, so that each cell adds its intensities in the order
// of a walk through the window; memory holds only the parts read ahead of a spectrum not read yet.
// The sums are kept in blocks of cells made when a cell of theirs first receives intensity, so a
// wide grid costs memory only where the spectra have points.
//
// Threading: collect for one position from one thread at a time; complete from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tessivane {

class CellSumsInWindowOrder {
public:
  CellSumsInWindowOrder(std::size_t cells, std::size_t spectra);

  // Room for count intensities of the spectrum at position.
  void reserve(std::size_t position, std::size_t count) { parts_[position].reserve(count); }
  // Requires: cell < cells.
  void collect(std::size_t position, std::size_t cell, double y) { parts_[position].push_back({cell, y}); }
  // The parts of the positions are complete.
  void complete(std::span<const std::size_t> positions);

  // Calls visit(cell, sum) for every cell whose sum is greater than 0, in cell order.
  // Requires: every position complete.
  template <typename Visit>
  void forEachPositiveSum(Visit visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
      if (!blocks_[block]) continue;
      for (std::size_t i = 0; i < blockCells; ++i)
        if (blocks_[block][i] > 0) visit(block * blockCells + i, blocks_[block][i]);
    }
  }

private:
  static constexpr std::size_t blockCells = 512;
  struct Part {
    std::size_t cell;
    double y;
  };

  void add(const Part& part);

  std::vector<std::unique_ptr<double[]>> blocks_;
  std::vector<std::vector<Part>> parts_;
  std::vector<char> ready_;
  std::size_t added_ = 0;
  std::mutex mutex_;
};

}  // namespace tessivane
