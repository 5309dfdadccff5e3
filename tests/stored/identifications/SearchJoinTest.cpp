// Search groups: the identity tests and their indexes, joining and unjoining search results, the
// counters, removing joined objects and the copy of a join.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinIDJoined.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/IdentificationIdentity.h"

namespace tessivane::testing {
namespace {

using Value = std::optional<std::string>;

// Drives DatabaseSearchJoin through its public calls and reads back what was joined. The tests
// build results, proteins and peptides with the base fixture's helpers, hand them to a join, and
// let the main queue run, because joining and unjoining only post their work. Until the queue is
// drained a join still reads as it did before the call. The join and unjoin helpers post and drain
// in one step; tests that look at the state in between call the join directly. shapeOf and
// counters then turn a join into plain values that can be compared.
class SearchJoinTest : public IdentificationStoreTest {
protected:
  DatabaseSearchJoin* newJoin(std::optional<std::string> name = "group") {
    auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    join->setName(std::move(name));
    return join;
  }

  // Runs what the main queue holds, and what that posts, until nothing is left.
  static void drainMainQueue() {
    // The condition does the work: each call runs a batch and returns how many tasks ran, and the
    // loop ends with the first batch of none. A task that kept posting itself would keep this from
    // returning.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
  }

  // On return the work has run, so callers may read the join at once. The handler keeps a copy of
  // the pointer, not of the count, so the int behind it must live until the queue is drained.
  // Without a pointer the completions go uncounted.
  void join(DatabaseSearchJoin* join, std::vector<DatabaseSearchResult*> results, int* completions = nullptr) {
    join->addDatabaseSearchResultsToJoinWithCompletionHandler(results, [completions] {
      if (completions != nullptr) ++*completions;
    });
    drainMainQueue();
  }

  // Removal takes no completion handler, so draining the queue is how the tests know that it has
  // finished.
  void unjoin(DatabaseSearchJoin* join, DatabaseSearchResult* result) {
    join->removeDatabaseSearchResultFromJoin(result);
    drainMainQueue();
  }

  // "accession/name: sequence+modification/charge ..." for every joined protein, sorted.
  static std::vector<std::string> shapeOf(const DatabaseSearchJoin& join) {
    // Two equal peptides give two equal entries, so duplicates stay visible in the comparison.
    // Absent text becomes "-" and an absent charge 0: a peptide AAK with charge 2 and no
    // modification under P1/Alpha gives "P1/Alpha: AAK+-/2". An absent charge and a stored 0
    // therefore look the same here.
    std::vector<std::string> shape;
    for (const ProteinIDJoined* protein : join.proteinIDsJoined()) {
      std::vector<std::string> peptides;
      for (const PeptideIDJoined* peptide : protein->peptideIDsJoined())
        peptides.push_back(peptide->sequence().value_or("-") + "+" + peptide->variableModification().value_or("-") +
                           "/" + std::to_string(peptide->charge().value_or(0)));
      // Sorting here and again over the proteins makes the result independent of the order in
      // which the relationships list their objects.
      std::ranges::sort(peptides);
      std::string line = protein->proteinAccession().value_or("-") + "/" + protein->proteinIDName().value_or("-") + ":";
      for (const std::string& peptide : peptides) line += " " + peptide;
      shape.push_back(line);
    }
    std::ranges::sort(shape);
    return shape;
  }

