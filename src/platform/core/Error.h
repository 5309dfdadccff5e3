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
#include <type_traits>
#include <utility>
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

template <typename T>
class Expected;

namespace expecteddetail {

template <typename T>
struct IsExpected : std::false_type {};
template <typename T>
struct IsExpected<Expected<T>> : std::true_type {};

template <typename T>
struct IsUnexpected : std::false_type {};
template <typename E>
struct IsUnexpected<std::unexpected<E>> : std::true_type {};

// A plain value of the result: neither a result itself, nor a failure, nor std::in_place.
template <typename U>
concept PlainValue = !IsExpected<std::remove_cvref_t<U>>::value && !IsUnexpected<std::remove_cvref_t<U>>::value &&
                     !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>;

}  // namespace expecteddetail

// A value or the Error why there is none, with std::expected<T, Error>'s interface, that may not be
// dropped. A call whose Expected is ignored is a warning (an error where warnings are errors); a
// result dropped on purpose is cast to void beside a comment that says why dropping it is right.
//
// It keeps its own storage rather than deriving from std::expected: the constraints of
// std::expected's converting constructors ask whether T can be made from the expected itself, and
// for a T that holds a std::any (constructible from anything copyable) that question depends on its
// own answer, which clang rejects with libstdc++ 12. The value constructors here are constrained so
// that a result is never taken for a value.
template <typename T>
class [[nodiscard]] Expected {
  static_assert(!std::is_reference_v<T> && !std::is_array_v<T> && !expecteddetail::IsUnexpected<T>::value &&
                !std::is_same_v<std::remove_cv_t<T>, std::in_place_t>);

public:
  using value_type = T;
  using error_type = Error;
  using unexpected_type = std::unexpected<Error>;

  Expected()
    requires std::is_default_constructible_v<T>
      : value_(), hasValue_(true) {}

  Expected(const Expected& other)
    requires std::is_copy_constructible_v<T>
      : hasValue_(other.hasValue_) {
    constructFrom(other);
  }

