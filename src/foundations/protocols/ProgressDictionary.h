// ProgressDictionary - the dictionary in which a service reports the progress of its work to the
// application's progress window: its keys, how the window applies one, and how updates that come
// faster than the window can show them merge into one.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/core/Value.h"
#include "platform/ipc/ProgressCoalescingRules.h"
#include "platform/progress/ProgressUpdate.h"

namespace tessivane {

class ProgressManager;

struct ProgressDictionary {
  static constexpr std::string_view message = "message";                            // string
  static constexpr std::string_view maximumIndicatorValue = "maximumIndicatorValue";  // number; -1 indeterminate
  static constexpr std::string_view setCounter1 = "setCounter1";                      // number
  static constexpr std::string_view setCounter2 = "setCounter2";                      // number
  static constexpr std::string_view incrementCounter1By = "incrementCounter1By";      // number
  static constexpr std::string_view incrementCounter2By = "incrementCounter2By";      // number
  static constexpr std::string_view incrementBy = "incrementBy";                      // number, advances the bar
  static constexpr std::string_view info = "info";      // string, a format of the counters (ProgressInfoFormat)
  static constexpr std::string_view cancel = "cancel";  // boolean: whether the Cancel button works

  // Applies values to the window in the order of the keys above, each key only when present with a
  // value of its kind (others are passed over): numbers by their integer value (truncated), but
  // "incrementBy" as it stands; counters before "info", which is filled with counter 1 when
  // "incrementCounter1By" came alone, with both counters when both increments came, else shown as
  // it stands. "cancel" true gives the window a cancellation handler that runs cancelAction, false
  // takes it away.
  static void apply(const Value::Dictionary& values, ProgressManager& window, const std::function<void()>& cancelAction);

  // The rules by which a later update merges into one not yet shown: increments add up, a new
  // counter value discards the older increments of its counter and a new maximum those of the bar;
  // every other key keeps its newest value.
  static ProgressCoalescingRules coalescingRules();

  // The dictionary that carries one change of a progress manager; none for showing and closing the
  // window, which have methods of their own. An indicator value is sent as the increment from the
  // value the window shows (shownIndicatorValue, which the caller keeps: 0 after a new maximum).
  static std::optional<Value::Dictionary> forUpdate(const ProgressUpdate& update, double shownIndicatorValue);
};

}  // namespace tessivane
