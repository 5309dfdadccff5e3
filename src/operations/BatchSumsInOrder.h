// BatchSumsInOrder - the sums of the batches of a summed spectrum added into one array of grid
// indexes in batch order, whatever order the batches end in.
//
// Each index adds the batches' sums in batch order, so the totals are the same bits whatever the
// number of threads: a batch that ends before those ahead of it waits, and is added by the call that
// completes the last of them. Batches are freed once added, so memory is bounded by the batches
// waiting, not by all of them.
//
// Threading: complete may be called from any thread; takeTotals once every batch is complete and no
// call runs.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "operations/GridIndexAccumulator.h"

namespace tessivane {

class BatchSumsInOrder {
public:
  BatchSumsInOrder(std::size_t length, std::size_t batches);

  // The sums of batch (< batches); indexes beyond the length are left out. Adds it, and the
  // waiting batches after it, when every batch before it has been added.
  void complete(std::size_t batch, GridIndexSums sums);
  // Whether every batch has been added.
  bool isComplete() const;
  // The totals by grid index, 0 where no batch added anything, handed over (none are left).
  std::vector<double> takeTotals();

private:
  void add(const GridIndexSums& sums);

  mutable std::mutex mutex_;
  std::vector<double> totals_;
  std::vector<std::optional<GridIndexSums>> waiting_;
  std::size_t added_ = 0;  // the batches before it are added
};

}  // namespace tessivane
