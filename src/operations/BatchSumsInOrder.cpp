// BatchSumsInOrder - batch sums added in batch order.
#include "operations/BatchSumsInOrder.h"

#include <utility>

namespace tessivane {

// Parks sums that come early in one slot per batch and adds them to the totals as soon as the
// batches before them are in, under one mutex.
BatchSumsInOrder::BatchSumsInOrder(std::size_t length, std::size_t batches)
    : totals_(length, 0.0), waiting_(batches) {}

void BatchSumsInOrder::complete(std::size_t batch, GridIndexSums sums) {
  std::lock_guard lock(mutex_);
  if (batch >= waiting_.size() || batch < added_ || waiting_[batch]) return;
  waiting_[batch] = std::move(sums);
  // With three batches ending as 2, 0, 1, batch 2 waits, 0 is added at once, and the call for 1
  // adds 1 and then 2.
  for (; added_ < waiting_.size() && waiting_[added_]; ++added_) {
    add(*waiting_[added_]);
    waiting_[added_].reset();
  }
}

bool BatchSumsInOrder::isComplete() const {
  std::lock_guard lock(mutex_);
  return added_ == waiting_.size();
}

std::vector<double> BatchSumsInOrder::takeTotals() {
  std::lock_guard lock(mutex_);
  return std::move(totals_);
}

void BatchSumsInOrder::add(const GridIndexSums& sums) {
  for (std::size_t i = 0; i < sums.indexes.size() && i < sums.sums.size(); ++i)
    if (sums.indexes[i] < totals_.size()) totals_[sums.indexes[i]] += sums.sums[i];
}

}  // namespace tessivane
