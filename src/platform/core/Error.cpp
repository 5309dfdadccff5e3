// Error - a recoverable failure: domain, code, message and the errors that caused it.
#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/core.h>

namespace tessivane {

// Builds, copies, compares and prints errors whose fields live in one heap block owned by fields_.
// Copies are deep, causes included, so changing one error never affects another. A move leaves
// fields_ null, and the readers go through fields(), which then falls back to the shared empty
// record of noFields(). The named factories all end in platform(), which sets the platform domain.
Error::Error(std::string domain, std::int64_t code, std::string message,
             std::vector<Error> underlyingErrors)
    : fields_(std::make_unique<Fields>(
          Fields{std::move(domain), code, std::move(message), std::move(underlyingErrors)})) {}

// Copying a moved-from error allocates a block of empty fields, so the copy has a non-null fields_
// even when the source has none.
Error::Error(const Error& other) : fields_(std::make_unique<Fields>(other.fields())) {}

Error& Error::operator=(const Error& other) {
  // The new block is complete before the old one is released, so a failed allocation leaves this
  // error as it was.
  if (this != &other) fields_ = std::make_unique<Fields>(other.fields());
  return *this;
}

Error::~Error() = default;

const Error::Fields& Error::noFields() {
  static const Fields empty;
  return empty;
}

// Causes are compared recursively and in order. A moved-from error equals one built with an empty
// domain, code 0, an empty message and no causes.
bool operator==(const Error& left, const Error& right) {
  const Error::Fields& a = left.fields();
  const Error::Fields& b = right.fields();
  return a.domain == b.domain && a.code == b.code && a.message == b.message && a.underlyingErrors == b.underlyingErrors;
}

Error Error::platform(Code code, std::string message) {
  return Error(std::string(platformDomain), static_cast<std::int64_t>(code), std::move(message));
}

Error Error::invalidArgument(std::string message) { return platform(Code::invalidArgument, std::move(message)); }
Error Error::malformedInput(std::string message) { return platform(Code::malformedInput, std::move(message)); }
Error Error::io(std::string message) { return platform(Code::io, std::move(message)); }
Error Error::ioFromErrno(std::string_view what) {
  // errno is read here, so call this before anything else can overwrite it.
  return io(fmt::format("{}: {}", what, std::strerror(errno)));
}
Error Error::notFound(std::string message) { return platform(Code::notFound, std::move(message)); }
Error Error::unsupported(std::string message) { return platform(Code::unsupported, std::move(message)); }
Error Error::cancelled(std::string message) { return platform(Code::cancelled, std::move(message)); }
Error Error::timedOut(std::string message) { return platform(Code::timedOut, std::move(message)); }
Error Error::limitExceeded(std::string message) { return platform(Code::limitExceeded, std::move(message)); }
Error Error::internal(std::string message) { return platform(Code::internal, std::move(message)); }

bool Error::is(Code code) const { return is(platformDomain, static_cast<std::int64_t>(code)); }

// Looks at this error alone; a match among the underlying errors does not count.
bool Error::is(std::string_view domain, std::int64_t code) const {
  return fields().domain == domain && fields().code == code;
}

// Walks the causes depth first. All of them get the same indent, so error a caused by b, itself
// caused by c, prints b and c as two equally indented lines under a.
std::string Error::description() const {
  std::string text = message();
  for (const Error& underlying : underlyingErrors()) {
    text += "\n  caused by: ";
    text += underlying.description();
  }
  return text;
}

Error Error::withContext(std::string_view context) const {
  Error copy = *this;
  // Safe to dereference even if this error was moved from, since the copy owns its own block.
  // Domain, code and causes stay the same, so is() still matches; "bad head" with context "a.cbor"
  // reads "a.cbor: bad head".
  copy.fields_->message = std::string(context) + ": " + message();
  return copy;
}

}  // namespace tessivane
