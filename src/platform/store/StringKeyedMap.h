// StringKeyedMap - an unordered map from strings that is searched with string_views, no copies made.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessivane {

struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <typename Mapped>
using StringKeyedMap = std::unordered_map<std::string, Mapped, TransparentStringHash, std::equal_to<>>;

}  // namespace tessivane
