// How scripts reach the markers and marker sets of a marker group and the fragments of a marker:
// references with their containers' path, name lookups, removals and elements made from records.
#include <gtest/gtest.h>

#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptMarkerElements.h"

namespace tessivane {
namespace {

using Indices = std::vector<std::int64_t>;

// A marker group in an open store is filled through the same record lists that a script would
// send, and the objects made are then asked for their references, looked up by name and removed.
// Adding, removing and name lookup are static and take the container, whereas references need the
// elements object built over the library. The first test is one long sequence in which fragments
// hang on a marker made earlier, and later counts rely on the steps before. The second compares
// entity counts before and after refused calls to show that nothing stays behind.
class ScriptMarkerElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    elements.emplace(*library);
    // The group is inserted but not saved here; the first test saves once its markers and sets
    // exist.
    group = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
    group->setName("Markers");
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  // Counts the objects of an entity through a fetch over the whole context, so it would also
  // notice an object that was made but never joined to the group. A failed fetch counts as 0.
  std::size_t countOf(std::string_view entity) {
    Expected<ObjectList> all = context().executeFetchRequest(FetchRequest{.entityName = std::string(entity)});
    return all ? all->size() : 0;
  }
  // Wraps a list in the argument dictionary under the key that addElement reads its records from.
  static Value::Dictionary records(Value::Array list) { return {{"resolvedKeyDictionaryArray", std::move(list)}}; }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptMarkerElements> elements;
  MolecularMarkerGroup* group = nullptr;
};

TEST_F(ScriptMarkerElementsTest, RecordsMakeMarkersSetsAndFragmentsThatNameThemselvesThroughTheirContainers) {
  // The records cover each way of choosing the class: a name with mzValue or charge gives a
  // marker, a name alone gives a marker set, and a className wins even when mzValue points to a
  // marker. The last record reuses the name M1, which is allowed and gives the name lookup below
  // two hits.
  auto made = ScriptMarkerElements::addElement(
      *group, records({Value::Dictionary{{"name", "M1"}, {"mzValue", 500.25}},
                       Value::Dictionary{{"name", "S1"}},
                       Value::Dictionary{{"className", "MarkerSet"}, {"name", "S2"}, {"mzValue", 1.0}},
                       Value::Dictionary{{"name", "M1"}, {"charge", 2}, {"molecularMarkerGroup", "x"}}}));
  ASSERT_TRUE(made.has_value()) << made.error().message;
  ASSERT_EQ(made->size(), 4u);
  EXPECT_NE(dynamic_cast<MolecularMarker*>((*made)[0]), nullptr);
  EXPECT_NE(dynamic_cast<MarkerSet*>((*made)[1]), nullptr) << "only a name: a marker set";
  EXPECT_NE(dynamic_cast<MarkerSet*>((*made)[2]), nullptr) << "the class name decides";
  EXPECT_NE(dynamic_cast<MolecularMarker*>((*made)[3]), nullptr);
  ASSERT_TRUE(context().save().has_value());

  auto* marker = static_cast<MolecularMarker*>((*made)[0]);
  const std::optional<ScriptSpecifier> ofMarker = elements->objectSpecifier(*marker);
  ASSERT_TRUE(ofMarker.has_value());
  EXPECT_EQ(ofMarker->key, "sortedMolecularMarkers");
  ASSERT_EQ(ofMarker->containerPath.size(), 1u);
  EXPECT_EQ(ofMarker->containerPath[0].key, "sortedMarkerGroups");
  EXPECT_EQ(ScriptMarkerElements::indicesOfElementsNamed(*group, "sortedMolecularMarkers", "M1")->size(), 2u);
  // A known key without a match answers an empty list, while a key the group does not have answers
  // no list at all; callers must keep the two apart.
  EXPECT_EQ(ScriptMarkerElements::indicesOfElementsNamed(*group, "sortedMarkerSets", "m1"), Indices{});
  EXPECT_EQ(ScriptMarkerElements::indicesOfElementsNamed(*group, "sortedProteins", "M1"), std::nullopt);

  // Fragments: the marker gets its fragment group first.
  ASSERT_EQ(marker->markerFragmentGroup(), nullptr);
  // The fragments come back in the order of the records, so the front one is 150.5, although it
  // sorts after 120.0 in the marker's list.
  auto fragments = ScriptMarkerElements::addElement(
      *marker, records({Value::Dictionary{{"mzValue", 150.5}}, Value::Dictionary{{"mzValue", 120.0}}}));
  ASSERT_TRUE(fragments.has_value()) << fragments.error().message;
  ASSERT_NE(marker->markerFragmentGroup(), nullptr);
  EXPECT_EQ(marker->markerFragmentGroup()->numberOfFragments(), 2);
  EXPECT_EQ(group->numberOfMarkerFragments(), 2);
  const std::optional<ScriptSpecifier> ofFragment = elements->objectSpecifierForFragment(*fragments->front());
  ASSERT_TRUE(ofFragment.has_value());
  EXPECT_EQ(ofFragment->key, "sortedMarkerFragments");
  EXPECT_EQ(ofFragment->index, 1) << "150.5 after 120.0";
  ASSERT_EQ(ofFragment->containerPath.size(), 2u) << "the group, then the marker";
  EXPECT_EQ(ofFragment->containerPath[1].key, "sortedMolecularMarkers");
  EXPECT_EQ(elements->objectSpecifierForFragment(*fragments->front()->exactCopy()), std::nullopt)
      << "an exact copy is not the fragment the marker holds";

  // Index 0 is the fragment of 120.0 by sorted order, not the one made first.
  ASSERT_TRUE(ScriptMarkerElements::removeValueAtIndex(*marker, 0, "sortedMarkerFragments").has_value());
  EXPECT_EQ(marker->markerFragmentGroup()->numberOfFragments(), 1);
  // The group holds two markers, so index 4 is past the end for the first pair, while the other
  // two name lists that their containers do not offer. The containers are passed as plain managed
  // objects, so their kind has to be found at run time.
  const std::pair<ManagedObject*, std::string_view> refusals[] = {
      {group, "sortedMolecularMarkers"}, {group, "sortedProteins"}, {marker, "sortedMarkers"}};
  for (const auto& [container, key] : refusals) {
    const auto refused = ScriptMarkerElements::removeValueAtIndex(*container, 4, key);
    ASSERT_FALSE(refused.has_value()) << key;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed) << key;
  }
}

