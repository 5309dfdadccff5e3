// ErrorValue - an Error as a Value and back.
#include "platform/ipc/ErrorValue.h"

#include <utility>

namespace tessivane {

// Converts an error and its tree of causes to a dictionary and back, each direction calling itself
// for the nested errors. The reader accepts what the writer makes, including a missing
// "underlying" entry, which stands for an error without causes.
Value errorToValue(const Error& error) {
  Value::Array underlying;
  for (const Error& cause : error.underlyingErrors()) underlying.push_back(errorToValue(cause));
  Value::Dictionary dictionary{{"domain", error.domain()}, {"code", error.code()}, {"message", error.message()}};
  if (!underlying.empty()) dictionary.emplace("underlying", std::move(underlying));
  return dictionary;
}

// All or nothing: one malformed cause at any depth fails the whole conversion, and the caller gets
// that cause's error.
Expected<Error> errorFromValue(const Value& value) {
  const Value* domain = value.find("domain");
  const Value* code = value.find("code");
  const Value* message = value.find("message");
  // The null tests come first so that the later ones may dereference, and the return at the end
  // relies on them all. The type is tested besides integerValue(), so a value of another type that
  // merely yields an integer is refused.
  if (domain == nullptr || domain->stringValue() == nullptr || code == nullptr || !code->integerValue() ||
      code->type() != Value::Type::integer || message == nullptr || message->stringValue() == nullptr) {
    return unexpected(Error::malformedInput("An error needs a string domain, an integer code and a string message"));
  }
  std::vector<Error> causes;
  if (const Value* underlying = value.find("underlying")) {
    if (underlying->arrayValue() == nullptr) {
      return unexpected(Error::malformedInput("The underlying errors of an error are not an array"));
    }
    for (const Value& element : *underlying->arrayValue()) {
      Expected<Error> cause = errorFromValue(element);
      if (!cause) return unexpected(cause.error());
      causes.push_back(std::move(*cause));
    }
  }
  return Error(*domain->stringValue(), *code->integerValue(), *message->stringValue(), std::move(causes));
}

}  // namespace tessivane