  // The order is searches, proteins, peptides. The join is not const here, and reading can do more
  // than fetch a number: a protein or peptide count stored as 0 is counted anew from the joined
  // objects.
  static std::vector<std::int64_t> counters(DatabaseSearchJoin& join) {
    return {join.numberOfDatabaseSearches(), join.numberOfProteins(), join.numberOfPeptides()};
  }
};

// ---- identity

struct ValueMatchCase {
  // The two sides are not interchangeable: candidate is the object being looked at, reference the
  // one it is compared with.
  Value candidate;
  Value reference;
  bool matches;
};

// An absent candidate matches an absent or an empty reference, while an empty candidate matches
// only an empty one. Swapping the arguments would turn the absent and empty pair from true to
// false. Text is compared with regard to case, so P1 and p1 differ.
TEST(IdentificationIdentityTest, AbsentAndEmptyValuesMatchOneWay) {
  const ValueMatchCase cases[] = {
      {std::nullopt, std::nullopt, true}, {std::nullopt, "", true},   {"", std::nullopt, false},
      {"", "", true},                     {"P1", "P1", true},         {"P1", "p1", false},
      {std::nullopt, "P1", false},        {"P1", std::nullopt, false}, {"P1", "", false},
  };
  for (const ValueMatchCase& c : cases)
    EXPECT_EQ(identityValuesMatch(c.candidate, c.reference), c.matches)
        << c.candidate.value_or("<absent>") << " vs " << c.reference.value_or("<absent>");
}

TEST_F(SearchJoinTest, IdentityTestsCompareOnlyTheirFieldsAndStopWhenAsked) {
  DatabaseSearchResult* owner = result("r");
  ProteinID* reference = protein(owner, "P1", "Alpha");
  // The scores 10 and 99 differ on purpose: a match further down shows that the score takes no
  // part in the identity.
  reference->setScore(10);
  ProteinID* sameOtherScore = protein(owner, "P1", "Alpha");
  sameOtherScore->setScore(99);
  ProteinID* otherName = protein(owner, "P1", "Beta");
  bool stop = false;
  // The factory takes the reference and returns a predicate for one candidate, its position and a
  // stop flag. A candidate that fails leaves the flag alone even when stopping was asked for;
  // otherwise a walk would end at the first mismatch.
  EXPECT_FALSE(proteinIDIdenticalTest(*reference, true)(*otherName, 0, stop));
  EXPECT_FALSE(stop);
  EXPECT_TRUE(proteinIDIdenticalTest(*reference, false)(*sameOtherScore, 0, stop));
  EXPECT_FALSE(stop) << "without stopAfterFirstEncounter the walk goes on";
  // From here on stop stays true. The peptide cases below reuse the variable and look only at the
  // returned value.
  EXPECT_TRUE(proteinIDIdenticalTest(*reference, true)(*sameOtherScore, 0, stop));
  EXPECT_TRUE(stop);

  struct PeptideCase {
    Value sequence;
    Value modification;
    std::optional<std::int32_t> charge;
    bool identical;
  };
  // The reference has no charge, so the cases show what a candidate's charge must be to match an
  // absent one: 0 and absent match, 2 does not.
  PeptideID* peptideReference = peptide(owner, nullptr, "PEPTIDE", std::nullopt, "Oxidation (M)");
  const PeptideCase cases[] = {
      {"PEPTIDE", "Oxidation (M)", 0, true},  // an absent charge counts as 0
      {"PEPTIDE", "Oxidation (M)", std::nullopt, true},
      {"PEPTIDE", "Oxidation (M)", 2, false},
      {"peptide", "Oxidation (M)", std::nullopt, false},
      {"PEPTIDE", std::nullopt, std::nullopt, false},
  };
  for (const PeptideCase& c : cases) {
    PeptideID* candidate = peptide(owner, nullptr, c.sequence, c.charge, c.modification);
    EXPECT_EQ(peptideIDIdenticalTest(*peptideReference, true)(*candidate, 0, stop), c.identical)
        << c.sequence.value_or("<absent>") << " " << c.modification.value_or("<absent>") << " "
        << c.charge.value_or(-1);
  }
}

// The indexes answer what a walk over the candidates in order answers, for every combination of
// absent, empty, lower and upper case values among candidates and references.
TEST_F(SearchJoinTest, IndexesAnswerTheFirstCandidateAWalkFinds) {
  // Four values for each of two fields give 16 keys, and two rounds give 32 objects of each kind.
  // For the proteins the second round repeats the keys. For the peptides the round is also the
  // charge, 0 or 1, which keeps the rounds apart.
  const Value values[] = {std::nullopt, "", "A", "a"};
  DatabaseSearchResult* owner = result("r");
  std::vector<ProteinID*> proteins;
  std::vector<PeptideID*> peptides;
  for (int round = 0; round < 2; ++round) {  // each key twice, so the first of equal keys counts
    for (const Value& accession : values)
      for (const Value& name : values) {
        proteins.push_back(protein(owner, accession, name));
        peptides.push_back(peptide(owner, nullptr, accession, round, name));
      }
  }
  // This must come before the indexes are built, since an index has to answer by the order of the
  // list it was given and the walks below use that same list.
  std::ranges::reverse(proteins);  // not the order the keys were made in
  const ProteinIdentityIndex proteinIndex(proteins);
  const PeptideIdentityIndex peptideIndex(peptides);
  for (ProteinID* reference : proteins) {
    // Every reference is also in the list and matches itself, so the walk finds that object or an
    // earlier one that matches too. The index must return the very same pointer, not merely an
    // equal protein.
    std::optional<std::size_t> walked = indexOfFirstPassing(proteins, proteinIDIdenticalTest(*reference, true));
    ProteinID* indexed = proteinIndex.firstIdenticalTo(*reference);
    EXPECT_EQ(indexed, walked ? proteins[*walked] : nullptr);
    // Collected with stopping turned off and compared as a vector, so the index must return all
    // matches in list order. A reference with an empty accession and the name "A" has four: the
    // absent and the empty accession, each from two rounds.
    std::vector<ProteinID*> all;
    for (ProteinID* candidate : proteins) {
      bool stop = false;
      if (proteinIDIdenticalTest(*reference, false)(*candidate, 0, stop)) all.push_back(candidate);
    }
    EXPECT_EQ(proteinIndex.allIdenticalTo(*reference), all);
  }
  for (PeptideID* reference : peptides) {
    std::optional<std::size_t> walked = indexOfFirstPassing(peptides, peptideIDIdenticalTest(*reference, true));
    EXPECT_EQ(peptideIndex.firstIdenticalTo(*reference), walked ? peptides[*walked] : nullptr);
  }
}

// ---- joining

TEST_F(SearchJoinTest, TheFirstResultJoinsWholeAndLaterOnly) {
  DatabaseSearchResult* first = result("first");
  first->setRawFileName("first.raw");
  ProteinID* p1 = protein(first, "P1", "Alpha");
  peptide(first, p1, "AAK");
  peptide(first, p1, "AAK");  // identical, yet both join into an empty join
  // Same accession and name as p1, but a separate object. It becomes a joined protein of its own,
  // because the members of the first result are not compared with one another.
  ProteinID* twin = protein(first, "P1", "Alpha");
  peptide(first, twin, "CCK");
  DatabaseSearchJoin* group = newJoin();
  ASSERT_TRUE(group->idTag().has_value());
  EXPECT_EQ(group->chromatogram(), nullptr);

  int completions = 0;
  // Called directly instead of through the helper, which would drain the queue before the
  // untouched counters could be seen.
  group->addDatabaseSearchResultToJoinWithCompletionHandler(first, [&] { ++completions; });
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{0, 0, 0})) << "the work runs later on the main queue";
  EXPECT_EQ(completions, 0);
  drainMainQueue();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(shapeOf(*group), (std::vector<std::string>{"P1/Alpha: AAK+-/2 AAK+-/2", "P1/Alpha: CCK+-/2"}));
  // One search, the two P1 proteins, and three peptides: AAK twice and CCK once.
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{1, 2, 3}));
  for (PeptideIDJoined* joined : group->peptideIDsJoined()) {
    // The raw file name still comes from the result the peptide was joined from, although the
    // joined peptide names the join as its search result.
    EXPECT_EQ(joined->rawFileName(), "first.raw");
    EXPECT_EQ(joined->databaseSearchResult(), group) << "the join answers for the search result";
  }

  DatabaseSearchResult* second = result("second");
  ProteinID* same = protein(second, "P1", "Alpha");
  peptide(second, same, "AAK");             // identical to a joined peptide: not added
  peptide(second, same, "AAK", 3);          // another charge: added
  peptide(second, same, "AAK", 2, "Phos");  // another modification: added
  ProteinID* other = protein(second, "P2", "Beta");
  // The same sequence, charge and modification as a joined peptide, but under P2. It is added,
  // since peptides are compared within their protein and not across the whole join.
  peptide(second, other, "AAK");
  // The queue works through second and then first, which adds two completions to the one from
  // before.
  join(group, {second, first}, &completions);  // first again: nothing changes
  EXPECT_EQ(completions, 3) << "the completion runs once per result, also for a member";
  // The additions for P1/Alpha go to the joined protein that already holds AAK; its twin with CCK
  // is left as it was. Counting up, 2 + 1 gives three proteins and 3 + 2 + 1 gives six peptides.
  EXPECT_EQ(shapeOf(*group), (std::vector<std::string>{"P1/Alpha: AAK+-/2 AAK+-/2 AAK+-/3 AAK+Phos/2",
                                                       "P1/Alpha: CCK+-/2", "P2/Beta: AAK+-/2"}));
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{2, 3, 6}));
  save();
}

