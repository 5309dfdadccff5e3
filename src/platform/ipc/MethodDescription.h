// MethodDescription - one method of an interface: its name, the schema of each argument and,
// for a method with a reply block, the schema of each reply value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/ValueSchema.h"

namespace tessivane {

struct MethodDescription {
  std::string name;
  std::vector<ValueSchema> arguments;
  // None for a one-way method; an empty list for a reply block without values.
  std::optional<std::vector<ValueSchema>> reply;

  bool isOneWay() const { return !reply.has_value(); }

  static MethodDescription call(std::string name, std::vector<ValueSchema> arguments, std::vector<ValueSchema> reply) {
    return MethodDescription{std::move(name), std::move(arguments), std::move(reply)};
  }
  static MethodDescription oneWay(std::string name, std::vector<ValueSchema> arguments = {}) {
    return MethodDescription{std::move(name), std::move(arguments), std::nullopt};
  }
};

}  // namespace tessivane
