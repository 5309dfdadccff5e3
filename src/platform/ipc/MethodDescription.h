// MethodDescription - one method of an interface: its name, the schema of each argument and,
// for a method with a reply block, the schema of each reply value.
#pragma once

#include <cstddef>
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
  // The most memory a frame of the method may decode to, its arguments' and its reply's: a frame
  // beyond it is refused before it is decoded. None: the connection's bound.
  std::optional<std::size_t> maxDecodedArgumentBytes;
  std::optional<std::size_t> maxDecodedReplyBytes;

  bool isOneWay() const { return !reply.has_value(); }

  static MethodDescription call(std::string name, std::vector<ValueSchema> arguments, std::vector<ValueSchema> reply) {
    return MethodDescription{std::move(name), std::move(arguments), std::move(reply), std::nullopt, std::nullopt};
  }
  static MethodDescription oneWay(std::string name, std::vector<ValueSchema> arguments = {}) {
    return MethodDescription{std::move(name), std::move(arguments), std::nullopt, std::nullopt, std::nullopt};
  }
  // This method with its frames bounded: its arguments' to arguments bytes, its reply's to reply.
  MethodDescription bounded(std::size_t arguments, std::optional<std::size_t> reply = std::nullopt) && {
    maxDecodedArgumentBytes = arguments;
    maxDecodedReplyBytes = reply;
    return std::move(*this);
  }
};

}  // namespace tessivane