  Expected(Expected&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    requires std::is_move_constructible_v<T>
      : hasValue_(other.hasValue_) {
    constructFrom(std::move(other));
  }

  template <typename U = T>
    requires expecteddetail::PlainValue<U> && std::is_constructible_v<T, U>
  explicit(!std::is_convertible_v<U, T>) Expected(U&& value) : value_(std::forward<U>(value)), hasValue_(true) {}

  template <typename U>
    requires(!std::is_same_v<U, T>) && std::is_constructible_v<T, const U&>
  explicit(!std::is_convertible_v<const U&, T>) Expected(const Expected<U>& other) : hasValue_(other.has_value()) {
    if (hasValue_) std::construct_at(std::addressof(value_), *other);
    else std::construct_at(std::addressof(error_), other.error());
  }

  template <typename U>
    requires(!std::is_same_v<U, T>) && std::is_constructible_v<T, U>
  explicit(!std::is_convertible_v<U, T>) Expected(Expected<U>&& other) : hasValue_(other.has_value()) {
    if (hasValue_) std::construct_at(std::addressof(value_), std::move(*other));
    else std::construct_at(std::addressof(error_), std::move(other).error());
  }

  template <typename G>
    requires std::is_constructible_v<Error, const G&>
  explicit(!std::is_convertible_v<const G&, Error>) Expected(const std::unexpected<G>& failure)
      : error_(failure.error()), hasValue_(false) {}

  template <typename G>
    requires std::is_constructible_v<Error, G>
  explicit(!std::is_convertible_v<G, Error>) Expected(std::unexpected<G>&& failure)
      : error_(std::move(failure).error()), hasValue_(false) {}

  ~Expected() { destroy(); }

  Expected& operator=(const Expected& other)
    requires std::is_copy_constructible_v<T> && std::is_copy_assignable_v<T>
  {
    if (this != &other) assignFrom(other);
    return *this;
  }

  Expected& operator=(Expected&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                                 std::is_nothrow_move_assignable_v<T>)
    requires std::is_move_constructible_v<T> && std::is_move_assignable_v<T>
  {
    if (this != &other) assignFrom(std::move(other));
    return *this;
  }

  template <typename U = T>
    requires expecteddetail::PlainValue<U> && std::is_constructible_v<T, U> && std::is_assignable_v<T&, U>
  Expected& operator=(U&& value) {
    if (hasValue_) {
      value_ = std::forward<U>(value);
    } else {
      T made(std::forward<U>(value));
      error_.~Error();
      std::construct_at(std::addressof(value_), std::move(made));
      hasValue_ = true;
    }
    return *this;
  }

  template <typename G>
    requires std::is_constructible_v<Error, const G&> && std::is_assignable_v<Error&, const G&>
  Expected& operator=(const std::unexpected<G>& failure) {
    assignError(failure.error());
    return *this;
  }

  template <typename G>
    requires std::is_constructible_v<Error, G> && std::is_assignable_v<Error&, G>
  Expected& operator=(std::unexpected<G>&& failure) {
    assignError(std::move(failure).error());
    return *this;
  }

  bool has_value() const noexcept { return hasValue_; }
  explicit operator bool() const noexcept { return hasValue_; }

  const T* operator->() const noexcept { return std::addressof(value_); }
  T* operator->() noexcept { return std::addressof(value_); }
  const T& operator*() const& noexcept { return value_; }
  T& operator*() & noexcept { return value_; }
  const T&& operator*() const&& noexcept { return std::move(value_); }
  T&& operator*() && noexcept { return std::move(value_); }

  const T& value() const& {
    if (!hasValue_) throw std::bad_expected_access<Error>(error_);
    return value_;
  }
  T& value() & {
    if (!hasValue_) throw std::bad_expected_access<Error>(std::as_const(error_));
    return value_;
  }
  const T&& value() const&& {
    if (!hasValue_) throw std::bad_expected_access<Error>(std::move(error_));
    return std::move(value_);
  }
  T&& value() && {
    if (!hasValue_) throw std::bad_expected_access<Error>(std::move(error_));
    return std::move(value_);
  }

  const Error& error() const& noexcept { return error_; }
  Error& error() & noexcept { return error_; }
  const Error&& error() const&& noexcept { return std::move(error_); }
  Error&& error() && noexcept { return std::move(error_); }

  template <typename U>
  T value_or(U&& fallback) const& {
    return hasValue_ ? value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  T value_or(U&& fallback) && {
    return hasValue_ ? std::move(value_) : static_cast<T>(std::forward<U>(fallback));
  }

private:
  template <typename Other>
  void constructFrom(Other&& other) {
    if (hasValue_) std::construct_at(std::addressof(value_), std::forward<Other>(other).value_);
    else std::construct_at(std::addressof(error_), std::forward<Other>(other).error_);
  }

  template <typename Other>
  void assignFrom(Other&& other) {
    if (hasValue_ && other.hasValue_) {
      value_ = std::forward<Other>(other).value_;
    } else if (!hasValue_ && !other.hasValue_) {
      error_ = std::forward<Other>(other).error_;
    } else if (other.hasValue_) {
      T made(std::forward<Other>(other).value_);
      error_.~Error();
      std::construct_at(std::addressof(value_), std::move(made));
      hasValue_ = true;
    } else {
      assignError(std::forward<Other>(other).error_);
    }
  }

  template <typename G>
  void assignError(G&& error) {
    if (!hasValue_) {
      error_ = std::forward<G>(error);
    } else {
      Error made(std::forward<G>(error));
      value_.~T();
      std::construct_at(std::addressof(error_), std::move(made));
      hasValue_ = false;
    }
  }

  void destroy() noexcept {
    if (hasValue_) value_.~T();
    else error_.~Error();
  }

  union {
    T value_;
    Error error_;
  };
  bool hasValue_;
};

// The result of a call that answers no value: success, or the Error why it failed.
template <>
class [[nodiscard]] Expected<void> {
public:
  using value_type = void;
  using error_type = Error;
  using unexpected_type = std::unexpected<Error>;

  Expected() noexcept : hasValue_(true) {}
  Expected(const Expected& other) : hasValue_(other.hasValue_) {
    if (!hasValue_) std::construct_at(std::addressof(error_), other.error_);
  }
  Expected(Expected&& other) noexcept : hasValue_(other.hasValue_) {
    if (!hasValue_) std::construct_at(std::addressof(error_), std::move(other.error_));
  }

  template <typename G>
    requires std::is_constructible_v<Error, const G&>
  explicit(!std::is_convertible_v<const G&, Error>) Expected(const std::unexpected<G>& failure)
      : error_(failure.error()), hasValue_(false) {}

  template <typename G>
    requires std::is_constructible_v<Error, G>
  explicit(!std::is_convertible_v<G, Error>) Expected(std::unexpected<G>&& failure)
      : error_(std::move(failure).error()), hasValue_(false) {}

  ~Expected() {
    if (!hasValue_) error_.~Error();
  }

  Expected& operator=(const Expected& other) {
    if (this != &other) assignFrom(other);
    return *this;
  }
  Expected& operator=(Expected&& other) noexcept {
    if (this != &other) assignFrom(std::move(other));
    return *this;
  }

  template <typename G>
    requires std::is_constructible_v<Error, const G&> && std::is_assignable_v<Error&, const G&>
  Expected& operator=(const std::unexpected<G>& failure) {
    assignError(failure.error());
    return *this;
  }

  template <typename G>
    requires std::is_constructible_v<Error, G> && std::is_assignable_v<Error&, G>
  Expected& operator=(std::unexpected<G>&& failure) {
    assignError(std::move(failure).error());
    return *this;
  }

  bool has_value() const noexcept { return hasValue_; }
  explicit operator bool() const noexcept { return hasValue_; }
  void operator*() const noexcept {}

  void value() const& {
    if (!hasValue_) throw std::bad_expected_access<Error>(error_);
  }
  void value() && {
    if (!hasValue_) throw std::bad_expected_access<Error>(std::move(error_));
  }

  const Error& error() const& noexcept { return error_; }
  Error& error() & noexcept { return error_; }
  const Error&& error() const&& noexcept { return std::move(error_); }
  Error&& error() && noexcept { return std::move(error_); }

private:
  template <typename Other>
  void assignFrom(Other&& other) {
    if (other.hasValue_) {
      if (!hasValue_) error_.~Error();
      hasValue_ = true;
    } else {
      assignError(std::forward<Other>(other).error_);
    }
  }

  template <typename G>
  void assignError(G&& error) {
    if (hasValue_) {
      std::construct_at(std::addressof(error_), std::forward<G>(error));
      hasValue_ = false;
    } else {
      error_ = std::forward<G>(error);
    }
  }

  union {
    Error error_;
  };
  bool hasValue_;
};

// Two results are equal when both hold equal values (or both succeed, for void) or both equal errors.
template <typename T, typename U>
bool operator==(const Expected<T>& left, const Expected<U>& right) {
  if (left.has_value() != right.has_value()) return false;
  if (!left.has_value()) return left.error() == right.error();
  if constexpr (std::is_void_v<T> || std::is_void_v<U>) {
    static_assert(std::is_void_v<T> && std::is_void_v<U>, "a result without a value compares only with another");
    return true;
  } else {
    return *left == *right;
  }
}

// A result equals a value when it holds an equal one.
template <typename T, typename U>
  requires(!std::is_void_v<T>) && expecteddetail::PlainValue<U>
bool operator==(const Expected<T>& left, const U& right) {
  return left.has_value() && *left == right;
}

// A result equals a failure when it holds an equal error.
template <typename T, typename G>
bool operator==(const Expected<T>& left, const std::unexpected<G>& right) {
  return !left.has_value() && left.error() == right.error();
}

// Shorthand for returning a failure: `return unexpected(Error::io("..."));`
inline std::unexpected<Error> unexpected(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace tessivane
