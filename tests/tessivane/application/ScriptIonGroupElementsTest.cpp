// How scripts reach the ions of an ion group: an ion's reference within the group's, deletions by
// index and ions made from records, with bad records adding nothing.
#include <gtest/gtest.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/ions/ChromatographicIon.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptIonGroupElements.h"

namespace tessivane {
namespace {

// Each test starts from one saved ion group whose ions were added out of m/z order, so an index in
// the sorted list differs from the order of adding. References come from the elements object built
// over the library, while adding and removing are static calls on the group itself. A refusal is
// checked by its error number and by an unchanged ion count. The steps of the second test depend
// on each other, since the two ions it adds first set the count and valid indices used afterwards.
class ScriptIonGroupElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    elements.emplace(*library);
    group = *context().insertNewObject<IonGroup>("IonGroup");
    group->setIonGroupName("Ions");
    // Sorted by m/z these become 400, 500 and 600, so index 1 is the ion added last.
    for (double mz : {600.0, 400.0, 500.0}) group->addIon(std::make_shared<ChromatographicIon>(mz, 2, 10.0));
    ASSERT_TRUE(context().save().has_value());
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptIonGroupElements> elements;
  IonGroup* group = nullptr;
};

TEST_F(ScriptIonGroupElementsTest, AnIonIsNamedByItsPlaceAmongTheGroupsIonsByMz) {
  const ChromatographicIonSet sorted = group->sortedChromatographicIons();
  ASSERT_EQ(sorted.size(), 3u);
  const std::optional<ScriptSpecifier> specifier = elements->objectSpecifierForObject(*group, *sorted[1]);
  ASSERT_TRUE(specifier.has_value());
  EXPECT_EQ(specifier->key, "sortedChromatographicIons");
  EXPECT_EQ(specifier->index, 1);
  ASSERT_EQ(specifier->containerPath.size(), 1u);
  EXPECT_EQ(specifier->containerPath[0].key, "sortedIonGroups");
  EXPECT_EQ(specifier->containerPath[0].uri, group->objectID().uriRepresentation());

  // Same m/z, charge and time as the ion at index 1, but another object: the lookup goes by
  // identity, so equal values give no reference.
  const ChromatographicIon copy(sorted[1]->mzValue(), 2, 10.0);
  EXPECT_EQ(elements->objectSpecifierForObject(*group, copy), std::nullopt) << "an equal ion is not this one";
  const ChromatographicNormIon normalised(500.0, 2, 10.0);
  EXPECT_EQ(elements->objectSpecifierForObject(*group, normalised), std::nullopt);
}

TEST_F(ScriptIonGroupElementsTest, RecordsMakeIonsOrAddNoneAndRemovalsStayInsideTheList) {
  const std::int64_t before = group->numberOfIons().value_or(0);
  // The first record carries a managedObjectContext entry, which must neither fail the call nor
  // reach the ion. It also has no elution time, which then reads as 0.0, and the second leaves out
  // the charge: a record need not be complete.
  const Value::Dictionary arguments{
      {"resolvedKeyDictionaryArray",
       Value::Array{Value::Dictionary{{"mzValue", 445.25}, {"chargeState", 3}, {"managedObjectContext", "x"}},
                    Value::Dictionary{{"mzValue", 700.5}, {"elutionTimeMeasured", 12.5}}}}};
  auto made = ScriptIonGroupElements::addElement(*group, arguments);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  ASSERT_EQ(made->size(), 2u);
  EXPECT_EQ((*made)[0]->mzValue(), 445.25);
  EXPECT_EQ((*made)[0]->chargeState(), 3);
  EXPECT_EQ((*made)[0]->elutionTime(), 0.0);
  EXPECT_EQ((*made)[1]->elutionTimeMeasured(), 12.5);
  EXPECT_EQ(group->ionSet().size(), 5u);
  EXPECT_EQ(group->numberOfIons(), before + 2);

  struct Case {
    const char* name;
    Value::Dictionary arguments;
  };
  // The text case puts a good record before the bad one. The count must still stay at 5, so the
  // whole list has to be checked before the first ion is added.
  const Case bad[] = {
      {"no records", {}},
      {"records that are no list", {{"resolvedKeyDictionaryArray", "mzValue"}}},
      {"a record that is no dictionary", {{"resolvedKeyDictionaryArray", Value::Array{Value(3)}}}},
      {"text for a number",
       {{"resolvedKeyDictionaryArray",
         Value::Array{Value::Dictionary{{"mzValue", 400.0}}, Value::Dictionary{{"mzValue", "four hundred"}}}}}},
      {"a charge that is not whole", {{"resolvedKeyDictionaryArray", Value::Array{Value::Dictionary{{"chargeState", 2.5}}}}}},
  };
  for (const Case& c : bad) {
    auto refused = ScriptIonGroupElements::addElement(*group, c.arguments);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed) << c.name;
    EXPECT_EQ(group->ionSet().size(), 5u) << c.name << ": nothing added";
  }

  // With five ions the valid indices are 0 to 4, so -1 and 5 lie just outside either end. The last
  // pair has a valid index and fails on its key alone.
  const std::pair<std::int64_t, std::string_view> refusals[] = {
      {-1, "sortedChromatographicIons"}, {5, "sortedChromatographicIons"}, {0, "sortedProteins"}};
  for (const auto& [index, key] : refusals) {
    auto refused = ScriptIonGroupElements::removeValueAtIndex(*group, index, key);
    ASSERT_FALSE(refused.has_value()) << key << " " << index;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed);
    EXPECT_EQ(group->ionSet().size(), 5u) << key << " " << index << ": nothing removed";
  }
  // Index 0 is the ion of m/z 400. The shared pointer keeps it alive after the group drops it, so
  // its id can still be used to show that the group no longer finds it.
  const std::shared_ptr<ChromatographicIon> lowest = group->sortedChromatographicIons().front();
  ASSERT_TRUE(ScriptIonGroupElements::removeValueAtIndex(*group, 0, "sortedChromatographicIons").has_value());
  EXPECT_EQ(group->ionSet().size(), 4u);
  EXPECT_EQ(group->ionWith(lowest->id()), nullptr);
}

}  // namespace
}  // namespace tessivane
