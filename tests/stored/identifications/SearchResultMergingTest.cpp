// Merging search results: identity of proteins and peptides by their attributes, moving or copying,
// deleting the sources, duplicate sources, the target among the sources and failed saves.
#include <algorithm>
#include <memory>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "platform/store/FetchRequest.h"
#include "stored/identifications/SearchResultMerging.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// "accession/name: sequence+charge, ..." for each protein of a result, sorted, so that two
// results compare by content.
std::vector<std::string> contentOf(const DatabaseSearchResult& result) {
  // Starts from the result's proteins, so a peptide without a protein does not appear here.
  // Nothing is made unique either: a peptide that was wrongly copied twice shows up twice in its
  // line and fails the comparison.
  std::vector<std::string> lines;
  for (const ProteinID* protein : result.proteinID()) {
    std::vector<std::string> peptides;
    // An absent charge is written as 0, so the text cannot tell an absent charge from a charge of
    // 0, and modifications are not written at all. A test that depends on either has to check it
    // in another way.
    for (const PeptideID* peptide : protein->peptideID())
      peptides.push_back(peptide->sequence().value_or("-") + "+" + std::to_string(peptide->charge().value_or(0)));
    std::ranges::sort(peptides);
    std::string line = protein->proteinAccession().value_or("-") + "/" + protein->proteinIDName().value_or("-") + ":";
    for (const std::string& peptide : peptides) line += " " + peptide;
    lines.push_back(line);
  }
  std::ranges::sort(lines);
  return lines;
}

// Supplies two overlapping sources and an empty target. A test that uses a, b or target has to
// call makeTwoSources first; the other tests build their own results.
class SearchResultMergingTest : public testing::IdentificationStoreTest {
protected:
  // A: P1 (AAA, BBB), P2 (CCC); B: P1 (BBB, DDD), P3 (EEE).
  void makeTwoSources() {
    // The overlap is deliberate: protein P1 has the same accession and name in both results, and
    // peptide BBB hangs under both. Four source proteins with six peptides therefore merge into
    // three proteins with five peptides.
    a = result("A");
    ProteinID* a1 = protein(a, "P1", "one");
    peptide(a, a1, "AAA");
    peptide(a, a1, "BBB");
    peptide(a, protein(a, "P2", "two"), "CCC");
    b = result("B");
    ProteinID* b1 = protein(b, "P1", "one");
    peptide(b, b1, "BBB");
    peptide(b, b1, "DDD");
    peptide(b, protein(b, "P3", "three"), "EEE");
    // The target is saved while still empty, so whatever it holds after a merge came from the
    // sources.
    target = result("merged");
    save();
  }
  // Counts all objects of an entity, whoever owns them. That finds leftovers which contentOf
  // cannot see, because contentOf only follows one result's proteins.
  std::int64_t countOf(std::string_view entity) {
    FetchRequest request;
    request.entityName = std::string(entity);
    return *context().countForFetchRequest(request);
  }

  // Null until makeTwoSources runs. After a merge with deletion, a and b point to deleted objects
  // and must not be read any more.
  DatabaseSearchResult* a = nullptr;
  DatabaseSearchResult* b = nullptr;
  DatabaseSearchResult* target = nullptr;
};

// The expected union of both sources. The +2 is the charge peptide() gives when the call names
// none. P1 takes AAA and BBB from A and only DDD from B, as BBB is already there.
const std::vector<std::string> mergedAB{"P1/one: AAA+2 BBB+2 DDD+2", "P2/two: CCC+2", "P3/three: EEE+2"};

TEST_F(SearchResultMergingTest, WithoutDeletionTheTargetReceivesCopies) {
  makeTwoSources();
  DatabaseSearchResult* sources[] = {a, b};
  ASSERT_TRUE(importDatabaseSearchResults(*target, sources, false).has_value());

  EXPECT_EQ(contentOf(*target), mergedAB);
  // Both sources still have their own BBB: the target got copies, and the duplicate was passed
  // over without being removed from its source.
  EXPECT_EQ(contentOf(*a), (std::vector<std::string>{"P1/one: AAA+2 BBB+2", "P2/two: CCC+2"}));
  EXPECT_EQ(contentOf(*b), (std::vector<std::string>{"P1/one: BBB+2 DDD+2", "P3/three: EEE+2"}));
  // Asks the result's own peptide relationship, not the one through the proteins that contentOf
  // uses. Six source peptides less the shared BBB make 5.
  EXPECT_EQ(target->peptideID().size(), 5u);
  // The test itself does not save after the import, so a context without changes shows that the
  // import did.
  EXPECT_FALSE(context().hasChanges()) << "each source is saved";
  EXPECT_EQ(target->numberOfProteins(), std::nullopt) << "the counters are the caller's";
  // A copied peptide must refer to the target as its result, not to the source it was copied from.
  for (const PeptideID* peptide : target->peptideID()) EXPECT_EQ(peptide->databaseSearchResult(), target);
}