TEST_F(SearchJoinTest, AbsentAndEmptyAccessionsDecideWhetherAProteinIsNew) {
  struct Case {
    Value joined;
    Value joining;
    std::size_t proteins;
  };
  // The joined protein is the candidate and the joining one the reference, which is why the two
  // mixed cases differ. With an empty accession joined and an absent one joining there is no
  // match, so a second protein appears; the other way round the count stays at 1.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 1},
      {"", std::nullopt, 2},  // an absent accession does not match an empty one
      {std::nullopt, "", 1},  // an empty accession matches an absent one
      {"", "", 1},
      {"P1", "p1", 2},
  };
  for (const Case& c : cases) {
    // Both proteins are named N, which leaves the accession as the only thing that can tell them
    // apart.
    DatabaseSearchResult* first = result();
    peptide(first, protein(first, c.joined, "N"), "AAK");
    DatabaseSearchResult* second = result();
    peptide(second, protein(second, c.joining, "N"), "AAK");
    DatabaseSearchJoin* group = newJoin();
    // The first result must be in before the second is compared, because an empty join takes a
    // result whole.
    join(group, {first});
    join(group, {second});
    EXPECT_EQ(group->proteinIDsJoined().size(), c.proteins)
        << c.joined.value_or("<absent>") << " joined, " << c.joining.value_or("<absent>") << " joining";
  }
}

