// XMLAttributes - a view of the attributes of one start tag, in document order.
#include "platform/xml/XMLAttributes.h"

namespace tessivane {

XMLAttributes::Iterator XMLAttributes::end() const { return Iterator(pairs_ + 2 * size()); }

std::size_t XMLAttributes::size() const {
  std::size_t count = 0;
  if (pairs_ != nullptr) {
    while (pairs_[2 * count] != nullptr) ++count;
  }
  return count;
}

std::optional<std::string_view> XMLAttributes::find(std::string_view name) const {
  if (pairs_ == nullptr) return std::nullopt;
  for (const char* const* pair = pairs_; pair[0] != nullptr; pair += 2) {
    if (name == pair[0]) return std::string_view(pair[1]);
  }
  return std::nullopt;
}

}  // namespace tessivane
