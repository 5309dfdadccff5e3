// DistributedNotification - a notification between processes of one user, and its wire form.
#include "platform/ipc/DistributedNotification.h"

#include "platform/core/ValueCodec.h"

namespace tessivane {

// Converts a notification to a CBOR map with three entries and back. encode() always writes all
// three, and decode() requires each of them with its expected type, so a missing entry is an error
// rather than a default.
Data DistributedNotification::encode() const {
  return encodeCbor(Value(Value::Dictionary{{"name", name}, {"object", object}, {"userInfo", userInfo}}));
}

Expected<DistributedNotification> DistributedNotification::decode(std::span<const std::uint8_t> bytes,
                                                                  const DecodeLimits& limits) {
  Expected<Value> map = decodeCbor(bytes, limits);
  if (!map) return unexpected(map.error().withContext("Undecodable notification"));
  const Value* name = map->find("name");
  const Value* object = map->find("object");
  const Value* userInfo = map->find("userInfo");
  // The name must not be empty, while the object may be an empty string. The null checks come
  // first because each entry may be absent or of another type.
  if (name == nullptr || name->stringValue() == nullptr || name->stringValue()->empty() || object == nullptr ||
      object->stringValue() == nullptr || userInfo == nullptr || userInfo->dictionaryValue() == nullptr) {
    return unexpected(Error::malformedInput("A notification needs a name, an object string and a user info map"));
  }
  return DistributedNotification{*name->stringValue(), *object->stringValue(), *userInfo->dictionaryValue()};
}

}  // namespace tessivane
