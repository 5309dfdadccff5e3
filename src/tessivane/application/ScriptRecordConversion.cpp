/*
 * Guesses the entity of each script record by counting how many of its keys are attributes, then
 * builds a dictionary of the class name and the values worth keeping. The model is only read, and
 * no stored object is created.
 */
#include "tessivane/application/ScriptRecordConversion.h"

#include <cstddef>

#include "platform/core/ValueCodec.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectModel.h"

namespace tessivane {

namespace {

std::size_t knownKeys(const EntityDescription& entity, const Value::Dictionary& record) {
  std::size_t known = 0;
  for (const auto& [key, value] : record)
    if (entity.attribute(key) != nullptr) ++known;
  return known;
}

const EntityDescription* classKnowingMost(const Value::Dictionary& record, const ManagedObjectModel& model) {
  const EntityDescription* best = nullptr;
  std::size_t bestCount = 0;
  for (const EntityDescription* entity : model.entities()) {
    const std::size_t count = knownKeys(*entity, record);
    // The comparison is strict and starts from zero: with counts 2, 3, 3 the second entity stays
    // best, and with all counts zero the result is nullptr.
    if (count > bestCount) {
      best = entity;
      bestCount = count;
    }
  }
  return best;
}

// A value as the record gives it: numbers, truth values and texts that are not empty as they are,
// anything else as its text.
std::optional<Value> recordValue(const Value& value) {
  switch (value.type()) {
    case Value::Type::null: return std::nullopt;
    case Value::Type::string:
      if (value.stringValue()->empty()) return std::nullopt;
      return value;
    case Value::Type::boolean:
    case Value::Type::integer:
    case Value::Type::real: return value;
    default: return Value(encodeJsonText(value));
  }
}

// An empty dictionary stands for an item that is no record or matches no entity, so this
// conversion has no failure to report.
Value::Dictionary converted(const Value& item, const ManagedObjectModel& model) {
  Value::Dictionary dictionary;
  const Value::Dictionary* record = item.dictionaryValue();
  if (record == nullptr) return dictionary;
  const EntityDescription* entity = classKnowingMost(*record, model);
  if (entity == nullptr) return dictionary;
  // An entity without a class name still has its values converted, only without "className".
  if (!entity->managedObjectClassName().empty()) dictionary.emplace("className", entity->managedObjectClassName());
  for (const auto& [key, value] : *record) {
    if (entity->attribute(key) == nullptr) continue;
    if (std::optional<Value> kept = recordValue(value)) dictionary.emplace(key, std::move(*kept));
  }
  return dictionary;
}

}  // namespace

Value::Array scriptingRecords(const Value& records, const ManagedObjectModel& model) {
  Value::Array result;
  if (const Value::Array* items = records.arrayValue()) {
    // Each item gives exactly one dictionary, empty or not, so positions in the result match
    // positions in the script's list.
    for (const Value& item : *items) result.emplace_back(converted(item, model));
  } else {
    // A value that is not a list is treated as a list of one.
    result.emplace_back(converted(records, model));
  }
  return result;
}

}  // namespace tessivane
