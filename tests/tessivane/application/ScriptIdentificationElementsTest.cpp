// How scripts reach the elements of protein groups, proteins, search results and search groups:
// the references of elements with their containers' path, name and index lookups, the kept lists of
// search results, and deletions.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundations/Sorting.h"
#include "platform/store/FetchRequest.h"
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

// Builds small trees of containers and elements in a store and checks how scripts address, find,
// remove and add those elements. A container and a list key select a sorted list, and positions in
// that list are the indices used by references, name lookups and removals alike. A reference also
// carries the path of its containers, outermost first. Removals leave the save to the caller.
// Search results differ from the other containers in that they keep a list once it has been used.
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
  // Links the protein from its own side, by setting its group; the group then lists and counts it.
  // Names may repeat, which the name lookup test relies on.
  Protein* protein(ProteinGroup* group, const char* name) {
    auto* made = insert<Protein>("Protein");
    made->setName(name);
    made->setProteinGroup(group);
    return made;
  }
  // An object that is not in the list gives the list's size, one past the last valid index, so it
  // cannot pass for a real position.
  static std::int64_t position(const ObjectList& list, const ManagedObject* object) {
    return std::ranges::find(list, object) - list.begin();
  }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  // The elements object is built on the library and declared after it, so it is destroyed first.
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptIdentificationElements> elements;
};

TEST_F(ScriptIdentificationElementsTest, APeptideIsNamedThroughItsProteinAndItsGroupAndNamesAreFoundExactly) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setName("Group");
  // Two proteins share the name A, so a lookup by name has to return more than one index.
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

  // No container is passed: the path is found by going up from the peptide to its protein and on
  // to the protein's group.
  const std::optional<ScriptSpecifier> specifier = elements->objectSpecifier(*peptide);
  ASSERT_TRUE(specifier.has_value());
  EXPECT_EQ(specifier->key, "sortedPeptides");
  EXPECT_EQ(specifier->index, 0);
  EXPECT_EQ(specifier->uri, peptide->objectID().uriRepresentation());
  // Asserted before the entries are used by index.
  ASSERT_EQ(specifier->containerPath.size(), 2u) << "the group, then the protein";
  EXPECT_EQ(specifier->containerPath[0].key, "sortedProteinGroups");
  EXPECT_EQ(specifier->containerPath[1].key, "sortedProteins");
  // B's index depends on the object IDs of the three proteins, so it is compared with its place in
  // the sorted list.
  EXPECT_EQ(specifier->containerPath[1].index, position(sorted, b));
  EXPECT_EQ(specifier->containerPath[1].uri, b->objectID().uriRepresentation());
  EXPECT_TRUE(specifier->toValue().dictionaryValue()->contains("container"));

  // Indices come back in ascending order, whichever A has the lower ID. If the list is second A,
  // B, first A, the positions are 2 and 0 and the expected answer is 0, 2.
  Indices both{position(sorted, a), position(sorted, secondA)};
  std::ranges::sort(both);
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedProteins", "A"), both);
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedProteins", "a"), Indices{}) << "case counts";
  // For a protein group an unknown key gives an empty answer, meaning no match. A search group
  // gives nullopt instead, as the next test shows.
  EXPECT_EQ(elements->indicesOfElementsNamed(*group, "sortedPeptides", "A"), Indices{}) << "a key it lacks";
  // A peptide is looked up by its sequence, which serves as its name.
  EXPECT_EQ(elements->indicesOfElementsNamed(*b, "sortedPeptides", "PEPTIDEK"), Indices{0});
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*group), Indices{});

  auto* stray = insert<Peptide>("Peptide");
  EXPECT_EQ(elements->objectSpecifier(*stray), std::nullopt) << "no protein";
  // The container must hold the element directly; this peptide lies one level deeper, under
  // protein B.
  EXPECT_EQ(elements->objectSpecifierForObject(*group, *peptide), std::nullopt) << "not an element of the group";
}

TEST_F(ScriptIdentificationElementsTest, JoinedIdentificationsAreReachedThroughTheirJoinOnly) {
  // Two separate trees: a search result with a protein identification, and a search group with a
  // joined peptide. The checks below make sure that neither reaches into the other.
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
  // The search group is itself an element of the library, so the path has this one entry.
  EXPECT_EQ(ofJoined->containerPath[0].key, "sortedDatabaseSearchGroups");
  EXPECT_EQ(elements->objectSpecifierForObject(*result, *joined), std::nullopt) << "never through a search result";
  EXPECT_EQ(elements->indicesOfElementsNamed(*result, "sortedProteins", "P1"), Indices{0});
  EXPECT_EQ(elements->indicesOfElementsNamed(*join, "unknownKey", "AK"), std::nullopt) << "a join leaves it to the caller";
  // The same difference applies to other kinds of specifier: nullopt hands the question back to
  // the caller, while an empty list is a final answer of none.
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*join), std::nullopt);
  EXPECT_EQ(ScriptIdentificationElements::indicesOfOtherSpecifiers(*result), Indices{});

  // The search result keeps its list: an identification added later joins it once it is empty.
  auto* later = insert<ProteinID>("ProteinID");
  later->setDatabaseSearchResult(result);
  // The lookups above have already used this list, so the identification added since is missing
  // and the size is 1 and not 2.
  EXPECT_EQ(elements->sortedElements(*result, "sortedProteins").size(), 1u) << "kept from its first use";
  // Deleting the only kept identification empties the list. An empty list is fetched again at the
  // next use, and that is when the later one appears.
  ASSERT_TRUE(context().deleteObject(identification).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(elements->sortedElements(*result, "sortedProteins"), ObjectList{later}) << "made again once empty";
}

