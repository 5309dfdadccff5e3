// The texts and property rows of search results, search groups, protein groups, proteins and
// sequences: descriptions from the counters, the rows shown and their content, edits through rows.
#include <any>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

// Keeps the order and any repeats of the rows, so ElementsAre on the result checks both which rows
// are shown and their sequence.
std::vector<std::string> labelsOf(const std::vector<PropertyDescriptor>& rows) {
  std::vector<std::string> labels;
  for (const PropertyDescriptor& row : rows) labels.push_back(row.propertyName());
  return labels;
}

// The answer refers into rows, so the vector has to outlive it; the tests keep rows in a named
// local for this. Labels are compared exactly, with their colon and trailing spaces, and the first
// match wins.
const PropertyDescriptor& rowLabelled(const std::vector<PropertyDescriptor>& rows, std::string_view label) {
  for (const PropertyDescriptor& row : rows)
    if (row.propertyName() == label) return row;
  // A missing row ends the test with its label in the message, as there is no row to return a
  // reference to.
  throw std::runtime_error("no row " + std::string(label));
}

std::string textOf(const PropertyDescriptor& row) {
  const std::any content = row.attributeContent();
  return content.has_value() ? std::any_cast<std::string>(content) : std::string("<none>");
}

std::vector<std::string> linesOf(const PropertyDescriptor& row) {
  const std::any content = row.relationshipContent();
  return content.has_value() ? std::any_cast<std::vector<std::string>>(content) : std::vector<std::string>{"<none>"};
}

class IdentificationDescriptionsTest : public testing::IdentificationStoreTest {
protected:
  // Makes one chromatogram per name, in the order given, and puts them into a group named
  // "Series". An empty string still makes a member, one with an empty name.
  ChromatogramGroup* chromatogramGroup(std::initializer_list<const char*> names) {
    auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
    group->setChromatogramGroupName("Series");
    for (const char* name : names) {
      auto* chromatogram = insert<Chromatogram>("Chromatogram");
      chromatogram->setChromatogramName(std::string(name));
      // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so compiles
      // only in void functions.
      EXPECT_TRUE(group->mutableChromatograms().insert(chromatogram).has_value());
    }
    return group;
  }
};

TEST_F(IdentificationDescriptionsTest, ResultDescriptionsFollowTheStoredCounters) {
  struct Case {
    std::int64_t proteins;
    std::int64_t peptides;
    const char* description;
  };
  // A zero counter drops its part of the long text, so {0, 3} reads "3 peptides" and {0, 0} reads
  // as nothing. The short text prints both numbers even when they are zero.
  const Case cases[] = {{0, 3, "3 peptides"}, {2, 0, "2 proteins"}, {2, 5, "2 proteins with 5 peptides"}, {0, 0, ""}};
  for (const Case& c : cases) {
    DatabaseSearchResult* search = result();
    search->setNumberOfProteins(c.proteins);
    search->setNumberOfPeptides(c.peptides);
    EXPECT_EQ(search->objectDescription(), c.description);
    EXPECT_EQ(search->shortObjectDescription(),
              "(" + std::to_string(c.proteins) + " proteins, " + std::to_string(c.peptides) + " peptides)");
    EXPECT_EQ(search->kindOfObject(), "Database Search Result");
  }
  auto* group = insert<ProteinGroup>("ProteinGroup");
  // Unlike a search result, a protein group with 0 proteins and 3 peptides has no description at
  // all.
  group->setNumberOfProteins(0);
  group->setNumberOfPeptides(3);
  EXPECT_EQ(group->objectDescription(), "") << "peptides alone are not described";
  group->setNumberOfProteins(2);
  EXPECT_EQ(group->objectDescription(), "2 proteins with 3 peptides");
  EXPECT_EQ(group->shortObjectDescription(), "(2 - 3)");
  EXPECT_EQ(group->contentName(), "(2 proteins, 3 peptides)");
  // Until here contentName was the bracketed counts alone; a name goes in front of them, separated
  // by a space.
  group->setName("Kinases");
  EXPECT_EQ(group->contentName(), "Kinases (2 proteins, 3 peptides)");
}