TEST_F(SearchJoinTest, NullAndVanishedResultsAreSkipped) {
  DatabaseSearchJoin* group = newJoin();
  DatabaseSearchResult* gone = result("gone");
  protein(gone, "P1");
  int completions = 0;
  group->addDatabaseSearchResultsToJoinWithCompletionHandler({nullptr, gone}, [&] { ++completions; });
  // The result is deleted after the work was posted and before it runs, so the queued work meets
  // an object that was alive when the call was made.
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  drainMainQueue();
  // Two entries give one completion, so a caller cannot wait for as many completions as it passed
  // entries when some may be null or deleted.
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(group->proteinIDsJoined().empty());
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{0, 0, 0}));
  // Nothing is expected back; a null result must simply pass through the call and the queue.
  group->removeDatabaseSearchResultFromJoin(nullptr);
  drainMainQueue();
}

TEST_F(SearchJoinTest, JoiningCopiesTheIonVolumesOfThePeptides) {
  auto* run = insert<Chromatogram>("Chromatogram");
  DatabaseSearchResult* first = result("first");
  PeptideID* identification = peptide(first, protein(first, "P1"), "AAK");
  auto* volumes = insert<IonVolumeGroup>("IonVolumeGroup");
  volumes->setChromatogram(run);
  volumes->setDatabaseSearchResult(first);
  auto volume = std::make_shared<IonVolume>(42.0, std::nullopt, nullptr);
  // The object ID is what ties a volume to its peptide. The copy has to carry the ID of the joined
  // peptide instead of this one, or the lookup below would find nothing.
  volume->setObjectInfo(identification->objectID());
  volumes->addIonVolumes({volume});
  DatabaseSearchJoin* group = newJoin();
  join(group, {first});

  // The join has a volume group of its own for the same chromatogram, separate from the one that
  // belongs to the search result.
  IonVolumeGroup* joinVolumes = group->ionVolumeGroupForChromatogram(run);
  ASSERT_NE(joinVolumes, nullptr);
  ASSERT_EQ(group->peptideIDsJoined().size(), 1u);
  std::shared_ptr<IonVolume> copied = joinVolumes->ionVolumeFor(group->peptideIDsJoined().front()->objectID());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->value(), 42.0);
  // This compares pointers: the join holds a second volume with an equal value, not a share in the
  // first one.
  EXPECT_NE(copied, volume);
  // The join already has volumes for run at this point, yet the list is empty: it is drawn from
  // the chromatograms of the member results, not from the volume groups.
  EXPECT_EQ((std::vector<Chromatogram*>{}), group->allLinkedChromatograms()) << "no member result has a chromatogram";
  first->setChromatogram(run);
  EXPECT_EQ((std::vector<Chromatogram*>{run}), group->allLinkedChromatograms());
  save();
}

