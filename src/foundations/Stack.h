// Stack - a last-in first-out container of values: items holds them bottom first, top last.
// A copy is independent of the stack it was copied from.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace tessivane {

template <typename T>
struct Stack {
  std::vector<T> items;

  void push(T item) { items.push_back(std::move(item)); }

  // Removes and answers the top item; nullopt, and no change, when the stack is empty.
  std::optional<T> pop() {
    if (items.empty()) return std::nullopt;
    std::optional<T> top(std::move(items.back()));
    items.pop_back();
    return top;
  }
};

}  // namespace tessivane
