// Protein groups: the member counts kept by saves and filled on first use, the peptides of all
// proteins and the copies of groups, proteins and peptides.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"

namespace tessivane {
namespace {

using ::testing::UnorderedElementsAre;

// Builds small trees of group, protein and peptide in a test store, with each link set from the
// child's side, and reads them back through the group. The count accessors answer a stored number
// once there is one, while peptides() walks the current tree, so the two can disagree until save()
// runs. storedCount() looks at the raw attribute beside the accessors to tell an answered count
// from a kept one. The copy tests then check which attributes and links reach the new objects.
class ProteinGroupEntitiesTest : public testing::IdentificationStoreTest {
protected:
  Protein* groupProtein(ProteinGroup* group, std::string name, std::initializer_list<const char*> sequences) {
    auto* inserted = insert<Protein>("Protein");
    inserted->setName(std::move(name));
    inserted->setProteinGroup(group);
    for (const char* sequence : sequences) {
      auto* member = insert<Peptide>("Peptide");
      member->setSequence(std::string(sequence));
      member->setProtein(inserted);
    }
    return inserted;
  }
  // Reads by key, so that looking does not itself fill the count as the accessors do; a value that
  // holds no 64-bit integer gives nullopt.
  std::optional<std::int64_t> storedCount(ProteinGroup& group, std::string_view key) {
    Expected<PropertyValue> value = group.valueForKey(key);
    const auto* count = std::get_if<std::int64_t>(&*value);
    return count != nullptr ? std::optional(*count) : std::nullopt;
  }
};

TEST_F(ProteinGroupEntitiesTest, EmptyGroupCountsZeroAndStoresNothing) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  EXPECT_TRUE(group->peptides().empty());
  EXPECT_EQ(group->numberOfProteins(), 0);
  EXPECT_EQ(group->numberOfPeptides(), 0);
  // Read after both accessors have run: an answer of 0 is not written back, so a group filled
  // later is still counted on its next use.
  EXPECT_EQ(storedCount(*group, "numberOfProteins"), std::nullopt);
}

TEST_F(ProteinGroupEntitiesTest, StaleCountsStandUntilTheNextSave) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  groupProtein(group, "A", {"PEPTIDE", "ELVIS"});
  EXPECT_EQ(group->numberOfProteins(), 1) << "counted on first use";
  EXPECT_EQ(group->numberOfPeptides(), 2);
  EXPECT_EQ(storedCount(*group, "numberOfPeptides"), 2);

  groupProtein(group, "B", {"LIVES"});
  EXPECT_EQ(group->numberOfProteins(), 1) << "a stored count that is not 0 is answered as it stands";
  // The peptides are gathered from both proteins, 2 + 1 = 3, although the stored protein count
  // still says 1.
  EXPECT_EQ(group->peptides().size(), 3u);
  save();
  EXPECT_EQ(group->numberOfProteins(), 2) << "the save brought the counts up to date";
  EXPECT_EQ(group->numberOfPeptides(), 3);
  EXPECT_FALSE(group->requiresMembersCount());
}

TEST_F(ProteinGroupEntitiesTest, CopyOfAGroupCopiesProteinsAndPeptidesButNoLinks) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  group->setName("Kinases");
  group->setO18LabellingDegree(0.5);
  Protein* kinase = groupProtein(group, "A", {"PEPTIDE", "ELVIS"});
  // The copy is compared byte for byte, so these bytes need not form a readable archive.
  kinase->setQuantity(ArchivedBytes{Data{1, 2, 3}});
  groupProtein(group, "B", {"LIVES"});
  save();

  Expected<ProteinGroup*> copied = group->objectStoreCopy();
  ASSERT_TRUE(copied.has_value()) << copied.error().description();
  ProteinGroup* copy = *copied;
  EXPECT_EQ(copy->name(), "Kinases copy");
  EXPECT_EQ(copy->o18LabellingDegree(), 0.5);
  EXPECT_TRUE(copy->ionVolumeGroups().empty());
  EXPECT_EQ(copy->chromatogram(), nullptr);
  std::vector<std::string> sequences;
  // A missing sequence becomes an empty string and fails the match below.
  for (const Peptide* peptide : copy->peptides()) sequences.push_back(peptide->sequence().value_or(""));
  EXPECT_THAT(sequences, UnorderedElementsAre("PEPTIDE", "ELVIS", "LIVES"));
  for (const Protein* protein : copy->proteins()) {
    EXPECT_NE(protein->proteinGroup(), group);
    if (protein->name() == "A") {
      EXPECT_EQ(protein->quantity(), (ArchivedBytes{Data{1, 2, 3}})) << "quantities copied";
    }
  }
  EXPECT_EQ(group->proteins().size(), 2u) << "the source keeps its proteins";
  save();
  EXPECT_EQ(copy->numberOfProteins(), 2);

  // Without a name there is nothing to append " copy" to, so the copy stays unnamed too.
  auto* unnamed = insert<ProteinGroup>("ProteinGroup");
  Expected<ProteinGroup*> unnamedCopy = unnamed->objectStoreCopy();
  ASSERT_TRUE(unnamedCopy.has_value());
  EXPECT_EQ((*unnamedCopy)->name(), std::nullopt);
}

TEST_F(ProteinGroupEntitiesTest, PeptideCopyKeepsNoIdentifications) {
  auto* grouped = insert<Peptide>("Peptide");
  grouped->setSequence(std::string("PEPTIDE"));
  grouped->setChargeState(2);
  PeptideID* identification = peptide(nullptr, nullptr, "PEPTIDE");
  // Gives the source an identification, so that the copy's empty list shows a link left behind and
  // not one that was never there.
  identification->setReferencePeptide(grouped);
  Expected<Peptide*> copy = grouped->objectStoreCopy();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ((*copy)->sequence(), "PEPTIDE");
  EXPECT_EQ((*copy)->chargeState(), 2);
  EXPECT_TRUE((*copy)->peptideIDs().empty());
  EXPECT_EQ((*copy)->protein(), nullptr);
  EXPECT_TRUE((*copy)->requiresFormatting());
}

}  // namespace
}  // namespace tessivane