// ---- unjoining

TEST_F(SearchJoinTest, UnjoiningTheOnlyMemberEmptiesTheJoin) {
  DatabaseSearchResult* only = result("only");
  ProteinID* p1 = protein(only, "P1");
  peptide(only, p1, "AAK");
  peptide(only, protein(only, "P2"), "CCK");
  DatabaseSearchJoin* group = newJoin();
  join(group, {only});
  ASSERT_EQ(counters(*group), (std::vector<std::int64_t>{1, 2, 2}));

  // The direct call leaves the queue undrained, so the old counters can still be read on the next
  // line.
  group->removeDatabaseSearchResultsFromJoin({only});
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{1, 2, 2})) << "the work runs later on the context's queue";
  drainMainQueue();
  EXPECT_TRUE(group->proteinIDsJoined().empty());
  EXPECT_TRUE(group->peptideIDsJoined().empty());
  EXPECT_TRUE(group->databaseSearchResults().empty());
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{0, 0, 0}));
  // The removal saves the context itself, so no save call is needed after it.
  EXPECT_FALSE(context().hasChanges()) << "saved after the work";
  unjoin(group, only);  // no longer a member: nothing happens
}

// A peptide of the leaving result that the other member holds under another protein only leaves
// the joined protein identical to its own; the joined peptide of the other protein stays. The
// volumes of the joined peptides that leave go too, and the joined protein that lost one is
// quantified again.
TEST_F(SearchJoinTest, UnjoiningDeletesOnlyWhatNoOtherMemberHolds) {
  DatabaseSearchResult* leaving = result("leaving");
  ProteinID* shared = protein(leaving, "P1");
  peptide(leaving, shared, "AAK");
  PeptideID* uniqueHere = peptide(leaving, shared, "SSK");
  peptide(leaving, protein(leaving, "P3"), "TTK");
  DatabaseSearchResult* staying = result("staying");
  peptide(staying, protein(staying, "P1"), "AAK");
  peptide(staying, protein(staying, "P2"), "SSK");
  DatabaseSearchJoin* group = newJoin();
  // AAK under P1 comes from both results and is joined once, while SSK is joined under P1 and
  // again under P2. That makes four joined peptides.
  join(group, {leaving, staying});
  ASSERT_EQ(shapeOf(*group), (std::vector<std::string>{"P1/-: AAK+-/2 SSK+-/2", "P2/-: SSK+-/2", "P3/-: TTK+-/2"}));

  // Quantities in the chromatogram of the staying member: P1 sums its peptides (1 kDa).
  auto* run = insert<Chromatogram>("Chromatogram");
  staying->setChromatogram(run);
  PeptideIDJoined* leavingPeptide = nullptr;
  ProteinIDJoined* keptProtein = nullptr;
  for (PeptideIDJoined* joined : group->peptideIDsJoined()) {
    // AAK gets 4.0 and the three others 6.0, so P1 can be told with and without SSK by its sum.
    ASSERT_TRUE(joined->setIonVolumeValue(joined->sequence() == "AAK" ? 4.0 : 6.0, 0, *run).has_value());
    // SSK occurs under two proteins, so the sequence alone could pick the one that stays. The
    // accession settles it.
    if (joined->sequence() == uniqueHere->sequence() && joined->proteinIDJoined()->proteinAccession() == "P1") {
      leavingPeptide = joined;
      keptProtein = joined->proteinIDJoined();
    }
  }
  ASSERT_NE(leavingPeptide, nullptr);
  // The mass has to be set before the quantity is calculated. With 1000 the result is the plain
  // sum, 4.0 + 6.0 = 10.0.
  keptProtein->setMass(1000.0);
  keptProtein->calculateQuantityForChromatogram(run);
  ASSERT_EQ(keptProtein->ionVolumeInChromatogram(run, nullptr), 10.0);
  IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(run);
  ASSERT_NE(volumes, nullptr);
  ASSERT_EQ(volumes->ionVolumeSet().size(), 4u);
  // Taken now because unjoining deletes the peptide; afterwards only the ID may be used, not the
  // pointer.
  const ManagedObjectID leavingID = leavingPeptide->objectID();

  unjoin(group, leaving);
  // P3 leaves with TTK because the staying result has neither. P1 stays for AAK and loses SSK.
  EXPECT_EQ(shapeOf(*group), (std::vector<std::string>{"P1/-: AAK+-/2", "P2/-: SSK+-/2"}));
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{1, 2, 2}));
  EXPECT_EQ(volumes->ionVolumeFor(leavingID), nullptr) << "the deleted peptide's volume goes with it";
  // Of the four volumes those of SSK under P1 and of TTK are gone, leaving AAK under P1 and SSK
  // under P2.
  EXPECT_EQ(volumes->ionVolumeSet().size(), 2u);
  EXPECT_EQ(keptProtein->ionVolumeInChromatogram(run, nullptr), 4.0) << "recounted without the peptide that left";
}

