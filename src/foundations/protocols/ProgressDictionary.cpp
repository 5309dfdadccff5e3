// ProgressDictionary - the progress dictionary of the services and how the window applies it.
#include "foundations/protocols/ProgressDictionary.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "foundations/protocols/ProgressInfoFormat.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {
namespace {

using Keys = ProgressDictionary;

// The integer value of a number: a real is truncated towards zero; a real that no integer holds
// (too large, not a number) and a value of another kind give none.
std::optional<std::int64_t> integerOf(const Value* value) {
  // Null stands for a key that is absent, so apply can pass the result of its lookup straight in.
  if (value == nullptr) return std::nullopt;
  if (value->type() == Value::Type::integer) return value->integerValue();
  if (value->type() != Value::Type::real) return std::nullopt;
  double number = *value->doubleValue();
  // The limit lies just below 2^63 (about 9.22e18), so each real that passes the check fits the
  // integer type. Converting one outside its range would be undefined behaviour.
  constexpr double limit = 9.0e18;
  // A NaN compares false with the limit, so the finite check has to catch it.
  if (!std::isfinite(number) || std::fabs(number) > limit) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(number));
}

// Keeps the fraction, unlike integerOf, so that a bar can advance by 0.5. Booleans are turned away
// before the conversion to a double is asked for.
std::optional<double> realOf(const Value* value) {
  if (value == nullptr || value->type() == Value::Type::boolean) return std::nullopt;
  std::optional<double> number = value->doubleValue();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// Takes a boolean as it is and otherwise falls back on integerOf: 1 gives true and 0 gives false,
// but 0.5 is truncated to 0 first and so gives false too.
std::optional<bool> flagOf(const Value* value) {
  if (value == nullptr) return std::nullopt;
  if (std::optional<bool> flag = value->boolValue()) return flag;
  if (std::optional<std::int64_t> number = integerOf(value)) return *number != 0;
  return std::nullopt;
}

// Reads the counters from the window and not from the dictionary, so the caller must have applied
// the counter keys first. The increment keys only decide, by being present, which counters fill
// the format.
std::string infoText(const std::string& format, const Value::Dictionary& values, const ProgressManager& window) {
  ProgressState state = window.state();
  return ProgressInfoFormat::forIncrements(format, values.contains(Keys::incrementCounter1By),
                                           values.contains(Keys::incrementCounter2By), state.counter1, state.counter2);
}

Value::Dictionary single(std::string_view key, Value value) {
  Value::Dictionary dictionary;
  dictionary.emplace(std::string(key), std::move(value));
  return dictionary;
}

// Clamps where integerOf refuses, because a counter update must still send a number: 1e19 becomes
// 9.0e18, 2.9 becomes 2, and NaN or an infinity becomes 0.
std::int64_t wholeCount(double number) {
  if (!std::isfinite(number)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::fmax(std::fmin(number, 9.0e18), -9.0e18)));
}

}  // namespace

void ProgressDictionary::apply(const Value::Dictionary& values, ProgressManager& window,
                               const std::function<void()>& cancelAction) {
  // The pointer leads into values, so it holds only as long as that dictionary does.
  auto entry = [&](std::string_view key) -> const Value* {
    auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
  };
  if (const Value* text = entry(message); text != nullptr && text->stringValue() != nullptr)
    window.setMessageText(*text->stringValue());
  // The maximum goes in before the increment of the bar, in keeping with the coalescing rules,
  // where an increment that stands beside a new maximum came after it.
  if (std::optional<std::int64_t> maximum = integerOf(entry(maximumIndicatorValue)))
    window.setMaximumIndicatorValue(static_cast<double>(*maximum));
  // Setting comes before incrementing: a merged dictionary with setCounter1 10 and
  // incrementCounter1By 2 must end at 12, not at 10.
  if (std::optional<std::int64_t> counter = integerOf(entry(setCounter1))) window.setCounter1(*counter);
  if (std::optional<std::int64_t> counter = integerOf(entry(setCounter2))) window.setCounter2(*counter);
  if (std::optional<std::int64_t> amount = integerOf(entry(incrementCounter1By))) window.incrementCounter1By(*amount);
  if (std::optional<std::int64_t> amount = integerOf(entry(incrementCounter2By))) window.incrementCounter2By(*amount);
  if (std::optional<double> amount = realOf(entry(incrementBy))) window.incrementProgressbarBy(*amount);
  // Has to follow the counter steps, since infoText reads the totals they leave in the window.
  if (const Value* format = entry(info); format != nullptr && format->stringValue() != nullptr)
    window.setInfoText(infoText(*format->stringValue(), values, window));
  // Without the key the present handler stays; an empty function is what takes it away.
  if (std::optional<bool> cancellable = flagOf(entry(cancel)))
    window.setCancellationHandler(*cancellable ? cancelAction : std::function<void()>());
}

// The first list names the keys whose values add up, the second pairs a key with those it
// discards. Pending increments of 2 and 3 become 5; a setCounter1 of 10 then drops the 5, and a
// later increment of 1 stays beside it, so apply reaches 11. A new key that increments something
// belongs in the first list, or merging would lose its older amounts.
ProgressCoalescingRules ProgressDictionary::coalescingRules() {
  return ProgressCoalescingRules{
      {std::string(incrementCounter1By), std::string(incrementCounter2By), std::string(incrementBy)},
      {
          {std::string(setCounter1), {std::string(incrementCounter1By)}},
          {std::string(setCounter2), {std::string(incrementCounter2By)}},
          {std::string(maximumIndicatorValue), {std::string(incrementBy)}},
      }};
}

std::optional<Value::Dictionary> ProgressDictionary::forUpdate(const ProgressUpdate& update, double shownIndicatorValue) {
  using Kind = ProgressUpdate::Kind;
  switch (update.kind) {
    case Kind::messageText: return single(message, update.text);
    case Kind::infoText: return single(info, update.text);
    case Kind::maximumIndicatorValue: return single(maximumIndicatorValue, update.number);
    // There is no key for an absolute position, so the difference travels: with 40 shown, a value
    // of 55 sends 15 and a value of 30 sends -10. Differences also survive merging, as they add up
    // to the same end position.
    case Kind::indicatorValue: return single(incrementBy, update.number - shownIndicatorValue);
    case Kind::incrementIndicator: return single(incrementBy, update.number);
    case Kind::counter1: return single(setCounter1, wholeCount(update.number));
    case Kind::counter2: return single(setCounter2, wholeCount(update.number));
    case Kind::incrementCounter1: return single(incrementCounter1By, wholeCount(update.number));
    case Kind::incrementCounter2: return single(incrementCounter2By, wholeCount(update.number));
    case Kind::show:
    case Kind::close: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tessivane
