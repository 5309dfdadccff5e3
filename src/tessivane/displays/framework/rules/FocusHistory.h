// FocusHistory - what the last focus operations of a collection hid, most recent last: one entry
// per focus, the panes it hid. It keeps the three most recent entries; an empty entry is not kept.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tessivane {

template <typename T>
class FocusHistory {
public:
  static constexpr std::size_t entriesKept = 3;

  void add(std::vector<T> hidden) {
    if (hidden.empty()) return;
    entries_.push_back(std::move(hidden));
    if (entries_.size() > entriesKept) entries_.erase(entries_.begin());
  }
  // The most recent entry, taken out; none when the history is empty.
  std::optional<std::vector<T>> take() {
    if (entries_.empty()) return std::nullopt;
    std::vector<T> last = std::move(entries_.back());
    entries_.pop_back();
    return last;
  }
  void clear() { entries_.clear(); }
  const std::vector<std::vector<T>>& entries() const { return entries_; }

private:
  std::vector<std::vector<T>> entries_;
};

}  // namespace tessivane
