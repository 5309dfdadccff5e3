// ConnectionMessage - one message on a service connection and its wire form.
#include "platform/ipc/ConnectionMessage.h"

#include <utility>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/ErrorValue.h"

namespace tessivane {
namespace {

constexpr std::string_view callKind = "call";
constexpr std::string_view oneWayKind = "oneway";
constexpr std::string_view replyKind = "reply";

std::optional<ConnectionMessage::Kind> kindNamed(const Value* name) {
  if (name == nullptr || name->stringValue() == nullptr) return std::nullopt;
  const std::string& text = *name->stringValue();
  if (text == callKind) return ConnectionMessage::Kind::call;
  if (text == oneWayKind) return ConnectionMessage::Kind::oneWay;
  if (text == replyKind) return ConnectionMessage::Kind::reply;
  return std::nullopt;
}

std::string_view nameOf(ConnectionMessage::Kind kind) {
  switch (kind) {
    case ConnectionMessage::Kind::call: return callKind;
    case ConnectionMessage::Kind::oneWay: return oneWayKind;
    case ConnectionMessage::Kind::reply: return replyKind;
  }
  return callKind;
}

std::optional<std::uint64_t> identifierIn(const Value& map) {
  const Value* identifier = map.find("id");
  if (identifier == nullptr || identifier->type() != Value::Type::integer) return std::nullopt;
  std::int64_t number = *identifier->integerValue();
  if (number <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(number);
}

Expected<Value::Array> valuesIn(const Value& map) {
  const Value* values = map.find("values");
  if (values == nullptr || values->arrayValue() == nullptr) {
    return unexpected(Error::malformedInput("The message has no array of values"));
  }
  return *values->arrayValue();
}

Expected<ConnectionMessage> replyFrom(const Value& map, std::uint64_t identifier) {
  if (const Value* error = map.find("error")) {
    Expected<Error> decoded = errorFromValue(*error);
    if (!decoded) return unexpected(decoded.error().withContext("The error of a reply"));
    return ConnectionMessage::reply(identifier, unexpected(std::move(*decoded)));
  }
  Expected<Value::Array> values = valuesIn(map);
  if (!values) return unexpected(values.error());
  return ConnectionMessage::reply(identifier, std::move(*values));
}

Expected<ConnectionMessage> requestFrom(const Value& map, ConnectionMessage::Kind kind,
                                        std::optional<std::uint64_t> identifier) {
  const Value* method = map.find("method");
  if (method == nullptr || method->stringValue() == nullptr || method->stringValue()->empty()) {
    return unexpected(Error::malformedInput("The message names no method"));
  }
  Expected<Value::Array> values = valuesIn(map);
  if (!values) return unexpected(values.error().withContext(*method->stringValue()));
  if (kind == ConnectionMessage::Kind::oneWay) return ConnectionMessage::oneWay(*method->stringValue(), std::move(*values));
  return ConnectionMessage::call(*identifier, *method->stringValue(), std::move(*values));
}

Expected<ConnectionMessage> messageFrom(const Value& map, std::optional<std::uint64_t> identifier) {
  if (map.dictionaryValue() == nullptr) return unexpected(Error::malformedInput("The message is not a map"));
  std::optional<ConnectionMessage::Kind> kind = kindNamed(map.find("kind"));
  if (!kind) return unexpected(Error::malformedInput("The message has no known kind"));
  if (*kind != ConnectionMessage::Kind::oneWay && !identifier) {
    return unexpected(Error::malformedInput("The message has no positive integer id"));
  }
  if (*kind == ConnectionMessage::Kind::reply) return replyFrom(map, *identifier);
  return requestFrom(map, *kind, identifier);
}

}  // namespace

ConnectionMessage ConnectionMessage::call(std::uint64_t identifier, std::string method, Value::Array arguments) {
  return ConnectionMessage{Kind::call, identifier, std::move(method), std::move(arguments), std::nullopt};
}

ConnectionMessage ConnectionMessage::oneWay(std::string method, Value::Array arguments) {
  return ConnectionMessage{Kind::oneWay, 0, std::move(method), std::move(arguments), std::nullopt};
}

ConnectionMessage ConnectionMessage::reply(std::uint64_t identifier, Expected<Value::Array> reply) {
  if (!reply) return ConnectionMessage{Kind::reply, identifier, {}, {}, std::move(reply.error())};
  return ConnectionMessage{Kind::reply, identifier, {}, std::move(*reply), std::nullopt};
}

Data ConnectionMessage::encode() const {
  Value::Dictionary map{{"kind", nameOf(kind)}};
  if (kind != Kind::oneWay) map.emplace("id", static_cast<std::int64_t>(identifier));
  if (kind != Kind::reply) map.emplace("method", method);
  if (error) {
    map.emplace("error", errorToValue(*error));
  } else {
    map.emplace("values", values);
  }
  return encodeCbor(Value(std::move(map)));
}

DecodedMessage decodeConnectionMessage(std::span<const std::uint8_t> payload, const DecodeLimits& limits) {
  Expected<Value> map = decodeCbor(payload, limits);
  if (!map) return DecodedMessage{unexpected(map.error().withContext("Undecodable message")), std::nullopt};
  std::optional<std::uint64_t> identifier = identifierIn(*map);
  Expected<ConnectionMessage> message = messageFrom(*map, identifier);
  bool namesCall = kindNamed(map->find("kind")) == ConnectionMessage::Kind::call;
  return DecodedMessage{std::move(message), namesCall ? identifier : std::nullopt};
}

}  // namespace tessivane
