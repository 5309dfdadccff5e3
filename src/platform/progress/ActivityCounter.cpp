// ActivityCounter - counts work in progress that the process must not be ended during.
#include "platform/progress/ActivityCounter.h"

#include <fmt/core.h>

#include "platform/core/Log.h"

namespace tessivane {

// Keeps a total and a tally per reason under one mutex, so that each begin or end changes both as
// a unit. An empty reason moves only the total, which can therefore exceed the number of reasons
// listed.
void ActivityCounter::begin(std::string_view reason) {
  std::lock_guard lock(mutex_);
  ++count_;
  if (!reason.empty()) ++reasons_[std::string(reason)];
}

void ActivityCounter::end(std::string_view reason) {
  std::lock_guard lock(mutex_);
  if (count_ == 0) {
    logWarning("activity", fmt::format("an activity ended that had not begun (\"{}\")", reason));
    return;
  }
  --count_;
  if (reason.empty()) return;
  auto entry = reasons_.find(reason);
  // A reason absent from the tally has still lowered the total. Erasing at zero keeps only
  // positive counts in the map.
  if (entry != reasons_.end() && --entry->second == 0) reasons_.erase(entry);
}

std::int64_t ActivityCounter::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::vector<std::string> ActivityCounter::activeReasons() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> reasons;
  for (const auto& [reason, times] : reasons_) reasons.insert(reasons.end(), static_cast<std::size_t>(times), reason);
  return reasons;
}

}  // namespace tessivane
