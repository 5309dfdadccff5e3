// ConnectionError - the errors a service connection gives a caller instead of a reply.
#include "platform/ipc/ConnectionError.h"

#include <utility>

namespace tessivane {

Error connectionError(ConnectionErrorCode code, std::string message) {
  return Error(std::string(connectionErrorDomain), static_cast<std::int64_t>(code), std::move(message));
}

bool isConnectionError(const Error& error, ConnectionErrorCode code) {
  return error.is(connectionErrorDomain, static_cast<std::int64_t>(code));
}

}  // namespace tessivane