TEST_F(SearchResultMergingTest, WithDeletionObjectsChangeOwnerAndDuplicatesGo) {
  makeTwoSources();
  // The addresses are collected before the merge because the sources are gone afterwards. They are
  // only compared, never followed, since some of these objects have been deleted by then.
  std::set<const ManagedObject*> former;
  for (DatabaseSearchResult* source : {a, b}) {
    for (const ProteinID* protein : source->proteinID()) former.insert(protein);
    for (const PeptideID* peptide : source->peptideID()) former.insert(peptide);
  }
  DatabaseSearchResult* sources[] = {a, b};
  ASSERT_TRUE(importDatabaseSearchResults(*target, sources, true).has_value());

  EXPECT_EQ(contentOf(*target), mergedAB);
  for (const ProteinID* protein : target->proteinID()) EXPECT_TRUE(former.contains(protein)) << "nothing copied";
  for (const PeptideID* peptide : target->peptideID()) EXPECT_TRUE(former.contains(peptide));
  // Both sources are deleted and the target alone remains. Of the four source proteins three
  // remain, because the P1 of B was merged into the P1 that came from A.
  EXPECT_EQ(countOf("DatabaseSearchResult"), 1);
  EXPECT_EQ(countOf("ProteinID"), 3);
  EXPECT_EQ(countOf("PeptideID"), 5) << "the duplicate BBB went with its source protein";
}

// The match is not symmetric. A name absent in the target equals an empty one in the source, but
// an empty name in the target does not equal an absent one in the source. Swapping the two sides
// in the comparison would break the first two cases.
TEST_F(SearchResultMergingTest, AttributeMatchTreatsAbsentAndEmptyOneWay) {
  struct Case {
    const char* what;
    std::optional<std::string> targetName;
    std::optional<std::string> sourceName;
    bool identical;
  };
  const Case cases[] = {
      {"absent in target, empty in source", std::nullopt, "", true},
      {"empty in target, absent in source", "", std::nullopt, false},
      {"both absent", std::nullopt, std::nullopt, true},
      {"both empty", "", "", true},
      {"equal", "alpha", "alpha", true},
      {"different", "alpha", "Alpha", false},
      {"absent in target, present in source", std::nullopt, "alpha", false},
  };
  // The accession is P1 on both sides in each case, so the name alone decides. One protein
  // afterwards means the source protein was matched, two mean it was added as a separate one.
  for (const Case& c : cases) {
    DatabaseSearchResult* merged = result();
    protein(merged, "P1", c.targetName);
    DatabaseSearchResult* source = result();
    protein(source, "P1", c.sourceName);
    DatabaseSearchResult* sources[] = {source};
    ASSERT_TRUE(importDatabaseSearchResults(*merged, sources, false).has_value()) << c.what;
    EXPECT_EQ(merged->proteinID().size(), c.identical ? 1u : 2u) << c.what;
  }
}

TEST_F(SearchResultMergingTest, PeptidesAreIdenticalBySequenceModificationAndCharge) {
  DatabaseSearchResult* merged = result();
  // The source protein matches this one, as both are P1 without a name, so the comparison moves on
  // to the peptides below them.
  ProteinID* held = protein(merged, "P1");
  peptide(merged, held, "PEPTIDE", 2, std::nullopt);
  peptide(merged, held, "ELVIS", std::nullopt);
  DatabaseSearchResult* source = result();
  ProteinID* incoming = protein(source, "P1");
  peptide(source, incoming, "PEPTIDE", 2, "");         // matches: the target's modification is absent
  peptide(source, incoming, "PEPTIDE", 3, "");         // another charge
  peptide(source, incoming, "PEPTIDE", 2, "Oxidation"); // another modification
  peptide(source, incoming, "ELVIS", 0);               // an absent charge counts as 0
  DatabaseSearchResult* sources[] = {source};
  ASSERT_TRUE(importDatabaseSearchResults(*merged, sources, false).has_value());
  // Two held peptides and four incoming ones, of which two match, leave four. PEPTIDE+2 is listed
  // twice because contentOf omits the modification: one is the held peptide, the other has
  // Oxidation.
  EXPECT_THAT(contentOf(*merged), ElementsAre("P1/-: ELVIS+0 PEPTIDE+2 PEPTIDE+2 PEPTIDE+3"));
  EXPECT_EQ(held->peptideID().size(), 4u);
}

