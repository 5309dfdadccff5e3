// Helpers of the stored-entity tests: stores made with the system's model, comparing property values.
#include "support/stored/StoredTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "platform/store/ManagedObject.h"
#include "platform/text/AttributedText.h"
#include "stored/ArchivedBytes.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane::testing {
namespace {

// Opens stores for tests, compares and prints property values, and spoils a spectrum's points
// file. Comparing and printing both visit the variant in a PropertyValue: samePropertyValue first
// asks for the same kind, then passes objects, object lists and std::any contents to the small
// helpers here and compares the rest with ==. Objects match by the URI of their object ID, not by
// address. Only damageDataFile touches shared state, the StoredPointsCache, which it tells once
// the file is rewritten.
bool sameObject(const ManagedObject* a, const ManagedObject* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->objectID().uriRepresentation() == b->objectID().uriRepresentation();
}

// Order does not matter: the sizes must agree and each object of a must be found in b. The search
// is quadratic, which suits the short lists of a test.
bool sameObjects(const ObjectList& a, const ObjectList& b) {
  auto sameIn = [](const ObjectList& list, const ManagedObject* object) {
    return std::any_of(list.begin(), list.end(), [&](const ManagedObject* item) { return sameObject(item, object); });
  };
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const ManagedObject* o) { return sameIn(b, o); });
}

// Equal held values of type T; false when either holds another type.
template <typename T>
bool sameHeld(const std::any& a, const std::any& b) {
  // The pointer form of any_cast answers nullptr for another type instead of throwing, so callers
  // can try one type after another.
  const T* left = std::any_cast<T>(&a);
  const T* right = std::any_cast<T>(&b);
  return left != nullptr && right != nullptr && *left == *right;
}

}  // namespace

std::unique_ptr<PersistentContainer> openStoredModelContainer(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("TessivaneStore", tessivaneModel());
  container->setPersistentStoreDescription({.url = path});
  Expected<void> loaded = container->loadPersistentStores();
  EXPECT_TRUE(loaded.has_value()) << loaded.error().description();
  // The failure is reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value; callers must therefore check for nullptr.
  return loaded ? std::move(container) : nullptr;
}

bool samePropertyValue(const PropertyValue& a, const PropertyValue& b) {
  // Without this check std::get<T>(b) below would throw when b holds another alternative.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b);
        if constexpr (std::is_same_v<T, std::any>) {
          if (const auto* leftText = std::any_cast<AttributedText>(&left)) {
            const auto* rightText = std::any_cast<AttributedText>(&right);
            return rightText != nullptr && *leftText == *rightText;
          }
          // Contents of a type not tried here compare unequal, even with themselves, so a newly
          // stored type needs its own case.
          return sameHeld<ArchivedBytes>(left, right) || sameHeld<ChromatogramMapDataDictionary>(left, right);
        } else if constexpr (std::is_same_v<T, ManagedObject*>) {
          return sameObject(left, right);
        } else if constexpr (std::is_same_v<T, ObjectList>) {
          return sameObjects(left, right);
        } else {
          return left == right;
        }
      },
      a);
}

std::string describePropertyValue(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return "nil";
        else if constexpr (std::is_same_v<T, std::string>)
          return fmt::format("\"{}\"", v);
        else if constexpr (std::is_arithmetic_v<T>)
          return fmt::format("{}", v);
        else if constexpr (std::is_same_v<T, ManagedObject*>)
          return v ? v->objectID().uriRepresentation() : "no object";
        else if constexpr (std::is_same_v<T, ObjectList>)
          return fmt::format("{} objects", v.size());
        else
          return std::string(propertyValueKindName(PropertyValue(v)));
      },
      value);
}

void damageDataFile(const SpectrumSingle& spectrum) {
  const std::optional<std::filesystem::path> file = spectrum.dataFileURL();
  ASSERT_TRUE(file.has_value()) << "the spectrum has no data points file";
  std::ofstream damaged(*file, std::ios::binary | std::ios::trunc);
  damaged << "odd";  // an odd number of bytes is no run of records
  ASSERT_TRUE(damaged.good()) << file->string();
  // Closing flushes the bytes to disk before the cache is told, so that a later read meets the
  // damaged file.
  damaged.close();
  StoredPointsCache::filesChanged();  // as the writers announce their files
}

}  // namespace tessivane::testing
