// DistributedNotification - a notification posted from one process to the others of the same
// user, and its wire form: one CBOR map {"name", "object", "userInfo"}.
#pragma once

#include <span>
#include <string>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct DistributedNotification {
  std::string name;
  std::string object;  // the sender's name, e.g. the posting program; may be empty
  Value::Dictionary userInfo;

  Data encode() const;
  [[nodiscard]] static Expected<DistributedNotification> decode(std::span<const std::uint8_t> bytes,
                                                                const DecodeLimits& limits);

  friend bool operator==(const DistributedNotification&, const DistributedNotification&) = default;
};

}  // namespace tessivane
