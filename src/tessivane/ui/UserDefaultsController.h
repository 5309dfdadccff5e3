// UserDefaultsController - the user defaults as observable keys for the controls of panels: a
// key's value is the edit not yet saved, else the user's value, else the registered one (its
// initial value). Edits are written at once when the controller applies them immediately (the
// default), else kept until save() and dropped by revert(). revertToInitialValues puts keys back
// to their registered values. Changes of the defaults made elsewhere are heard by the observers of
// the key. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/ui/Binding.h"

namespace tessivane {

class UserDefaults;

class UserDefaultsController final : public Observable {
public:
  explicit UserDefaultsController(UserDefaults& defaults);
  UserDefaultsController(const UserDefaultsController&) = delete;
  UserDefaultsController& operator=(const UserDefaultsController&) = delete;

  bool appliesImmediately() const { return appliesImmediately_; }
  void setAppliesImmediately(bool applies) { appliesImmediately_ = applies; }

  std::optional<Value> value(std::string_view key) const;
  // The registered value of key.
  std::optional<Value> initialValue(std::string_view key) const;
  // Sets key; written at once when applied immediately (a failed write keeps the old value and is
  // answered), else kept as an edit.
  [[nodiscard]] Expected<void> setValue(const std::string& key, Value value);
  bool hasUnsavedChanges() const { return !edits_.empty(); }
  // Writes the edits kept; those that fail stay kept, and the first failure is answered.
  [[nodiscard]] Expected<void> save();
  // Drops the edits kept.
  void revert();
  // Puts keys back to their registered values (the user's values and edits go).
  [[nodiscard]] Expected<void> revertToInitialValues(const std::vector<std::string>& keys);

  // What a Binding needs of key; setting through it logs a failed write.
  Binding::Key bindingKey(const std::string& key);

private:
  void changeValue(const std::string& key, const std::function<void()>& change);

  UserDefaults& defaults_;
  Value::Dictionary edits_;
  bool appliesImmediately_ = true;
  bool changing_ = false;  // our own write: observers hear it once
  Subscription defaultsChanges_;
};

}  // namespace tessivane
