// CorrelationJSONMembers - the members of the correlation records' JSON forms.
#include "operations/correlation/CorrelationJSONMembers.h"

#include <cmath>

#include <fmt/format.h>

namespace tessivane::correlationjson {

// Reads and writes single members of a JSON object and turns a mismatch into an error that names
// the record. A reader passes its value through objectMembers first and hands the resulting
// dictionary to the typed readers, which look the key up with requiredMember and pass its error on
// before they judge the type. Failures while reading are malformedInput errors, while
// finiteNumber, used for writing, answers invalidArgument.
Error memberError(std::string_view record, std::string_view key, std::string_view problem) {
  return Error::malformedInput(fmt::format("{}: the member \"{}\" {}", record, key, problem));
}

Expected<const Value::Dictionary*> objectMembers(const Value& value, std::string_view record) {
  const Value::Dictionary* members = value.dictionaryValue();
  if (members == nullptr) return unexpected(Error::malformedInput(fmt::format("{}: the value is no object", record)));
  return members;
}

// The pointer in the result points into members, so the dictionary must outlive it and stay
// unchanged while it is used.
Expected<const Value*> requiredMember(const Value::Dictionary& members, std::string_view record, std::string_view key) {
  auto found = members.find(key);
  if (found == members.end()) return unexpected(memberError(record, key, "is missing"));
  return &found->second;
}

Expected<double> requiredNumber(const Value::Dictionary& members, std::string_view record, std::string_view key) {
  Expected<const Value*> member = requiredMember(members, record, key);
  if (!member) return unexpected(member.error());
  std::optional<double> number = (*member)->doubleValue();
  // The type is tested besides the conversion, so a JSON true or false is an error here even if
  // doubleValue offers a number for it.
  if (!number || (*member)->type() == Value::Type::boolean) return unexpected(memberError(record, key, "is no number"));
  return *number;
}

Expected<std::int64_t> requiredInteger(const Value::Dictionary& members, std::string_view record,
                                       std::string_view key) {
  Expected<const Value*> member = requiredMember(members, record, key);
  if (!member) return unexpected(member.error());
  std::optional<std::int64_t> number = (*member)->integerValue();
  // As in requiredNumber, a boolean is refused whatever integerValue makes of it.
  if (!number || (*member)->type() == Value::Type::boolean) return unexpected(memberError(record, key, "is no integer"));
  return *number;
}

Expected<const Value::Array*> requiredArray(const Value::Dictionary& members, std::string_view record,
                                            std::string_view key) {
  Expected<const Value*> member = requiredMember(members, record, key);
  if (!member) return unexpected(member.error());
  const Value::Array* array = (*member)->arrayValue();
  if (array == nullptr) return unexpected(memberError(record, key, "is no array"));
  return array;
}

Expected<Value> finiteNumber(double number, std::string_view record, std::string_view key) {
  // NaN and both infinities fail this test, so none of them gets into a Value.
  if (!std::isfinite(number))
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the member \"{}\" is not a finite number and cannot be written", record, key)));
  return Value(number);
}

}  // namespace tessivane::correlationjson
