// ConnectionMessage - one message on a service connection and its wire form.
//
// Each frame holds one CBOR map:
//   call:    {"kind": "call",   "id": <positive integer>, "method": <string>, "values": [arguments]}
//   one way: {"kind": "oneway", "method": <string>, "values": [arguments]}
//   reply:   {"kind": "reply",  "id": <id of the call>, "values": [reply values]}
//         or {"kind": "reply",  "id": <id of the call>, "error": {"domain", "code", "message"}}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct ConnectionMessage {
  enum class Kind { call, oneWay, reply };

  Kind kind = Kind::call;
  std::uint64_t identifier = 0;  // calls and replies
  std::string method;            // calls and one-way messages
  Value::Array values;           // arguments, or the reply values
  std::optional<Error> error;    // a failed reply

  static ConnectionMessage call(std::uint64_t identifier, std::string method, Value::Array arguments);
  static ConnectionMessage oneWay(std::string method, Value::Array arguments);
  static ConnectionMessage reply(std::uint64_t identifier, Expected<Value::Array> reply);

  Data encode() const;
};

// The outcome of decoding a frame. When the frame is refused but names a call, `callIdentifier`
// holds that call's id, so that the refusal can be answered. `decodedBytes` estimates the memory
// the decoded message holds (see estimateDecodedCborBytes).
struct DecodedMessage {
  Expected<ConnectionMessage> message;
  std::optional<std::uint64_t> callIdentifier;
  std::size_t decodedBytes = 0;
};

// Refuses a frame beyond `limits` before decoding it, maxDecodedBytes included.
DecodedMessage decodeConnectionMessage(std::span<const std::uint8_t> payload, const DecodeLimits& limits);

// What a frame says it is, read from its top-level map without decoding its values: its kind, the
// method of a call or one-way message, the id of a call or reply. Unset what the frame does not
// hold in its expected form. Requires: bytes that checkCborBounds accepted.
struct ConnectionMessageHeader {
  std::optional<ConnectionMessage::Kind> kind;
  std::string method;
  std::optional<std::uint64_t> identifier;
};
ConnectionMessageHeader peekConnectionMessageHeader(std::span<const std::uint8_t> payload);

}  // namespace tessivane
