// How scripts reach the elements of protein groups, proteins, search results and search groups:
// the references of elements with their containers' path, name and index lookups, the kept lists of
// search results, and deletions.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundations/Sorting.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptIdentificationElements.h"

namespace tessivane {
namespace {

using Indices = std::vector<std::int64_t>;

class ScriptIdentificationElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    elements.emplace(*library);
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  template <typename T>
  T* insert(std::string_view entity) {
    return *context().insertNewObject<T>(entity);
  }
  Protein* protein(ProteinGroup* group, const char* name) {
    auto* made = insert<Protein>("Protein");
    made->setName(name);
    made->setProteinGroup(group);
    return made;
  }
  static std::int64_t position(const ObjectList& list, const ManagedObject* object) {
    return std::ranges::find(list, object) - list.begin();
  }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptIdentificationElements> elements;
};

TEST_F(ScriptIdentificationElementsTest, APeptideIsNamedThroughItsProteinAndItsGroupAndNamesAreFoundExactly) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setName("Group");
  Protein* a = protein(group, "A");
  Protein* b = protein(group, "B");
  Protein* secondA = protein(group, "A");
  auto* peptide = insert<Peptide>("Peptide");
  peptide->setSequence("PEPTIDEK");
  peptide->setProtein(b);
  ASSERT_TRUE(context().save().has_value());

  const ObjectList sorted = elements->sortedElements(*group, "sortedProteins");
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_TRUE(std::ranges::is_sorted(sorted, [](ManagedObject* x, ManagedObject* y) { return compareObjectID(*x, *y) < 0; }));

  const std::optional<ScriptSpecifier> specifier = elements->objectSpecifier(*peptide);
  ASSERT_TRUE(specifier.has_value());
  EXPECT_EQ(specifier->key, "sortedPeptides");
  EXPECT_EQ(specifier->index, 0);
  EXPECT_EQ(specifier->uri, peptide->objectID().uriRepresentation());
  ASSERT_EQ(specifier->containerPath.size(), 2u) << "the group, then the protein";
  EXPECT_EQ(specifier->containerPath[0].key, "sortedProteinGroups");
  EXPECT_EQ(specifier->containerPath[1].key, "sortedProteins");
  EXPECT_EQ(specifier->containerPath[1].index, position(sorted, b));
  EXPECT_EQ(specifier->containerPath[1].uri, b->objectID().uriRepresentation());
  EXPECT_TRUE(specifier->toValue().dictionaryValue()->contains("container"));

  Indices both{position(sorted, a), position(sorted, secondA)};
  std::ranges::sort(both);
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedProteins", "A"), both);
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedProteins", "a"), Indices{}) << "case counts";
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedPeptides", "A"), Indices{}) << "a key it lacks";
  EXPECT_EQ(elements->indicesOfElementsNamed(*b, "sortedPeptides", "PEPTIDEK"), Indices{0});
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*group), Indices{});

  auto* stray = insert<Peptide>("Peptide");
  EXPECT_EQ(elements->objectSpecifier(*stray), std::nullopt) << "no protein";
  EXPECT_EQ(elements->objectSpecifierForObject(*group, *peptide), std::nullopt) << "not an element of the group";
}

TEST_F(ScriptIdentificationElementsTest, JoinedIdentificationsAreReachedThroughTheirJoinOnly) {
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  result->setDatabaseSearchResultName("Search");
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* identification = insert<ProteinID>("ProteinID");
  identification->setProteinIDName("P1");
  identification->setDatabaseSearchResult(result);
  auto* joined = insert<PeptideIDJoined>("PeptideIDJoined");
  joined->setSequence("AK");
  joined->setDatabaseSearchJoin(join);
  ASSERT_TRUE(context().save().has_value());

  const std::optional<ScriptSpecifier> ofJoined = elements->objectSpecifier(*joined);
  ASSERT_TRUE(ofJoined.has_value());
  EXPECT_EQ(ofJoined->key, "sortedPeptides");
  ASSERT_EQ(ofJoined->containerPath.size(), 1u);
  EXPECT_EQ(ofJoined->containerPath[0].key, "sortedDatabaseSearchGroups");
  EXPECT_EQ(elements->objectSpecifierForObject(*result, *joined), std::nullopt) << "never through a search result";
  EXPECT_EQ(elements->indicesOfElementsNamed(*result, "sortedProteins", "P1"), Indices{0});
  EXPECT_EQ(elements->indicesOfElementsNamed(*join, "unknownKey", "AK"), std::nullopt) << "a join leaves it to the caller";
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*join), std::nullopt);
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*result), Indices{});

  // The search result keeps its list: an identification added later joins it once it is empty.
  auto* later = insert<ProteinID>("ProteinID");
  later->setDatabaseSearchResult(result);
  EXPECT_EQ(elements->sortedElements(*result, "sortedProteins").size(), 1u) << "kept from its first use";
  ASSERT_TRUE(context().deleteObject(identification).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(elements->sortedElements(*result, "sortedProteins"), ObjectList{later}) << "made again once empty";
}

TEST_F(ScriptIdentificationElementsTest, ARemovalDeletesTheElementOrFailsOutsideTheListAndDeletesNothing) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  protein(group, "A");
  protein(group, "B");
  ASSERT_TRUE(context().save().has_value());
  for (std::int64_t outside : {std::int64_t{-1}, std::int64_t{2}, std::int64_t{1} << 40}) {
    const auto refused = elements->removeValueAtIndex(*group, outside, "sortedProteins");
    ASSERT_FALSE(refused.has_value()) << outside;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed);
  }
  EXPECT_TRUE(elements->removeValueAtIndex(*group, 0, "sortedPeptides").has_value()) << "another key does nothing";
  EXPECT_EQ(group->proteins().size(), 2u);
  ManagedObject* first = elements->sortedElements(*group, "sortedProteins").front();
  ASSERT_TRUE(elements->removeValueAtIndex(*group, 0, "sortedProteins").has_value());
  EXPECT_TRUE(first->isDeleted());
  EXPECT_TRUE(context().hasChanges()) << "not saved";
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(group->proteins().size(), 1u);
  EXPECT_EQ(group->numberOfProteins(), 1);
}

}  // namespace
}  // namespace tessivane
