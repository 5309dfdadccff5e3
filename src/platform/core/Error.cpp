// Error - a recoverable failure: domain, code, message and the errors that caused it.
#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/core.h>

namespace tessivane {

Error::Error(std::string domain, std::int64_t code, std::string message,
             std::vector<Error> underlyingErrors)
    : domain_(std::move(domain)),
      code_(code),
      message_(std::move(message)),
      underlyingErrors_(std::move(underlyingErrors)) {}

Error Error::platform(Code code, std::string message) {
  return Error(std::string(platformDomain), static_cast<std::int64_t>(code), std::move(message));
}

Error Error::invalidArgument(std::string message) { return platform(Code::invalidArgument, std::move(message)); }
Error Error::malformedInput(std::string message) { return platform(Code::malformedInput, std::move(message)); }
Error Error::io(std::string message) { return platform(Code::io, std::move(message)); }
Error Error::ioFromErrno(std::string_view what) {
  return io(fmt::format("{}: {}", what, std::strerror(errno)));
}
Error Error::notFound(std::string message) { return platform(Code::notFound, std::move(message)); }
Error Error::unsupported(std::string message) { return platform(Code::unsupported, std::move(message)); }
Error Error::cancelled(std::string message) { return platform(Code::cancelled, std::move(message)); }
Error Error::timedOut(std::string message) { return platform(Code::timedOut, std::move(message)); }
Error Error::limitExceeded(std::string message) { return platform(Code::limitExceeded, std::move(message)); }
Error Error::internal(std::string message) { return platform(Code::internal, std::move(message)); }

bool Error::is(Code code) const { return is(platformDomain, static_cast<std::int64_t>(code)); }

bool Error::is(std::string_view domain, std::int64_t code) const {
  return domain_ == domain && code_ == code;
}

std::string Error::description() const {
  std::string text = message_;
  for (const Error& underlying : underlyingErrors_) {
    text += "\n  caused by: ";
    text += underlying.description();
  }
  return text;
}

Error Error::withContext(std::string_view context) const {
  Error copy = *this;
  copy.message_ = std::string(context) + ": " + message_;
  return copy;
}

}  // namespace tessivane
