// CorrelationJSONMembers - reading and writing the members of the correlation records' JSON forms:
// every member required and of its type, every number finite.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane::correlationjson {

// The errors name the record and the member: "correlation time point: the member "timePoint" is
// missing".
Error memberError(std::string_view record, std::string_view key, std::string_view problem);

[[nodiscard]] Expected<const Value::Dictionary*> objectMembers(const Value& value, std::string_view record);
[[nodiscard]] Expected<const Value*> requiredMember(const Value::Dictionary& members, std::string_view record,
                                                    std::string_view key);
[[nodiscard]] Expected<double> requiredNumber(const Value::Dictionary& members, std::string_view record,
                                              std::string_view key);
[[nodiscard]] Expected<std::int64_t> requiredInteger(const Value::Dictionary& members, std::string_view record,
                                                     std::string_view key);
[[nodiscard]] Expected<const Value::Array*> requiredArray(const Value::Dictionary& members, std::string_view record,
                                                          std::string_view key);

// The number as a JSON value; an error for a number that is not finite, which JSON cannot hold.
[[nodiscard]] Expected<Value> finiteNumber(double number, std::string_view record, std::string_view key);

}  // namespace tessivane::correlationjson
