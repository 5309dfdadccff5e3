// SetterRules - the setters an entity class runs when one of its modeled properties is set by key.
#include "platform/store/SetterRules.h"

#include <algorithm>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {

// Keeps a class's setters as a flat list of key and rule, searched from the front. A derived table
// copies its base's rules, so adding to one leaves the other unchanged.
SetterRules::SetterRules(const SetterRules* inherited) {
  if (inherited != nullptr) rules_ = inherited->rules_;
}

SetterRules& SetterRules::add(std::string_view key, Rule rule) {
  auto found = std::ranges::find(rules_, key, &std::pair<std::string, Rule>::first);
  // Replacing in place keeps each key unique, so find has at most one match.
  if (found != rules_.end()) found->second = std::move(rule);
  else rules_.emplace_back(std::string(key), std::move(rule));
  return *this;
}

const SetterRules::Rule* SetterRules::find(std::string_view key) const {
  auto found = std::ranges::find(rules_, key, &std::pair<std::string, Rule>::first);
  // Points into the vector, so a later add may invalidate it.
  return found != rules_.end() ? &found->second : nullptr;
}

Error SetterRules::wrongClass(const ManagedObject& object, std::string_view key) {
  return Error::invalidArgument(fmt::format("\"{}\": an object of entity {} is not of the class its setter takes", key,
                                            object.entity().name()));
}

}  // namespace tessivane
