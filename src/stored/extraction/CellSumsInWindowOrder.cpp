// CellSumsInWindowOrder - a summed spectrum's cell sums, added in window order.
#include "stored/extraction/CellSumsInWindowOrder.h"

namespace tessivane {

CellSumsInWindowOrder::CellSumsInWindowOrder(std::size_t cells, std::size_t spectra)
    : blocks_((cells + blockCells - 1) / blockCells), parts_(spectra), ready_(spectra, 0) {}

void CellSumsInWindowOrder::complete(std::span<const std::size_t> positions) {
  std::lock_guard lock(mutex_);
  for (const std::size_t position : positions) ready_[position] = 1;
  for (; added_ < parts_.size() && ready_[added_] != 0; ++added_) {
    for (const Part& part : parts_[added_]) add(part);
    parts_[added_] = std::vector<Part>();  // frees them (assigning {} would keep the memory)
  }
}

void CellSumsInWindowOrder::add(const Part& part) {
  std::unique_ptr<double[]>& block = blocks_[part.cell / blockCells];
  if (!block) block = std::make_unique<double[]>(blockCells);  // zero-filled
  block[part.cell % blockCells] += part.y;
}

}  // namespace tessivane
