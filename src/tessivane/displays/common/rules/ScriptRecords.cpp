/*
 * Reads script arguments leniently: a missing key or a value of another type yields no number or
 * an empty list instead of an error.
 */
#include "tessivane/displays/common/rules/ScriptRecords.h"

#include <cmath>

namespace tessivane {

std::optional<double> finiteNumberField(const Value::Dictionary& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end()) return std::nullopt;
  const std::optional<double> number = found->second.doubleValue();
  return number && std::isfinite(*number) ? number : std::nullopt;
}

// The result holds pointers rather than copies, so the arguments must outlive it. Entries of a
// list that are not dictionaries are skipped, and the rest keep their order.
std::vector<const Value::Dictionary*> scriptRecordsOf(const Value::Dictionary& arguments, const char* key) {
  std::vector<const Value::Dictionary*> records;
  const auto found = arguments.find(key);
  if (found == arguments.end()) return records;
  if (const Value::Dictionary* one = found->second.dictionaryValue()) records.push_back(one);
  if (const Value::Array* many = found->second.arrayValue())
    for (const Value& entry : *many)
      if (const Value::Dictionary* record = entry.dictionaryValue()) records.push_back(record);
  return records;
}

}  // namespace tessivane
