// Tests of the version numbers of a managed object model.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectModel.h"
#include "tessivane/application/ObjectModelVersion.h"

namespace tessivane {
namespace {

// Gives one-entity models a version identifier and checks the thousandths that the maximum and
// minimum functions read from it. modelOfVersion moves the identifier into a new model, and the
// tests pass the raw pointer to both functions while the shared pointer keeps the model alive. A
// failed create fails the test here and returns null, which the caller asserts on before using the
// model.
std::shared_ptr<const ManagedObjectModel> modelOfVersion(std::string version) {
  std::vector<EntityDescription> entities;
  entities.emplace_back("Entity");
  Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create(std::move(version), std::move(entities));
  EXPECT_TRUE(model) << model.error().description();
  return model ? *model : nullptr;
}

TEST(ObjectModelVersion, IdentifiersAreReadAsThousandths) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* identifier;
    std::int64_t max;
    std::int64_t min;
  };
  // A leading number is read and the rest ignored, so " 4.25beta" gives 4250; half a thousandth
  // rounds up to 1, and text without a number counts as 0. The maximum never drops below 0, hence
  // 0 and -2000 for "-2", and 1e300 is held at the largest 64-bit integer.
  const Case cases[] = {
      {"3.1", 3100, 3100},       {"5.0", 5000, 5000},     {" 4.25beta", 4250, 4250}, {"0.0005", 1, 1},
      {"version five", 0, 0},    {"-2", 0, -2000},        {"1e300", largest, largest},
  };
  for (const Case& c : cases) {
    std::shared_ptr<const ManagedObjectModel> model = modelOfVersion(c.identifier);
    ASSERT_NE(model, nullptr) << c.identifier;
    EXPECT_EQ(ObjectModelVersion::maxVersion1000NumberOfObjectModel(model.get()), c.max) << '"' << c.identifier << '"';
    EXPECT_EQ(ObjectModelVersion::minVersion1000NumberOfObjectModel(model.get()), c.min) << '"' << c.identifier << '"';
  }
}

TEST(ObjectModelVersion, NoModelGivesTheStartingValues) {
  EXPECT_EQ(ObjectModelVersion::maxVersion1000NumberOfObjectModel(nullptr), 0);
  EXPECT_EQ(ObjectModelVersion::minVersion1000NumberOfObjectModel(nullptr), 9223372036854775807);
}

}  // namespace
}  // namespace tessivane
