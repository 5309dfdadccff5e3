// FreeNameSuffixes - where the last search for a free numbered name stopped, per name.
#include "platform/io/FreeNameSuffixes.h"

namespace tessivane {
namespace {

// Names remembered before the memory starts afresh (a long session names many folders once each).
constexpr std::size_t maximumRememberedNames = 100'000;

}  // namespace

FreeNameSuffixes& FreeNameSuffixes::shared() {
  static FreeNameSuffixes* suffixes = new FreeNameSuffixes();  // never destroyed: used until exit
  return *suffixes;
}

std::optional<long> FreeNameSuffixes::firstFree(const std::string& name, long limit, const IsFree& isFree) {
  std::lock_guard lock(mutex_);
  if (nextNumbers_.size() >= maximumRememberedNames && !nextNumbers_.contains(name)) nextNumbers_.clear();
  long& next = nextNumbers_[name];
  const bool resume = next > 0 && next < limit && !isFree(0);
  std::optional<long> found = resume ? search(next, limit, isFree) : search(0, limit, isFree);
  if (resume && !found) found = search(1, next, isFree);  // numbers freed behind the hint
  next = found ? *found + 1 : 0;
  return found;
}

std::optional<long> FreeNameSuffixes::search(long from, long to, const IsFree& isFree) const {
  for (long number = from; number < to; ++number)
    if (isFree(number)) return number;
  return std::nullopt;
}

}  // namespace tessivane
