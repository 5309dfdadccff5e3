// UserDefaultsController - the user defaults as observable keys.
#include "tessivane/ui/UserDefaultsController.h"

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/LogCategory.h"

namespace tessivane {

UserDefaultsController::UserDefaultsController(UserDefaults& defaults) : defaults_(defaults) {
  defaultsChanges_ = defaults_.observe({}, [this](std::string_view key) {
    // While an edit hides the key, value() answers the same before and after, so there is nothing
    // to announce.
    if (changing_ || edits_.contains(key)) return;  // our own write, or hidden by an edit
    const std::string name(key);
    willChangeValueForKey(name);
    didChangeValueForKey(name);
  });
}

std::optional<Value> UserDefaultsController::value(std::string_view key) const {
  if (auto edit = edits_.find(key); edit != edits_.end()) return edit->second;
  return defaults_.objectForKey(key);
}

std::optional<Value> UserDefaultsController::initialValue(std::string_view key) const {
  const Value::Dictionary registered = defaults_.registeredDefaults();
  if (auto found = registered.find(key); found != registered.end()) return found->second;
  return std::nullopt;
}

// The flag covers only the change itself, not the two announcements, so a write that an observer
// makes in answer to them is still heard.
void UserDefaultsController::changeValue(const std::string& key, const std::function<void()>& change) {
  willChangeValueForKey(key);
  changing_ = true;
  change();
  changing_ = false;
  didChangeValueForKey(key);
}

Expected<void> UserDefaultsController::setValue(const std::string& key, Value value) {
  Expected<void> result;
  changeValue(key, [&] {
    if (appliesImmediately_) {
      result = defaults_.setObject(key, std::move(value));
      // An edit left from before setAppliesImmediately(true) would go on hiding the stored value
      // in value().
      edits_.erase(key);
    } else {
      edits_[key] = std::move(value);
    }
  });
  return result;
}

// Observers are not told, since value() answered the edits already. A failure does not stop the
// loop: if the second of three edits fails, the first and third are written and only the second
// stays.
Expected<void> UserDefaultsController::save() {
  Expected<void> first;
  for (auto edit = edits_.begin(); edit != edits_.end();) {
    changing_ = true;
    Expected<void> written = defaults_.setObject(edit->first, edit->second);
    changing_ = false;
    if (written) {
      edit = edits_.erase(edit);
      continue;
    }
    if (first) first = unexpected(written.error());
    ++edit;
  }
  return first;
}

void UserDefaultsController::revert() {
  // Taken out first, so that observers read values without the edits, and an edit they set
  // meanwhile does not disturb the loop.
  Value::Dictionary dropped = std::move(edits_);
  edits_.clear();
  for (const auto& [key, value] : dropped) {
    willChangeValueForKey(key);
    didChangeValueForKey(key);
  }
}

Expected<void> UserDefaultsController::revertToInitialValues(const std::vector<std::string>& keys) {
  Expected<void> first;
  for (const std::string& key : keys) {
    changeValue(key, [&] {
      // The edit goes even when the removal below fails; the remaining keys are still handled.
      edits_.erase(key);
      if (Expected<void> removed = defaults_.removeObjectForKey(key); !removed && first) first = unexpected(removed.error());
    });
  }
  return first;
}

// The closures keep a copy of key but only a pointer to the controller, which must outlive their
// use.
Binding::Key UserDefaultsController::bindingKey(const std::string& key) {
  return Binding::Key{
      .object = this,
      .name = key,
      .get = [this, key] { return value(key); },
      .set =
          [this, key](const Value& newValue) {
            if (Expected<void> written = setValue(key, newValue); !written)
              logError(uiLogCategory, "The setting \"" + key + "\" could not be kept: " + written.error().description());
          },
  };
}

}  // namespace tessivane