TEST_F(ScriptMarkerElementsTest, ABadRecordLeavesNothingMade) {
  const std::size_t markers = countOf("MolecularMarker");
  const std::size_t sets = countOf("MarkerSet");
  // The arguments without a list fail at once. In the other two a good record comes before the bad
  // one, so a marker or a set made too early would show up in the counts below.
  for (const Value::Dictionary& arguments :
       {Value::Dictionary{}, records({Value::Dictionary{{"name", "M"}, {"mzValue", 1.0}}, Value(7)}),
        records({Value::Dictionary{{"name", "S"}}, Value::Dictionary{{"mzValue", "five hundred"}}})}) {
    const auto refused = ScriptMarkerElements::addElement(*group, arguments);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed);
  }
  EXPECT_EQ(countOf("MolecularMarker"), markers);
  EXPECT_EQ(countOf("MarkerSet"), sets);
  // Inserted only after the counts are compared, because this marker would itself raise the number
  // of markers.
  auto* marker = *context().insertNewObject<MolecularMarker>("MolecularMarker");
  EXPECT_FALSE(ScriptMarkerElements::addElement(*marker, records({Value::Dictionary{{"mzValue", "x"}}})).has_value());
  EXPECT_EQ(marker->markerFragmentGroup(), nullptr) << "no group made for nothing";
}

}  // namespace
}  // namespace tessivane
