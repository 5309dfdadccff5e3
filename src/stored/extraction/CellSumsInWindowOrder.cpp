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
      stripeStarts_(spectra),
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

// A spectrum's points come in m/z order, so its cells seldom need sorting. The sort is stable: one
// cell's intensities keep their order. The stripes' starts are found here, by the thread that
// collected the parts while they are at hand, not by every stripe's adder again.
void CellSumsInWindowOrder::prepareParts(std::size_t position) {
  std::vector<Part>& parts = parts_[position];
  const auto byCell = [](const Part& a, const Part& b) { return a.cell < b.cell; };
  if (!std::is_sorted(parts.begin(), parts.end(), byCell)) std::stable_sort(parts.begin(), parts.end(), byCell);
  std::vector<std::uint32_t>& starts = stripeStarts_[position];
  starts.assign(stripeCount_ + 1, static_cast<std::uint32_t>(parts.size()));
  constexpr std::size_t stripeCells = blocksPerStripe * blockCells;
  std::size_t stripe = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    for (; stripe * stripeCells <= parts[i].cell; ++stripe) starts[stripe] = static_cast<std::uint32_t>(i);
}

void CellSumsInWindowOrder::complete(std::span<const std::size_t> positions) {
  for (const std::size_t position : positions) prepareParts(position);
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
    stripeStarts_[freed_] = std::vector<std::uint32_t>();
  }
}

// Each cell's intensities are added in window order, those of one spectrum in collection order.
// Positions that become ready meanwhile are added too, so that none waits for a later call.
void CellSumsInWindowOrder::addReady(std::size_t stripe) {
  Stripe& adding = stripes_[stripe];
  for (std::size_t end; (end = readyEnd_.load(std::memory_order_acquire)) > adding.added;) {
    for (std::size_t position = adding.added; position < end; ++position) {
      const Part* const parts = parts_[position].data();
      const std::vector<std::uint32_t>& starts = stripeStarts_[position];
      const Part* part = parts + starts[stripe];
      const Part* const stripeEnd = parts + starts[stripe + 1];
      // Block by block: the parts of one block come together, in cell order.
      while (part != stripeEnd) {
        const std::size_t blockIndex = part->cell / blockCells;
        std::unique_ptr<double[]>& block = blocks_[blockIndex];
        if (!block) block = std::make_unique<double[]>(blockCells);  // zero-filled
        double* const sums = block.get();
        const std::size_t blockStart = blockIndex * blockCells;
        const std::size_t blockEnd = blockStart + blockCells;
        for (; part != stripeEnd && part->cell < blockEnd; ++part) sums[part->cell - blockStart] += part->y;
      }
    }
    adding.added = end;
  }
}

}  // namespace tessivane
