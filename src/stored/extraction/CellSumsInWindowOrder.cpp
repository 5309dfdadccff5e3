// CellSumsInWindowOrder - a summed spectrum's cell sums, added in window order.
#include "stored/extraction/CellSumsInWindowOrder.h"

#include <algorithm>
#include <limits>

#include "stored/extraction/SummingLimits.h"

namespace tessivane {

static_assert(maximumSummingCells <= std::numeric_limits<std::uint32_t>::max(), "a cell fits 32 bits");

CellSumsInWindowOrder::CellSumsInWindowOrder(std::size_t cells, std::size_t spectra)
    : blocks_((cells + blockCells - 1) / blockCells),
      parts_(spectra),
      stripeCount_((blocks_.size() + blocksPerStripe - 1) / blocksPerStripe),
      ready_(spectra, 0) {
  stripes_ = std::make_unique<Stripe[]>(stripeCount_);
}

void CellSumsInWindowOrder::reserve(std::size_t position, std::size_t count) {
  std::vector<Part>& parts = parts_[position];
  if (parts.capacity() >= count) return;
  {
    std::lock_guard lock(spareMutex_);
    if (!spare_.empty() && parts.empty()) {
      parts = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  parts.reserve(count);
}

void CellSumsInWindowOrder::complete(std::span<const std::size_t> positions) {
  // A stripe finds its cells of a spectrum by bisection; a spectrum's points come in m/z order, so
  // its cells seldom need sorting. The sort is stable: one cell's intensities keep their order.
  const auto byCell = [](const Part& a, const Part& b) { return a.cell < b.cell; };
  for (const std::size_t position : positions)
    if (!std::is_sorted(parts_[position].begin(), parts_[position].end(), byCell))
      std::stable_sort(parts_[position].begin(), parts_[position].end(), byCell);
  {
    std::lock_guard lock(mutex_);
    for (const std::size_t position : positions) ready_[position] = 1;
    std::size_t end = readyEnd_.load(std::memory_order_relaxed);
    while (end < ready_.size() && ready_[end] != 0) ++end;
    readyEnd_.store(end, std::memory_order_release);
  }
  addReadyWhereFree();
}

void CellSumsInWindowOrder::addReadyWhereFree() {
  for (std::size_t stripe = 0; stripe < stripeCount_; ++stripe) {
    std::unique_lock lock(stripes_[stripe].adding, std::try_to_lock);
    if (lock.owns_lock()) addReady(stripe);
  }
}

void CellSumsInWindowOrder::addCompleted() {
  std::size_t addedEverywhere = readyEnd_.load(std::memory_order_acquire);
  for (std::size_t stripe = 0; stripe < stripeCount_; ++stripe) {
    std::lock_guard lock(stripes_[stripe].adding);
    addReady(stripe);
    addedEverywhere = std::min(addedEverywhere, stripes_[stripe].added);
  }
  std::lock_guard lock(spareMutex_);
  for (; freed_ < addedEverywhere; ++freed_) {
    std::vector<Part>& parts = parts_[freed_];
    parts.clear();
    if (parts.capacity() > 0) spare_.push_back(std::move(parts));
    parts = std::vector<Part>();
  }
}

// Each cell's intensities are added in window order, those of one spectrum in collection order.
// Positions that become ready meanwhile are added too, so that none waits for a later call.
void CellSumsInWindowOrder::addReady(std::size_t stripe) {
  Stripe& adding = stripes_[stripe];
  const std::size_t firstBlock = stripe * blocksPerStripe;
  const std::size_t firstCell = firstBlock * blockCells;
  const std::size_t endCell = std::min(firstBlock + blocksPerStripe, blocks_.size()) * blockCells;
  for (std::size_t end; (end = readyEnd_.load(std::memory_order_acquire)) > adding.added;) {
    for (std::size_t position = adding.added; position < end; ++position) {
      const std::vector<Part>& parts = parts_[position];
      auto part = std::partition_point(parts.begin(), parts.end(), [&](const Part& p) { return p.cell < firstCell; });
      for (; part != parts.end() && part->cell < endCell; ++part) {
        std::unique_ptr<double[]>& block = blocks_[part->cell / blockCells];
        if (!block) block = std::make_unique<double[]>(blockCells);  // zero-filled
        block[part->cell % blockCells] += part->y;
      }
    }
    adding.added = end;
  }
}

}  // namespace tessivane
