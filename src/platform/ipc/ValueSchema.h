// ValueSchema - the types a value in a message may have: its own type, and the types of every
// value nested in it (the "allowed classes" of an argument or reply). Checked when a message is
// decoded, so that a handler never sees a value of a type it does not expect. A number of the
// platform (which may hold a boolean) is the three types boolean, integer and real.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

  // `where` names the value in the error, e.g. "argument 1". The path of a nested value is put
  // into words only when it fails: a peer's keys may be long and deeply nested.
  [[nodiscard]] Expected<void> check(const Value& value, std::string_view where) const;

  std::string describeTypes() const;

private:
  ValueSchema(std::uint32_t types, std::uint32_t nestedTypes) : types_(types), nestedTypes_(nestedTypes) {}
  // One step from the checked value down to a nested one: a dictionary key, or else an index.
  struct PathStep {
    const std::string* key = nullptr;
    std::size_t index = 0;
  };

  static std::uint32_t maskOf(std::initializer_list<Value::Type> types);
  [[nodiscard]] Expected<void> checkNested(const Value& value, std::string_view where,
                                           std::vector<PathStep>& path) const;
  [[nodiscard]] Expected<void> checkElement(const Value& element, std::string_view where,
                                            std::vector<PathStep>& path) const;
  static std::string describePath(std::string_view where, const std::vector<PathStep>& path);

  std::uint32_t types_;
  std::uint32_t nestedTypes_;
};

}  // namespace tessivane
