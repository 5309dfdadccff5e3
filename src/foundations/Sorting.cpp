// Sorting - orderings of stored objects by object ID and row number.
#include "foundations/Sorting.h"

#include <cctype>

#include "platform/store/ManagedObject.h"

namespace tessivane {

// Reads a row number out of URI text and orders objects by it, or by their IDs directly. An
// object's number comes from the text of its own URI, so both ways of asking give the same answer.
std::int64_t sqlRowNumberOfURI(std::string_view uri) {
  std::size_t slash = uri.rfind('/');
  std::string_view last = slash == std::string_view::npos ? uri : uri.substr(slash + 1);
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t start = 0;
  while (start < last.size() && !isDigit(last[start])) ++start;
  // Unsigned, because overflow then wraps modulo 2^64, where a signed type would be undefined.
  std::uint64_t number = 0;
  for (std::size_t i = start; i < last.size() && isDigit(last[i]); ++i)
    number = number * 10 + static_cast<std::uint64_t>(last[i] - '0');  // wraps like the platform's reading
  return static_cast<std::int64_t>(number);
}

std::int64_t sqlRowNumber(const ManagedObject& object) {
  return sqlRowNumberOfURI(object.objectID().uriRepresentation());
}

std::strong_ordering compareObjectID(const ManagedObject& object, const ManagedObject& other) {
  return object.objectID() <=> other.objectID();
}

std::strong_ordering compareSQLRowNumber(const ManagedObject& object, const ManagedObject& other) {
  // The casts undo the signed return type: a number of 2^63 or more comes back negative, yet sorts
  // after the smaller ones.
  return static_cast<std::uint64_t>(sqlRowNumber(object)) <=> static_cast<std::uint64_t>(sqlRowNumber(other));
}

}  // namespace tessivane
