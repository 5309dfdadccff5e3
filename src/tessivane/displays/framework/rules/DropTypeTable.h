// DropTypeTable - a pane's drop types with the names a drag offers them under, listed in the order
// the pane registers them; the name of a type, the types in that order, and an order that tries
// one type earlier. Qt-free.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tessivane::DropTypeTable {

template <typename Type>
struct Named {
  Type type;
  std::string_view name;
};

// The name of a type the table lists.
template <typename Type, std::size_t count>
constexpr std::string_view nameOf(const Named<Type> (&table)[count], Type type) {
  return std::find_if(std::begin(table), std::end(table),
                      [type](const Named<Type>& named) { return named.type == type; })
      ->name;
}

// The table's types in its order.
template <typename Type, std::size_t count>
constexpr std::array<Type, count> typesOf(const Named<Type> (&table)[count]) {
  std::array<Type, count> types{};
  std::transform(std::begin(table), std::end(table), types.begin(),
                 [](const Named<Type>& named) { return named.type; });
  return types;
}

// The order with one type taken from its place and put right before another that comes earlier.
template <typename Type, std::size_t count>
constexpr std::array<Type, count> movedBefore(std::array<Type, count> order, Type moved, Type before) {
  const auto to = std::find(order.begin(), order.end(), before);
  const auto from = std::find(to, order.end(), moved);
  std::rotate(to, from, from + 1);
  return order;
}

}  // namespace tessivane::DropTypeTable
