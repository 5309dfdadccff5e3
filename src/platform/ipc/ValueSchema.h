// ValueSchema - the types a value in a message may have: its own type, and the types of every
// value nested in it (the "allowed classes" of an argument or reply). Checked when a message is
// decoded, so that a handler never sees a value of a type it does not expect. A number of the
// platform (which may hold a boolean) is the three types boolean, integer and real.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ValueSchema {
public:
  // Every type, at every depth.
  static ValueSchema any();
  // The value and everything nested in it must be of one of `allowed`.
  static ValueSchema of(std::initializer_list<Value::Type> allowed);
  // The value must be of one of `types`; everything nested in it of one of `nestedTypes`.
  static ValueSchema of(std::initializer_list<Value::Type> types, std::initializer_list<Value::Type> nestedTypes);

  // `where` names the value in the error, e.g. "argument 1".
  [[nodiscard]] Expected<void> check(const Value& value, const std::string& where) const;

  std::string describeTypes() const;

private:
  ValueSchema(std::uint32_t types, std::uint32_t nestedTypes) : types_(types), nestedTypes_(nestedTypes) {}
  static std::uint32_t maskOf(std::initializer_list<Value::Type> types);
  [[nodiscard]] Expected<void> checkNested(const Value& value, const std::string& where) const;

  std::uint32_t types_;
  std::uint32_t nestedTypes_;
};

}  // namespace tessivane
