// ProgressCoalescingRules - how two progress updates merge into one.
#include "platform/ipc/ProgressCoalescingRules.h"

namespace tessivane {
namespace {

// Folds a newer progress update into one still waiting. merge() goes over the newer update twice,
// first dropping what its keys reset, then adding or replacing values. sum() keeps two integers an
// integer, otherwise adds doubles, and takes the newer value when either side has no double value.
Value sum(const Value& older, const Value& newer) {
  if (older.type() == Value::Type::integer && newer.type() == Value::Type::integer) {
    return *older.integerValue() + *newer.integerValue();
  }
  std::optional<double> left = older.doubleValue();
  std::optional<double> right = newer.doubleValue();
  if (!left || !right) return newer;
  return *left + *right;
}

}  // namespace

void ProgressCoalescingRules::merge(Value::Dictionary& pending, const Value::Dictionary& newer) const {
  for (const auto& [key, value] : newer) {
    auto resets = resettingKeys.find(key);
    if (resets == resettingKeys.end()) continue;
    for (const std::string& reset : resets->second) pending.erase(reset);
  }
  // The resets must be finished first. If total resets done, pending done 5 merged with total 100
  // and done 2 gives done 2; a single pass that met done first would make 7 and then erase it.
  for (const auto& [key, value] : newer) {
    auto older = pending.find(key);
    if (older != pending.end() && additiveKeys.contains(key)) {
      older->second = sum(older->second, value);
    } else {
      pending.insert_or_assign(key, value);
    }
  }
}

}  // namespace tessivane
