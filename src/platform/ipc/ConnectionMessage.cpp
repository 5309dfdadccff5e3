// ConnectionMessage - one message on a service connection and its wire form.
#include "platform/ipc/ConnectionMessage.h"

#include <utility>

#include "platform/core/CborBounds.h"
#include "platform/core/CborLayout.h"
#include "platform/core/PeerText.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/ErrorValue.h"

namespace tessivane {
namespace {

// Turns calls, one-way messages and replies into CBOR maps and back. encode() writes the map;
// decodeConnectionMessage() works in stages: it estimates the decoded size, decodes the CBOR,
// reads id and kind, then lets messageFrom() hand the map to replyFrom() or requestFrom(). These
// take the map by mutable reference because takeValues() moves the values out of it.
// peekConnectionMessageHeader() is a separate path that picks kind, method and id straight from
// the encoded bytes. Both directions share the kind names below.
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
  // Reached only for a value outside the enumeration, since the switch covers each kind.
  return callKind;
}

std::optional<std::uint64_t> identifierIn(const Value& map) {
  const Value* identifier = map.find("id");
  if (identifier == nullptr || identifier->type() != Value::Type::integer) return std::nullopt;
  std::int64_t number = *identifier->integerValue();
  // Ids start at 1: zero and negative numbers count as no id, so messageFrom() refuses a call or
  // reply that carries one. A one-way message holds 0 in this field.
  if (number <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(number);
}

// Moves the values out of the decoded map: a message may hold as much as the frame cap allows.
Expected<Value::Array> takeValues(Value& map) {
  Value::Dictionary& entries = *map.dictionaryValue();
  auto values = entries.find("values");
  if (values == entries.end() || values->second.arrayValue() == nullptr) {
    return unexpected(Error::malformedInput("The message has no array of values"));
  }
  return std::move(*values->second.arrayValue());
}

Expected<ConnectionMessage> replyFrom(Value& map, std::uint64_t identifier) {
  // An "error" entry decides the outcome: when it is present, "values" is not looked at.
  if (const Value* error = map.find("error")) {
    Expected<Error> decoded = errorFromValue(*error);
    if (!decoded) return unexpected(decoded.error().withContext("The error of a reply"));
    // The outer Expected succeeds here although the reply holds an error: the message itself was
    // well formed. An outer failure means that the message could not be read.
    return ConnectionMessage::reply(identifier, unexpected(std::move(*decoded)));
  }
  Expected<Value::Array> values = takeValues(map);
  if (!values) return unexpected(values.error());
  return ConnectionMessage::reply(identifier, std::move(*values));
}

Expected<ConnectionMessage> requestFrom(Value& map, ConnectionMessage::Kind kind,
                                        std::optional<std::uint64_t> identifier) {
  const Value* method = map.find("method");
  if (method == nullptr || method->stringValue() == nullptr || method->stringValue()->empty()) {
    return unexpected(Error::malformedInput("The message names no method"));
  }
  std::string methodName = *method->stringValue();
  Expected<Value::Array> values = takeValues(map);
  // The method name comes from the peer, so it goes through quotedPeerText() before it enters the
  // error text.
  if (!values) return unexpected(values.error().withContext(quotedPeerText(methodName)));
  if (kind == ConnectionMessage::Kind::oneWay)
    return ConnectionMessage::oneWay(std::move(methodName), std::move(*values));
  // messageFrom() has already refused a call without an id, so the optional holds a value here.
  return ConnectionMessage::call(*identifier, std::move(methodName), std::move(*values));
}

Expected<ConnectionMessage> messageFrom(Value& map, std::optional<std::uint64_t> identifier) {
  if (map.dictionaryValue() == nullptr) return unexpected(Error::malformedInput("The message is not a map"));
  std::optional<ConnectionMessage::Kind> kind = kindNamed(map.find("kind"));
  if (!kind) return unexpected(Error::malformedInput("The message has no known kind"));
  // Only a one-way message may lack an id, as no reply has to be matched to it.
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
  // The id travels as a signed integer and identifierIn() accepts only positive ones, so ids must
  // stay between 1 and 2^63 - 1 to survive the round trip.
  if (kind != Kind::oneWay) map.emplace("id", static_cast<std::int64_t>(identifier));
  if (kind != Kind::reply) map.emplace("method", method);
  // The map gets either "error" or "values", never both, which matches the choice replyFrom()
  // makes when reading.
  if (error) {
    map.emplace("error", errorToValue(*error));
  } else {
    map.emplace("values", values);
  }
  return encodeCbor(Value(std::move(map)));
}

DecodedMessage decodeConnectionMessage(std::span<const std::uint8_t> payload, const DecodeLimits& limits) {
  // For failures before there is a map to read: no id is known, so the refusal cannot be tied to a
  // call, and the size is reported as 0.
  auto undecodable = [](const Error& error) {
    return DecodedMessage{unexpected(error.withContext("Undecodable message")), std::nullopt, 0};
  };
  // The estimate has to come before decodeCbor(), which builds the values in memory.
  Expected<std::size_t> decodedBytes = estimateDecodedCborBytes(payload, limits);
  if (!decodedBytes) return undecodable(decodedBytes.error());
  Expected<Value> map = decodeCbor(payload, limits);
  if (!map) return undecodable(map.error());
  std::optional<std::uint64_t> identifier = identifierIn(*map);
  bool namesCall = kindNamed(map->find("kind")) == ConnectionMessage::Kind::call;
  Expected<ConnectionMessage> message = messageFrom(*map, identifier);
  // The id is handed back only for a call, even if messageFrom() refused it. A malformed reply or
  // one-way message yields none, even when it carries an id. The size estimate is kept in both
  // cases.
  return DecodedMessage{std::move(message), namesCall ? identifier : std::nullopt, *decodedBytes};
}

namespace {

// The value of a CBOR unsigned integer item; none for any other item.
std::optional<std::uint64_t> cborUnsigned(CborBytes item) {
  // The top three bits of the first byte give the CBOR major type, and 0 is an unsigned integer. A
  // negative integer such as 0x20 (-1) has major type 1 and yields none.
  if (item.empty() || (item[0] >> 5) != 0) return std::nullopt;
  const std::uint8_t info = item[0] & 0x1F;
  if (info < 24) return info;
  // Below 24 the low five bits are the value itself; 24 to 27 announce 1, 2, 4 or 8 bytes that
  // follow, most significant first. For 0x19 0x01 0x2C, info is 25, the width is 2 and the value
  // is 1 * 256 + 44 = 300. The remaining codes, 28 to 31, get width 0 and are refused.
  const std::size_t width = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : info == 27 ? 8 : 0;
  if (width == 0 || item.size() < 1 + width) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t index = 1; index <= width; ++index) value = value << 8 | item[index];
  return value;
}

}  // namespace

ConnectionMessageHeader peekConnectionMessageHeader(std::span<const std::uint8_t> payload) {
  ConnectionMessageHeader header;
  const auto entries = cborMapEntries(payload);
  if (!entries) return header;
  // Entries with other keys, or with values of an unexpected form, are skipped rather than failing
  // the whole header. If a key occurs twice, the last usable value wins.
  for (const auto& [key, value] : *entries) {
    const std::optional<std::string_view> name = cborText(key);
    if (!name) continue;
    if (*name == "kind") {
      if (std::optional<std::string_view> kind = cborText(value)) {
        if (*kind == callKind) header.kind = ConnectionMessage::Kind::call;
        else if (*kind == oneWayKind) header.kind = ConnectionMessage::Kind::oneWay;
        else if (*kind == replyKind) header.kind = ConnectionMessage::Kind::reply;
      }
    } else if (*name == "method") {
      if (std::optional<std::string_view> method = cborText(value)) header.method = std::string(*method);
    } else if (*name == "id") {
      if (std::optional<std::uint64_t> identifier = cborUnsigned(value); identifier && *identifier > 0)
        header.identifier = identifier;
    }
  }
  return header;
}

}  // namespace tessivane
