// ProgressCoalescingRules - how two progress updates merge into one when they come faster than
// they can be delivered. A key of the newer update replaces the older value, except that
// additive keys (increments) are summed, and a key that resets counters (setting a counter, a
// new maximum) discards the older increments it resets.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/core/Value.h"

namespace tessivane {

struct ProgressCoalescingRules {
  std::set<std::string, std::less<>> additiveKeys;
  // key -> the additive keys whose older values it discards.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> resettingKeys;

  // Merges `newer` into `pending`, so that applying the result equals applying both in order.
  void merge(Value::Dictionary& pending, const Value::Dictionary& newer) const;
};

}  // namespace tessivane