TEST_F(IdentificationDescriptionsTest, ResultRowsAppearAsThereIsSomethingToShow) {
  DatabaseSearchResult* search = result("Run A");
  search->setNumberOfProteins(12345);
  search->setNumberOfPeptides(2);
  // No engine, chromatogram or group is set yet, so just the four basic rows appear.
  EXPECT_THAT(labelsOf(search->propertiesDescription()),
              ElementsAre("Name: ", "No. of Proteins: ", "No. of Peptides: ", "Raw File Name: "));
  search->setTypeOfSearchEngine(std::string());
  EXPECT_EQ(search->propertiesDescription().size(), 4u) << "an empty engine type shows no row";

  search->setTypeOfSearchEngine(std::string("Mascot"));
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  chromatogram->setChromatogramName(std::string("run 1"));
  search->setChromatogram(chromatogram);
  // The names are out of order and one is empty, so the content row has to sort them and leave out
  // the unnamed one: "b", "", "a" becomes "a", "b".
  search->setChromatogramGroup(chromatogramGroup({"b", "", "a"}));
  const std::vector<PropertyDescriptor> rows = search->propertiesDescription();
  EXPECT_THAT(labelsOf(rows), ElementsAre("Name: ", "No. of Proteins: ", "No. of Peptides: ", "Raw File Name: ",
                                          "Search Engine: ", "Chromatogram: ", "Chrom. Group: ",
                                          "Chrom. Group Content: "));
  EXPECT_EQ(textOf(rowLabelled(rows, "No. of Proteins: ")), "12 345");
  EXPECT_EQ(textOf(rowLabelled(rows, "Search Engine: ")), "Mascot");
  EXPECT_EQ(textOf(rowLabelled(rows, "Chromatogram: ")), "run 1");
  EXPECT_EQ(textOf(rowLabelled(rows, "Chrom. Group: ")), "Series");
  EXPECT_THAT(linesOf(rowLabelled(rows, "Chrom. Group Content: ")), ElementsAre("a", "b"));
  EXPECT_TRUE(rowLabelled(rows, "Name: ").editable());
  EXPECT_FALSE(rowLabelled(rows, "No. of Proteins: ").editable());
}

TEST_F(IdentificationDescriptionsTest, GroupOfUnnamedChromatogramsShowsAnEmptyContentRow) {
  DatabaseSearchResult* search = result("Run A");
  search->setChromatogramGroup(chromatogramGroup({"", ""}));
  const std::vector<PropertyDescriptor> rows = search->propertiesDescription();
  EXPECT_TRUE(linesOf(rowLabelled(rows, "Chrom. Group Content: ")).empty());
}

TEST_F(IdentificationDescriptionsTest, EditingTheNameRowRenamesAndTellsObservers) {
  DatabaseSearchResult* search = result("Run A");
  int objectNameChanges = 0;
  // The observer counts through a reference to the local above, which is declared first and
  // therefore destroyed after the subscription.
  Subscription observer = search->observe("objectName", [&](const Change&) { ++objectNameChanges; });
  const std::vector<PropertyDescriptor> rows = search->propertiesDescription();
  ASSERT_TRUE(rowLabelled(rows, "Name: ").setAttributeContent(Value(std::string("Run B"))).has_value());
  EXPECT_EQ(search->objectName(), "Run B");
  // These rows were fetched before the edit, so reading "Run B" from them shows that they hold no
  // copy of the old name.
  EXPECT_EQ(textOf(rowLabelled(rows, "Name: ")), "Run B") << "the rows show the current state";
  EXPECT_EQ(objectNameChanges, 1);
}

TEST_F(IdentificationDescriptionsTest, RowsAnswerNothingOnceTheirObjectIsGone) {
  DatabaseSearchResult* search = result("Run A");
  const std::vector<PropertyDescriptor> rows = search->propertiesDescription();
  // From here on the test uses the rows alone and no longer touches search.
  context().reset();
  EXPECT_EQ(textOf(rowLabelled(rows, "Name: ")), "<none>");
  EXPECT_EQ(textOf(rowLabelled(rows, "No. of Peptides: ")), "<none>");
}

