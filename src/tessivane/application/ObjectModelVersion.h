// ObjectModelVersion - the version numbers of a managed object model: each version identifier read
// as a number and times 1000, rounded ("3.1" gives 3100), for comparing a store's model with ours.
//
// An identifier is read as the number its text starts with (after blanks), as "3.1beta" reads
// 3.1; one that starts with no number reads 0, and a number too large for the result is held at
// its limit. Stateless.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace tessivane {

class ManagedObjectModel;

class ObjectModelVersion {
public:
  static constexpr std::int64_t noSmallestVersion = std::numeric_limits<std::int64_t>::max();

  static std::int64_t version1000Number(std::string_view identifier);
  // The largest number of the model's identifiers, starting from 0: 0 without a model or identifier.
  static std::int64_t maxVersion1000NumberOfObjectModel(const ManagedObjectModel* model);
  // The smallest, starting from the largest 64-bit integer, which is also the answer without a
  // model or identifier.
  static std::int64_t minVersion1000NumberOfObjectModel(const ManagedObjectModel* model);
};

}  // namespace tessivane
