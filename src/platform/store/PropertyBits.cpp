// PropertyBits - one bit per property of a stored object.
#include "platform/store/PropertyBits.h"

#include <algorithm>

namespace tessivane {

// Finds and creates the 64-bit words behind the bits. Reading goes through heldWord, which
// allocates nothing, while word makes room for a bit about to be written.
bool PropertyBits::any() const {
  auto nonZero = [](std::uint64_t word) { return word != 0; };
  return std::any_of(inline_.begin(), inline_.end(), nonZero) ||
         (overflow_ && std::any_of(overflow_->begin(), overflow_->end(), nonZero));
}

std::uint64_t& PropertyBits::word(std::size_t bit) {
  const std::size_t index = bit / wordBits;
  if (index < inlineWords) return inline_[index];
  if (!overflow_) overflow_ = std::make_unique<std::vector<std::uint64_t>>();
  // Bit 200 is in word 3, so overflow index 1: the vector grows to two words, the new ones zero.
  // Growing invalidates references returned earlier.
  if (overflow_->size() <= index - inlineWords) overflow_->resize(index - inlineWords + 1, 0);
  return (*overflow_)[index - inlineWords];
}

const std::uint64_t* PropertyBits::heldWord(std::size_t bit) const {
  const std::size_t index = bit / wordBits;
  if (index < inlineWords) return &inline_[index];
  return overflow_ && index - inlineWords < overflow_->size() ? &(*overflow_)[index - inlineWords] : nullptr;
}

}  // namespace tessivane
