// ProgressUpdater - typed progress dictionaries applied to a progress manager.
#include "foundations/protocols/ProgressUpdater.h"

#include "foundations/protocols/ProgressDictionary.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {

// Turns typed optional values into a progress dictionary and applies it to a manager through
// ProgressDictionary::apply. Fields that are not set leave no key behind, so apply passes over
// them. The order of insertion here doesn't matter, because apply looks the keys up in its own
// order.
Value::Dictionary ProgressUpdaterValues::dictionary() const {
  Value::Dictionary values;
  const auto put = [&](std::string_view key, Value value) { values.emplace(std::string(key), std::move(value)); };
  if (message) put(ProgressDictionary::message, *message);
  if (maximumIndicatorValue) put(ProgressDictionary::maximumIndicatorValue, *maximumIndicatorValue);
  if (incrementBy) put(ProgressDictionary::incrementBy, *incrementBy);
  if (incrementCounter1By) put(ProgressDictionary::incrementCounter1By, *incrementCounter1By);
  if (incrementCounter2By) put(ProgressDictionary::incrementCounter2By, *incrementCounter2By);
  if (info) put(ProgressDictionary::info, *info);
  return values;
}

ProgressUpdater progressUpdaterFor(std::shared_ptr<ProgressManager> manager) {
  if (manager == nullptr) return [](const ProgressUpdaterValues&) {};
  // The function shares ownership, so the manager lives as long as any copy of the updater.
  return [manager = std::move(manager)](const ProgressUpdaterValues& values) {
    // The empty cancel action is never used: dictionary() writes no "cancel" key, so a handler the
    // manager already has stays in place.
    ProgressDictionary::apply(values.dictionary(), *manager, {});
  };
}

}  // namespace tessivane
