// ConnectionError - the errors a service connection gives a caller instead of a reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

inline constexpr std::string_view connectionErrorDomain = "Tessivane.Connection";

enum class ConnectionErrorCode : std::int64_t {
  interrupted = 1,  // the peer ended or the connection broke while the call waited
  invalidated = 2,  // this side closed the connection
  refused = 3,      // the peer refused the message: unknown method, wrong types, malformed
  noReply = 4,      // the peer's handler let go of the call without replying
  tooLarge = 5,     // the message exceeds the connection's size cap
};

Error connectionError(ConnectionErrorCode code, std::string message);
bool isConnectionError(const Error& error, ConnectionErrorCode code);

}  // namespace tessivane