TEST_F(IdentificationDescriptionsTest, SearchGroupTexts) {
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->setNumberOfDatabaseSearches(1);
  join->setNumberOfProteins(0);
  join->setNumberOfPeptides(0);
  // One search takes the singular, and the zero counts are left out here but kept in the short
  // text.
  EXPECT_EQ(join->objectDescription(), "1 database search");
  EXPECT_EQ(join->shortObjectDescription(), "(1 search, 0 proteins, 0 peptides)");
  join->setNumberOfDatabaseSearches(3);
  join->setNumberOfProteins(4);
  join->setNumberOfPeptides(9);
  EXPECT_EQ(join->objectDescription(), "3 database searches with 4 proteins and 9 peptides");
  EXPECT_EQ(join->shortObjectDescription(), "(3 searches, 4 proteins, 9 peptides)");
  EXPECT_EQ(join->contentName(), "(3 searches, 4 proteins, 9 peptides)");
  join->setName("Pooled");
  EXPECT_EQ(join->contentName(), "Pooled (3 searches, 4 proteins, 9 peptides)");
  EXPECT_EQ(join->kindOfObject(), "Database Search Group");

  EXPECT_THAT(labelsOf(join->propertiesDescription()), ElementsAre("Name: ", "No. of Proteins: ", "No. of Peptides: "));
  // Inserted as B, then A, then one made without a name; the row is expected to list "A run", "B
  // run".
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(result("B run")).has_value());
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(result("A run")).has_value());
  ASSERT_TRUE(join->mutableDatabaseSearchResults().insert(result()).has_value());
  join->setChromatogramGroup(chromatogramGroup({"x"}));
  const std::vector<PropertyDescriptor> rows = join->propertiesDescription();
  EXPECT_THAT(labelsOf(rows), ElementsAre("Name: ", "No. of Proteins: ", "No. of Peptides: ", "Search Results: ",
                                          "Chrom. Group: ", "Chrom. Group Content: "));
  // The stored counter is still 4 from above, yet the row says 0, since no protein was joined; the
  // descriptions use the stored counters instead.
  EXPECT_EQ(textOf(rowLabelled(rows, "No. of Proteins: ")), "0") << "a live count of the joined proteins";
  EXPECT_THAT(linesOf(rowLabelled(rows, "Search Results: ")), ElementsAre("A run", "B run"));
}

TEST_F(IdentificationDescriptionsTest, ProteinGroupRows) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setName("Kinases");
  group->setO18LabellingDegree(0.5);
  auto* kinase = insert<Protein>("Protein");
  // Membership is set from the member's side, here and for the peptides below. The test sets no
  // counters, so the 1 protein and 2 peptides expected in the rows have to come from these links.
  kinase->setProteinGroup(group);
  for (const char* sequence : {"PEPTIDE", "ELVIS"}) {
    auto* member = insert<Peptide>("Peptide");
    member->setSequence(std::string(sequence));
    member->setProtein(kinase);
  }
  EXPECT_EQ(kinase->objectDescription(), "2 peptides");
  EXPECT_EQ(kinase->kindOfObject(), "Protein");
  const std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  // The labelling label ends in two spaces, and the lookups below have to repeat both.
  EXPECT_THAT(labelsOf(rows), ElementsAre("Name: ", "No. of Proteins: ", "No. of Peptides: ", "18O-Labelling:  "));
  EXPECT_EQ(textOf(rowLabelled(rows, "No. of Proteins: ")), "1");
  EXPECT_EQ(textOf(rowLabelled(rows, "No. of Peptides: ")), "2");
  EXPECT_TRUE(rowLabelled(rows, "18O-Labelling:  ").editable());
  ASSERT_TRUE(rowLabelled(rows, "18O-Labelling:  ").setAttributeContent(Value(0.25)).has_value());
  // Exact comparison works because 0.25 has an exact binary form; it differs from the 0.5 set
  // earlier, so the edit must have reached the group.
  EXPECT_EQ(group->o18LabellingDegree(), 0.25);
}

TEST_F(IdentificationDescriptionsTest, SequenceTextsAndCopy) {
  auto* stored = insert<Sequence>("Sequence");
  stored->setSequenceName("Insulin B");
  stored->setValue("FVNQHLCG");
  // Eight letters are cut to the first three and the last three around an ellipsis, while the six
  // letters set next are shown whole.
  EXPECT_EQ(stored->shortObjectDescription(), "FVN…LCG");
  stored->setValue("FVNQHL");
  EXPECT_EQ(stored->shortObjectDescription(), "FVNQHL");
  EXPECT_EQ(stored->objectDescription(), "FVNQHL");
  EXPECT_EQ(stored->objectName(), "Insulin B");
  const std::vector<PropertyDescriptor> rows = stored->propertiesDescription();
  EXPECT_THAT(labelsOf(rows), ElementsAre("Name: ", "Sequence: "));
  EXPECT_EQ(textOf(rowLabelled(rows, "Sequence: ")), "FVNQHL");

  Expected<Sequence*> copy = stored->objectStoreCopy();
  // Has to stop the test on failure, because the lines below dereference copy.
  ASSERT_TRUE(copy.has_value());
  // The copy gets " copy" added to its name and keeps the sequence unchanged.
  EXPECT_EQ((*copy)->sequenceName(), "Insulin B copy");
  EXPECT_EQ((*copy)->value(), "FVNQHL");
}

}  // namespace
}  // namespace tessivane
