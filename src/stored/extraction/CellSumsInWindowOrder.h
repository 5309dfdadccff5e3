// CellSumsInWindowOrder - the sums of a summed spectrum's grid cells, added in window order while
// the window's spectra are read in parallel.
//
// A spectrum's intensities (by cell) are collected apart and added to the sums once every
// spectrum before it in the window is complete, so that each cell adds its intensities in the
// order of a walk through the window: the sums are the same whatever the number of threads and
// however the reads interleave. The adding is shared out by stripes of cells: the thread that
// completes spectra adds, stripe by stripe, what has become ready in every stripe no other thread
// is adding at that moment; within a stripe the spectra are added one after the other. The sums
// are kept in blocks of cells made when a cell of theirs first receives intensity, so a wide grid
// costs memory only where the spectra have points.
//
// Threading: collect for one position from one thread at a time; complete from any thread;
// addCompleted and forEachPositiveSum from one thread, while no other call runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tessivane {

class CellSumsInWindowOrder {
public:
  CellSumsInWindowOrder(std::size_t cells, std::size_t spectra);

  // Room for count intensities of the spectrum at position, in the room of parts added earlier
  // when there is some: a long window reuses what its first spectra used.
  void reserve(std::size_t position, std::size_t count);
  // Requires: cell < cells.
  void collect(std::size_t position, std::size_t cell, double y) {
    parts_[position].push_back({y, static_cast<std::uint32_t>(cell)});
  }
  // The parts of the positions are complete; adds what that makes ready where no other thread adds.
  void complete(std::span<const std::size_t> positions);
  // Adds every part that is ready and not added yet, and frees the parts added in every stripe.
  void addCompleted();

  // Calls visit(cell, sum) for every cell whose sum is greater than 0, in cell order.
  // Requires: every position complete, then addCompleted.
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
  static constexpr std::size_t blocksPerStripe = 8;
  struct Part {
    double y;
    std::uint32_t cell;
  };
  // The cells of blocksPerStripe blocks, added by one thread at a time.
  struct Stripe {
    std::mutex adding;
    std::size_t added = 0;  // the positions before it are added in this stripe
  };

  // Requires: stripe.adding held.
  void addReady(std::size_t stripe);
  // Sorts the parts of a position by cell and notes where each stripe's start.
  void prepareParts(std::size_t position);
  void addReadyWhereFree();

  std::vector<std::unique_ptr<double[]>> blocks_;
  std::vector<std::vector<Part>> parts_;  // each in cell order, equal cells in collection order
  // Of each complete position: where its parts of each stripe start, and where the last one's end.
  std::vector<std::vector<std::uint32_t>> stripeStarts_;
  std::unique_ptr<Stripe[]> stripes_;
  std::size_t stripeCount_;
  std::vector<char> ready_;
  std::atomic<std::size_t> readyEnd_{0};  // every position before it is complete
  std::size_t freed_ = 0;                 // the parts before it are freed
  std::mutex mutex_;                      // over ready_ and readyEnd_'s advance
  std::mutex spareMutex_;
  std::vector<std::vector<Part>> spare_;  // the emptied parts of added spectra, their room kept
};

}  // namespace tessivane
