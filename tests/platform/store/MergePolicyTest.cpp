// Two private contexts change one row: each merge policy decides what the second save writes.
#include "platform/store/ManagedObjectContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/store/PersistentStoreCoordinator.h"
#include "support/store/StoreTestSupport.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::Sample;
using ConcurrencyType = ManagedObjectContext::ConcurrencyType;

// Plays out an edit conflict on a single row once per merge policy and compares the outcome with a
// table. Two private contexts load or change the same saved sample: the second loads it, the first
// then changes and saves it, and the second saves its own changes on top of the outdated version.
// Each parameter says whether that last save succeeds and which values the row holds afterwards. A
// new container reads the row, and after a successful save the object in memory must agree with
// it.
struct Values {
  std::optional<std::string> label;
  double intensity;
  std::optional<float> ratio;
  friend bool operator==(const Values&, const Values&) = default;
};

Values valuesOf(const Sample& sample) { return {sample.label(), sample.intensity(), sample.ratio()}; }

// The stored values are expected whether or not the save succeeds; after a refused save they are
// those of the first context.
struct PolicyCase {
  MergePolicy policy;
  bool saves;
  Values stored;
};

class MergePolicyTest : public ::testing::TestWithParam<PolicyCase> {
protected:
  testing::TemporaryFolder folder_{"tessivane-merge"};
};

// The first context changes label and intensity; the second, from the same loaded row, label and
// ratio, then saves under the policy.
TEST_P(MergePolicyTest, SecondSaveOfOneRowFollowsThePolicy) {
  const PolicyCase& policyCase = GetParam();
  auto container = testing::openContainer(folder_.path() / "store.sqlite");
  ASSERT_NE(container, nullptr);
  ManagedObjectContext& setup = container->viewContext();
  Sample* original = setup.insertNewObject<Sample>("Sample").value();
  original->setLabel("base");
  original->setIntensity(1.0);
  ASSERT_TRUE(setup.save().has_value());
  const ManagedObjectID id = original->objectID();

  ManagedObjectContext first(ConcurrencyType::privateQueue);
  ManagedObjectContext second(ConcurrencyType::privateQueue);
  first.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  second.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  second.setMergePolicy(policyCase.policy);
  Sample* mine = nullptr;
  // The second context must load the row before the first one saves. Loaded later, it would hold
  // the new version and no conflict would arise.
  ASSERT_TRUE(second.performAndWait([&] {
    mine = dynamic_cast<Sample*>(second.existingObjectWithID(id).value());
  }).has_value());
  ASSERT_TRUE(first.performAndWait([&] {
    auto* theirs = dynamic_cast<Sample*>(first.existingObjectWithID(id).value());
    theirs->setLabel("first");
    theirs->setIntensity(5.0);
    EXPECT_TRUE(first.save().has_value());
  }).has_value());

  Expected<void> saved;
  Values inMemory;
  ASSERT_TRUE(second.performAndWait([&] {
    mine->setLabel("second");
    mine->setRatio(0.5f);
    saved = second.save();
    // The values are copied inside the block, because the object may be used only on its context's
    // queue; the copy can be compared outside.
    inMemory = valuesOf(*mine);
  }).has_value());
  EXPECT_EQ(saved.has_value(), policyCase.saves);
  if (!saved) {
    EXPECT_THAT(saved.error().message(), HasSubstr(id.uriRepresentation()));
  }

  auto reader = testing::openContainer(folder_.path() / "store.sqlite");
  auto* stored = dynamic_cast<Sample*>(reader->viewContext().existingObjectWithID(id).value());
  EXPECT_EQ(valuesOf(*stored), policyCase.stored);
  if (saved) {
    EXPECT_EQ(inMemory, policyCase.stored);
    // The object now holds the row's version: a further change saves without a conflict.
    ASSERT_TRUE(second.performAndWait([&] {
      mine->setLabel("again");
      EXPECT_TRUE(second.save().has_value());
    }).has_value());
  }
}

// The row starts as base, 1.0, nil, and the first context makes it first, 5.0, nil. The second
// changes label and ratio, so only the label is contested. Object trump takes second for it, store
// trump keeps first, and both take 5.0 from the store and 0.5 from the object. Overwrite writes
// the whole object and so brings back the old 1.0. Rollback drops the second context's changes but
// still reports success.
INSTANTIATE_TEST_SUITE_P(
    Policies, MergePolicyTest,
    ::testing::Values(PolicyCase{MergePolicy::error, false, {"first", 5.0, std::nullopt}},
                      PolicyCase{MergePolicy::mergeByPropertyObjectTrump, true, {"second", 5.0, 0.5f}},
                      PolicyCase{MergePolicy::mergeByPropertyStoreTrump, true, {"first", 5.0, 0.5f}},
                      PolicyCase{MergePolicy::overwrite, true, {"second", 1.0, 0.5f}},
                      PolicyCase{MergePolicy::rollback, true, {"first", 5.0, std::nullopt}}));

}  // namespace
}  // namespace tessivane