TEST_F(SearchResultMergingTest, SourceListedTwiceIsMergedOnceAndTheTargetIsSkipped) {
  makeTwoSources();
  // P9 occurs in neither source, so its line shows that the target's own content survives a merge
  // in which the target is also listed as a source.
  peptide(target, protein(target, "P9"), "OWN");
  save();
  // Deletion is on, which makes the repeats matter: the second a names a source that is already
  // merged and deleted, and treating the target as a source would delete the result being filled.
  DatabaseSearchResult* sources[] = {a, target, a, b, target};
  ASSERT_TRUE(importDatabaseSearchResults(*target, sources, true).has_value());
  std::vector<std::string> expected = mergedAB;
  expected.push_back("P9/-: OWN+2");
  EXPECT_EQ(contentOf(*target), expected);
  EXPECT_FALSE(target->isDeleted());
  EXPECT_EQ(countOf("DatabaseSearchResult"), 1);

  // A list with nothing but the target and an empty list both succeed and change nothing.
  DatabaseSearchResult* none[] = {target};
  EXPECT_TRUE(importDatabaseSearchResults(*target, none, true).has_value());
  EXPECT_TRUE(importDatabaseSearchResults(*target, {}, true).has_value());
  EXPECT_EQ(contentOf(*target), expected);
}

TEST_F(SearchResultMergingTest, ProteinLevelMergeOfNothingDoesNothing) {
  makeTwoSources();
  ProteinID* held = a->proteinID().front();
  const std::size_t before = held->peptideID().size();
  // A null source and the protein itself are both answered with success. With deletion requested,
  // the second call would otherwise remove the very protein that is to receive the peptides.
  EXPECT_TRUE(importProteinID(*held, nullptr, true).has_value());
  EXPECT_TRUE(importProteinID(*held, held, true).has_value());
  EXPECT_EQ(held->peptideID().size(), before);
  EXPECT_FALSE(held->isDeleted());
}

// The copy of the second source's protein P3 is given a value no transformer takes as it arrives
// in the target, so the save after that source fails, and so does the next one; the merge goes on
// and answers the failures.
TEST_F(SearchResultMergingTest, FailedSaveIsAnsweredAndTheMergeGoesOn) {
  makeTwoSources();
  DatabaseSearchResult* c = result("C");
  peptide(c, protein(c, "P4", "four"), "FFF");
  save();
  bool poisoned = false;
  // Runs when the target's proteins change, which is during the merge and before the save that
  // follows. Setting the value is accepted at this point; only the later save fails on it. The
  // flag ends the search once P3 has been changed.
  Subscription poison = target->observe(std::string(DatabaseSearchResult::Keys::proteinID), [&](const Change&) {
    for (ProteinID* protein : target->proteinID()) {
      if (poisoned || protein->proteinAccession() != "P3") continue;
      poisoned = protein->setValueForKey("quantity", std::any(std::string("not a dictionary"))).has_value();
    }
  });
  // The order matters: a is saved before P3 arrives, b brings P3 and its save fails, and c comes
  // after the failure.
  DatabaseSearchResult* sources[] = {a, b, c};
  Expected<void> merged = importDatabaseSearchResults(*target, sources, false);
  // Without this check, a run in which P3 was never changed would show up as a puzzling missing
  // error.
  ASSERT_TRUE(poisoned);
  ASSERT_FALSE(merged.has_value());
  // The message names the merge as a whole, while the description carries the underlying save
  // failure.
  EXPECT_THAT(merged.error().message(), HasSubstr("Error while merging database search results."));
  EXPECT_THAT(merged.error().description(), HasSubstr("The store could not be saved."));
  EXPECT_EQ(contentOf(*target), (std::vector<std::string>{"P1/one: AAA+2 BBB+2 DDD+2", "P2/two: CCC+2",
                                                          "P3/three: EEE+2", "P4/four: FFF+2"}))
      << "the third source is merged all the same";

  // A second context on the same coordinator sees what was stored, whereas the first still holds
  // the unsaved objects. DDD, P3 and P4 are therefore absent from what it reads.
  ManagedObjectContext reader;
  reader.setPersistentStoreCoordinator(delegate.persistentDataContainer()->persistentStoreCoordinator());
  Expected<ManagedObject*> stored = reader.existingObjectWithID(target->objectID());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(contentOf(*dynamic_cast<DatabaseSearchResult*>(*stored)),
            (std::vector<std::string>{"P1/one: AAA+2 BBB+2", "P2/two: CCC+2"}))
      << "the first source is merged and saved";
}

}  // namespace
}  // namespace tessivane