// ---- removing joined objects, counters, copies

TEST_F(SearchJoinTest, RemovingJoinedObjectsKeepsTheCountersRight) {
  DatabaseSearchResult* member = result("member");
  ProteinID* p1 = protein(member, "P1");
  peptide(member, p1, "AAK");
  peptide(member, p1, "CCK");
  peptide(member, protein(member, "P2"), "DDK");
  DatabaseSearchJoin* group = newJoin();
  join(group, {member});
  DatabaseSearchJoin* other = newJoin("other");

  // Empty lists must change neither the joined objects nor the counters.
  group->removeJoinedPeptides({});
  group->removeJoinedProteins({});
  EXPECT_EQ(counters(*group), (std::vector<std::int64_t>{1, 2, 3}));

  // Either protein may come first. Both have at least one joined peptide, so taking the first
  // peptide below is valid in both cases.
  ProteinIDJoined* first = group->proteinIDsJoined().front();
  group->removeJoinedPeptides({first->peptideIDsJoined().front()});
  EXPECT_EQ(group->numberOfPeptides(), 2);
  other->removeJoinedProteins({first});  // not the other join's: stays
  EXPECT_FALSE(first->isDeleted());
  group->removeJoinedProteins({first});
  EXPECT_EQ(group->numberOfProteins(), 1);
  // P1 would still have a peptide here and P2 would have none, so the number left depends on which
  // protein came first. The counter is therefore checked against the list, not against a fixed
  // number.
  EXPECT_EQ(group->numberOfPeptides(), static_cast<std::int64_t>(group->peptideIDsJoined().size()));
  save();
}

