// Error - a recoverable failure: domain, code, message and the errors that caused it.
//
// Held as one pointer: an Expected<void> that succeeds is made at every step of the store's hot
// paths, and with the error's fields in place each such result cleared a hundred bytes.
//
// Fallible calls answer Expected<T> (below), which cannot be dropped unseen. The platform layer's
// own failures use the domain "Tessivane.Platform" with the codes of Error::Code; the system's
// error domains and texts are made by the subsystems that own them through the plain constructor.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class [[nodiscard]] Error {
public:
  // Codes of the platform layer's own domain.
  enum class Code : std::int64_t {
    invalidArgument = 1,
    malformedInput = 2,
    io = 3,
    notFound = 4,
    unsupported = 5,
    cancelled = 6,
    timedOut = 7,
    limitExceeded = 8,
    internal = 9,
  };

  static constexpr std::string_view platformDomain = "Tessivane.Platform";

  Error(std::string domain, std::int64_t code, std::string message,
        std::vector<Error> underlyingErrors = {});
  Error(const Error& other);
  Error& operator=(const Error& other);
  Error(Error&& other) noexcept = default;
  Error& operator=(Error&& other) noexcept = default;
  ~Error();

  static Error invalidArgument(std::string message);
  static Error malformedInput(std::string message);
  static Error io(std::string message);
  // An input/output error: what failed, then the system's reading of errno.
  static Error ioFromErrno(std::string_view what);
  static Error notFound(std::string message);
  static Error unsupported(std::string message);
  static Error cancelled(std::string message);
  static Error timedOut(std::string message);
  static Error limitExceeded(std::string message);
  static Error internal(std::string message);

  const std::string& domain() const { return fields().domain; }
  std::int64_t code() const { return fields().code; }
  const std::string& message() const { return fields().message; }
  const std::vector<Error>& underlyingErrors() const { return fields().underlyingErrors; }

  // True for an error of the platform domain with the given code.
  bool is(Code code) const;
  bool is(std::string_view domain, std::int64_t code) const;

  // The message with the underlying errors' messages after it, for logs and test output.
  std::string description() const;

  // Returns a copy whose message starts with context, e.g. the file or element it concerns.
  Error withContext(std::string_view context) const;

  friend bool operator==(const Error& left, const Error& right);

private:
  struct Fields {
    std::string domain;
    std::int64_t code = 0;
    std::string message;
    std::vector<Error> underlyingErrors;
  };

  static Error platform(Code code, std::string message);
  // An error moved from reads as empty.
  const Fields& fields() const { return fields_ != nullptr ? *fields_ : noFields(); }
  static const Fields& noFields();

  std::unique_ptr<Fields> fields_;
};

// A value or the Error why there is none: std::expected<T, Error> that may not be dropped. A call
// whose Expected is ignored is a warning (an error where warnings are errors); a result dropped on
// purpose is cast to void beside a comment that says why dropping it is right.
template <typename T>
class [[nodiscard]] Expected : public std::expected<T, Error> {
  using Base = std::expected<T, Error>;

public:
  using Base::Base;
  using Base::operator=;
  constexpr Expected() = default;
  constexpr Expected(const Base& other) : Base(other) {}
  constexpr Expected(Base&& other) : Base(std::move(other)) {}
};

// Two results compare as the std::expected they are (the standard's value comparison would take
// the other Expected for a value).
template <typename T, typename U>
constexpr bool operator==(const Expected<T>& left, const Expected<U>& right) {
  return static_cast<const std::expected<T, Error>&>(left) == static_cast<const std::expected<U, Error>&>(right);
}

// Shorthand for returning a failure: `return unexpected(Error::io("..."));`
inline std::unexpected<Error> unexpected(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace tessivane
