// TouchBarCustomizations - the user's arrangements of the touch strip's bars, kept in the user
// defaults under each bar's customisation identifier as an array of item identifiers in the order
// shown.
//
// An arrangement names only items the bar allows: read back, entries that are not texts, name an
// item the bar does not allow or repeat one are dropped (one log line says which); a value that is
// not an array counts as no arrangement (one log line). A bar shows its default items, the allowed
// ones among them replaced, at the place of the first, by the arrangement; a bar without allowed
// items in its defaults shows the arrangement first. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane {

class UserDefaults;

class TouchBarCustomizations {
public:
  struct ReadArrangement {
    std::optional<std::vector<std::string>> items;  // none: the bar shows its defaults
    std::vector<std::string> dropped;               // entries left out, as texts
    bool wrongType = false;                         // the stored value is not an array
  };

  explicit TouchBarCustomizations(UserDefaults& defaults) : defaults_(defaults) {}

  // The stored value read for bar, without logging.
  static ReadArrangement arrangementFromValue(const std::optional<Value>& stored, const TouchBar& bar);
  // The items bar shows with arrangement (none: its defaults).
  static std::vector<std::string> shownItems(const TouchBar& bar, const std::optional<std::vector<std::string>>& arrangement);

  // The user's arrangement of bar, or none; a dropped entry or a wrong type is logged.
  std::optional<std::vector<std::string>> arrangement(const TouchBar& bar) const;
  std::vector<std::string> shownItems(const TouchBar& bar) const { return shownItems(bar, arrangement(bar)); }
  // Keeps items (allowed by bar, once each) as the user's arrangement of bar.
  [[nodiscard]] Expected<void> setArrangement(const TouchBar& bar, const std::vector<std::string>& items);
  // Forgets the user's arrangement: the bar shows its defaults again.
  [[nodiscard]] Expected<void> reset(std::string_view barIdentifier);

private:
  UserDefaults& defaults_;
};

}  // namespace tessivane