TEST_F(SearchJoinTest, ACounterThatReadsZeroRecounts) {
  DatabaseSearchResult* member = result("member");
  peptide(member, protein(member, "P1"), "AAK");
  DatabaseSearchJoin* group = newJoin();
  join(group, {member});
  // A stored 0 and an absent count are treated alike: both make the getter count the joined
  // objects, here one of each.
  group->setNumberOfProteins(0);
  group->setNumberOfPeptides(std::nullopt);
  EXPECT_EQ(group->numberOfProteins(), 1);
  EXPECT_EQ(group->numberOfPeptides(), 1);
  // The join has one member, yet 7 is answered. A wrong count other than 0 is not corrected on
  // reading, so code that changes the members has to keep the counters up to date.
  group->setNumberOfDatabaseSearches(7);
  EXPECT_EQ(group->numberOfDatabaseSearches(), 7) << "a stored count other than 0 is answered as it stands";
}

TEST_F(SearchJoinTest, ACopySharesTheResultsAndCopiesTheJoinedObjects) {
  DatabaseSearchResult* member = result("member");
  ProteinID* p1 = protein(member, "P1");
  peptide(member, p1, "AAK");
  peptide(member, p1, "CCK");
  DatabaseSearchJoin* group = newJoin("Liver");
  join(group, {member});
  save();

  Expected<DatabaseSearchJoin*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->name(), "Liver copy");
  EXPECT_EQ(shapeOf(**copy), shapeOf(*group));
  // The copy points to the same search results as its source; only the joined proteins and
  // peptides are new objects.
  EXPECT_EQ((*copy)->databaseSearchResults(), group->databaseSearchResults());
  EXPECT_EQ((*copy)->peptideIDsJoined().size(), 2u);
  // Each copied protein must refer back to the copy. One that still named the source would belong
  // to the wrong join.
  for (ProteinIDJoined* protein : (*copy)->proteinIDsJoined()) EXPECT_EQ(protein->databaseSearchJoin(), *copy);
  EXPECT_NE((*copy)->idTag(), std::nullopt);
  // The source must keep its own protein: copying may not move joined objects across.
  EXPECT_EQ(group->proteinIDsJoined().size(), 1u);
  save();
}

TEST_F(SearchJoinTest, JoinedObjectsLeaveTheInheritedRelationshipsEmpty) {
  DatabaseSearchResult* member = result("member");
  peptide(member, protein(member, "P1"), "AAK");
  DatabaseSearchJoin* group = newJoin();
  join(group, {member});
  ProteinIDJoined* protein = group->proteinIDsJoined().front();
  PeptideIDJoined* peptide = group->peptideIDsJoined().front();
  // The qualified call reaches the base class's own getter, which the joined type otherwise
  // answers with the join.
  EXPECT_EQ(protein->ProteinID::databaseSearchResult(), nullptr);
  EXPECT_TRUE(protein->peptideID().empty());
  // The inherited peptide relationship is empty and the count is still 1, so a joined protein
  // counts its joined peptides.
  EXPECT_EQ(protein->numberOfPeptides(), 1);
  EXPECT_EQ(peptide->PeptideID::databaseSearchResult(), nullptr);
  // A peptide stands where a search result or a protein is expected, so it has the wrong type for
  // each of the keys checked below.
  const PropertyValue wrongDestination(static_cast<ManagedObject*>(peptide));
  // The local variable protein hides the fixture's helper of that name, so the helper has to be
  // called through this.
  ProteinID* plain = this->protein(member, "P9");
  EXPECT_FALSE(plain->validateValue(ProteinID::Keys::databaseSearchResult, wrongDestination).has_value());
  // The plain protein refuses this value, while the joined types let it pass for the relationships
  // they leave empty.
  EXPECT_TRUE(protein->validateValue(ProteinID::Keys::databaseSearchResult, wrongDestination).has_value());
  EXPECT_TRUE(peptide->validateValue(PeptideID::Keys::proteinID, wrongDestination).has_value());
}

}  // namespace
}  // namespace tessivane::testing