TEST_F(ScriptIdentificationElementsTest, ARemovalDeletesTheElementOrFailsOutsideTheListOrItsKeysAndDeletesNothing) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  protein(group, "A");
  protein(group, "B");
  ASSERT_TRUE(context().save().has_value());
  // The valid indices are 0 and 1, so -1 and 2 lie just outside. The value 1 << 40 has 32 zero low
  // bits and would become a valid 0 if it were cut to 32 bits. The last pair has a valid index but
  // a key the group lacks.
  const std::pair<std::int64_t, std::string_view> refusals[] = {
      {-1, "sortedProteins"}, {2, "sortedProteins"}, {std::int64_t{1} << 40, "sortedProteins"}, {0, "sortedPeptides"}};
  for (const auto& [index, key] : refusals) {
    const auto refused = elements->removeValueAtIndex(*group, index, key);
    ASSERT_FALSE(refused.has_value()) << key << " " << index;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed);
  }
  // Still both proteins after four refusals.
  EXPECT_EQ(group->proteins().size(), 2u);
  // Fetched before the removal, because afterwards the list no longer leads to this element.
  ManagedObject* first = elements->sortedElements(*group, "sortedProteins").front();
  ASSERT_TRUE(elements->removeValueAtIndex(*group, 0, "sortedProteins").has_value());
  EXPECT_TRUE(first->isDeleted());
  // The removal is only pending in the context until the save below; the group's list and its
  // count are read after that.
  EXPECT_TRUE(context().hasChanges()) << "not saved";
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(group->proteins().size(), 1u);
  EXPECT_EQ(group->numberOfProteins(), 1);
}

TEST_F(ScriptIdentificationElementsTest, RecordsMakeProteinsAndPeptidesFromTheirAttributesOnlyOrNothingAtAll) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  ASSERT_TRUE(context().save().has_value());
  // Taken as a baseline, so the check below is about the increase and does not depend on what a
  // new group starts with.
  const std::int64_t proteinsBefore = group->numberOfProteins();
  // Each record has one attribute and one key that is none. Such keys are skipped here and the
  // protein is still made, whereas the make command refuses the whole request over an unknown key.
  const Value::Dictionary two{{"resolvedKeyDictionaryArray",
                               Value::Array{Value::Dictionary{{"name", "P1"}, {"managedObjectContext", "x"}},
                                            Value::Dictionary{{"name", "P2"}, {"proteinGroup", "elsewhere"}}}}};
  auto made = ScriptIdentificationElements::addElement(*group, two);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  ASSERT_EQ(made->size(), 2u);
  EXPECT_EQ(dynamic_cast<Protein*>((*made)[0])->name(), "P1") << "record order";
  // The group comes from the container the call was made on, not from the "elsewhere" in the
  // record.
  EXPECT_EQ(dynamic_cast<Protein*>((*made)[1])->proteinGroup(), group) << "a relationship is no record key";
  EXPECT_EQ(group->numberOfProteins(), proteinsBefore + 2);

  auto* protein = dynamic_cast<Protein*>((*made)[0]);
  const std::int64_t peptidesBefore = group->numberOfPeptides();
  // The container decides what is made: the same argument key gives proteins for a group and
  // peptides for a protein.
  auto peptides = ScriptIdentificationElements::addElement(
      *protein, {{"resolvedKeyDictionaryArray", Value::Array{Value::Dictionary{{"sequence", "PEPTIDEK"}}}}});
  ASSERT_TRUE(peptides.has_value());
  EXPECT_EQ(dynamic_cast<Peptide*>(peptides->front())->protein(), protein);
  // The peptide was added to the protein, yet the group's own peptide count has to rise with it.
  EXPECT_EQ(group->numberOfPeptides(), peptidesBefore + 1);

  struct Case {
    const char* name;
    ManagedObject* container;
    Value::Dictionary arguments;
  };
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  // In the third row P3 is valid and only the second record is wrong, so a protein made for the
  // first record must be gone again after the refusal. The last row uses a valid record on a
  // search result, which makes no elements.
  const Case bad[] = {
      {"no records", group, {}},
      {"a record that is no dictionary", group, {{"resolvedKeyDictionaryArray", Value::Array{Value(1)}}}},
      {"a value of the wrong type", group,
       {{"resolvedKeyDictionaryArray", Value::Array{Value::Dictionary{{"name", "P3"}},
                                                    Value::Dictionary{{"name", Value::Array{}}}}}}},
      {"a container that makes nothing", result,
       {{"resolvedKeyDictionaryArray", Value::Array{Value::Dictionary{{"name", "P4"}}}}}},
  };
  for (const Case& c : bad) {
    const auto countProteins = [this] {
      Expected<ObjectList> all = context().executeFetchRequest(FetchRequest{.entityName = "Protein"});
      return all ? all->size() : 0;
    };
    // P1 and P2 from above are still in the store, so the count is compared before and after each
    // call and not with 0.
    const std::size_t proteins = countProteins();
    auto refused = ScriptIdentificationElements::addElement(*c.container, c.arguments);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().number, ScriptCommand::commandFailed) << c.name;
    EXPECT_EQ(countProteins(), proteins) << c.name << ": nothing left made";
  }
}

}  // namespace
}  // namespace tessivane
