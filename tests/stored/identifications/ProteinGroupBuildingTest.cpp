// Protein groups made from search results and joins, related to a search by sequence, cleared,
// and compared with each other.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IdentificationStoreTest.h"
#include "platform/ops/MainQueue.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"

namespace tessivane::testing {
namespace {

// Builds protein groups from search results and joins, matches their sequences against a search or
// a second group, and clears them. A group owns its peptides through its proteins, so the helper
// links both levels. Relating and comparing only queue their work on the main queue and answer
// through completion handlers, so a test drains the queue before it looks at the outcome.
// Questions are answered from a script and reports collected by a recording sink, both held by the
// delegate. Sequences match only when they are equal, case included.
constexpr std::size_t yes = 0;
constexpr std::size_t no = 1;
constexpr std::size_t cancel = 2;

class ProteinGroupBuildingTest : public IdentificationStoreTest {
protected:
  static void drainMainQueue() {
    // A task may queue further tasks, so the queue is run until a pass finds nothing left to do.
    while (MainQueue::shared().runPendingTasks() > 0) {
    }
  }

  // Each inner list is one protein with its peptide sequences; an empty inner list makes a protein
  // without peptides.
  ProteinGroup* group(std::optional<std::string> name, const std::vector<std::vector<std::string>>& proteinsOfSequences) {
    auto* made = insert<ProteinGroup>("ProteinGroup");
    made->setName(std::move(name));
    for (const std::vector<std::string>& sequences : proteinsOfSequences) {
      auto* protein = insert<Protein>("Protein");
      // The number is the count of proteins linked so far, so the name is set before the link:
      // protein 0, protein 1 and so on.
      protein->setName("protein " + std::to_string(made->proteins().size()));
      protein->setProteinGroup(made);
      for (const std::string& sequence : sequences) {
        auto* peptide = insert<Peptide>("Peptide");
        peptide->setSequence(sequence);
        peptide->setProtein(protein);
      }
    }
    return made;
  }

  // Sorted so that the order of the peptides does not matter, with duplicates kept. Capitals sort
  // before small letters, hence AAK, MMK, aak in the expectations, and a peptide without a
  // sequence shows as a dash.
  static std::vector<std::string> sequencesOf(const ProteinGroup& group) {
    std::vector<std::string> sequences;
    for (const Peptide* peptide : group.peptides()) sequences.push_back(peptide->sequence().value_or("-"));
    std::ranges::sort(sequences);
    return sequences;
  }

  // Returns the reports so far by value, so each check calls it again to see later ones.
  std::vector<Report> reports() { return delegate.recordingSink().reports(); }
};

// ---- new groups from identifications

TEST_F(ProteinGroupBuildingTest, AResultOrJoinBecomesAGroupOfItsIdentifications) {
  DatabaseSearchResult* unnamed = result();
  ProteinID* identified = protein(unnamed, "P1");
  identified->setProteinDescription("first protein");
  identified->setIdNumber(12);
  PeptideID* late = peptide(unnamed, identified, "AAK", 3);
  // An elution time of 0 counts as missing here, which makes the measured 31.5 the candidate to
  // replace it.
  late->setElutionTime(0);
  late->setElutionTimeMeasured(31.5);
  protein(unnamed, "P2");  // without peptides

  Expected<ProteinGroup*> fromResult = unnamed->createProteinGroup();
  ASSERT_TRUE(fromResult.has_value()) << fromResult.error().description();
  EXPECT_EQ((*fromResult)->name(), "ProteinGroup");
  // P2 is counted although it brings no peptide.
  EXPECT_EQ((*fromResult)->numberOfProteins(), 2);
  EXPECT_EQ((*fromResult)->numberOfPeptides(), 1);
  ASSERT_EQ((*fromResult)->peptides().size(), 1u);
  const Peptide* made = (*fromResult)->peptides().front();
  EXPECT_EQ(made->elutionTime(), 31.5) << "from a result, the measured time stands in for a time of 0";
  EXPECT_EQ(made->elutionTimeMeasured(), 31.5);
  EXPECT_EQ(made->chargeState(), 3);
  EXPECT_EQ(made->protein()->name(), "P1");
  EXPECT_EQ(made->protein()->info(), "first protein");
  EXPECT_EQ(made->protein()->idNumber(), 12);
  // The new peptide takes over the values of its identification but is not linked to it.
  EXPECT_TRUE(made->peptideIDs().empty());

  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join->addDatabaseSearchResultToJoinWithCompletionHandler(unnamed, nullptr);
  // Work that adding the result has put on the main queue must be done before a group is made from
  // the join.
  drainMainQueue();
  Expected<ProteinGroup*> fromJoin = join->createProteinGroup();
  ASSERT_TRUE(fromJoin.has_value()) << fromJoin.error().description();
  EXPECT_EQ((*fromJoin)->name(), "ProteinGroup") << "a join without name";
  ASSERT_EQ((*fromJoin)->peptides().size(), 1u);
  // The same identification gave 31.5 through the result; the join does not put the measured time
  // in place of 0.
  EXPECT_EQ((*fromJoin)->peptides().front()->elutionTime(), 0.0) << "from a join, the time as it stands";
  save();
}

// ---- relating to a search

TEST_F(ProteinGroupBuildingTest, RelatingAsksFirstAndFollowsTheAnswer) {
  struct Case {
    std::size_t answer;
    std::vector<std::string> sequencesAfter;
    bool completed;
  };
  // AAK is the only sequence that the search also has. No keeps all three and Yes deletes the
  // other two, aak among them because its case differs. Cancel stops before any work, so the
  // completion handler stays silent.
  const Case cases[] = {
      {cancel, {"AAK", "MMK", "aak"}, false},
      {no, {"AAK", "MMK", "aak"}, true},
      {yes, {"AAK"}, true},
  };
  for (const Case& c : cases) {
    DatabaseSearchResult* search = result("search");
    PeptideID* identification = peptide(search, protein(search, "P1"), "AAK", 3);
    identification->setElutionTime(20.0);
    identification->setElutionTimeMeasured(20.5);
    // An identification without a protein is still searched; it makes the second of the 2
    // sequences in the report.
    peptide(search, nullptr, "CCK");
    ProteinGroup* related = group("related", {{"AAK", "aak"}, {"MMK"}});
    // The sink is shared by all cases and cleared for each. The questions are not, so they add up
    // to the three checked after the loop.
    delegate.recordingSink().clear();
    // The answer is the index of the button, in the order Yes, No, Cancel.
    delegate.scriptedInteraction().addAnswer(c.answer);
    bool completed = false;
    bool answered = false;
    // The second handler notes that it ran while the completion was still outstanding; after
    // Cancel neither of them runs.
    related->relateSequencesToDatabaseSearchWithCompletionHandler(
        search, [&] { completed = true; }, [&] { answered = !completed; });
    EXPECT_FALSE(completed) << "the work runs later on the main queue";
    EXPECT_EQ(answered, c.answer != cancel) << "told at once of an answer that goes on";
    drainMainQueue();

    EXPECT_EQ(completed, c.completed) << "answer " << c.answer;
    EXPECT_EQ(sequencesOf(*related), c.sequencesAfter) << "answer " << c.answer;
    if (c.answer == cancel) {
      EXPECT_TRUE(reports().empty());
      continue;
    }
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports().front().messageText, "Sequence comparisons completed");
    // The 3 counts the group's sequences before anything is deleted, so the text is the same for
    // Yes and No.
    EXPECT_EQ(reports().front().informativeText, "From 3 sequences 1 identical found searching in 2 sequences");
    for (const Peptide* peptide : related->peptides()) {
      // After No the unmatched peptides are still in the group, and only the matched one takes
      // over time, charge and identification.
      if (peptide->sequence() != "AAK") continue;
      EXPECT_EQ(peptide->elutionTime(), 20.0);
      EXPECT_EQ(peptide->elutionTimeMeasured(), 20.5);
      EXPECT_EQ(peptide->chargeState(), 3);
      EXPECT_EQ(peptide->peptideIDs(), std::vector<PeptideID*>{identification});
    }
    // The queued work saves its own changes; the test never calls save().
    EXPECT_FALSE(context().hasChanges()) << "saved";
  }
  const std::vector<Question> questions = delegate.scriptedInteraction().questions();
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions.front().messageText, "Delete Sequences not found in the\nDatabase Search from the Protein Group ?");
  EXPECT_EQ(questions.front().buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

TEST_F(ProteinGroupBuildingTest, RelatingWithoutIdentificationsOrSearchChangesNothing) {
  ProteinGroup* related = group("related", {{"AAK"}});
  // Without a search the call ends before the question, and the handler is not run at all.
  related->relateSequencesToDatabaseSearchWithCompletionHandler(nullptr, [] { FAIL() << "no work for no search"; });
  EXPECT_TRUE(delegate.scriptedInteraction().questions().empty());

  DatabaseSearchResult* empty = result("empty");
  // With Yes, a search without identifications could empty the whole group, since nothing would be
  // found. Instead AAK stays, no report is made, and the handler still runs.
  delegate.scriptedInteraction().addAnswer(yes);
  bool completed = false;
  related->relateSequencesToDatabaseSearchWithCompletionHandler(empty, [&] { completed = true; });
  drainMainQueue();
  EXPECT_TRUE(completed);
  EXPECT_EQ(sequencesOf(*related), std::vector<std::string>{"AAK"});
  EXPECT_TRUE(reports().empty());
}

TEST_F(ProteinGroupBuildingTest, ResettingClearsTimesChargesAndIdentifications) {
  DatabaseSearchResult* search = result("search");
  PeptideID* identification = peptide(search, nullptr, "AAK", 3);
  ProteinGroup* cleared = group("cleared", {{"AAK"}});
  Peptide* peptide = cleared->peptides().front();
  peptide->setElutionTime(12.0);
  peptide->setElutionTimeMeasured(12.5);
  peptide->setChargeState(3);
  // The insertion also sets the identification's reference peptide, so the reset has to clear both
  // ends of the link.
  ASSERT_TRUE(peptide->mutablePeptideIDs().insert(identification).has_value());

  cleared->resetChargeStateAndRetentionTime();
  EXPECT_EQ(peptide->elutionTime(), 0.0);
  EXPECT_EQ(peptide->elutionTimeMeasured(), 0.0);
  // The charge goes back to 1, while the times go back to 0.
  EXPECT_EQ(peptide->chargeState(), 1);
  EXPECT_TRUE(peptide->peptideIDs().empty());
  EXPECT_EQ(identification->referencePeptide(), nullptr);
  EXPECT_FALSE(context().hasChanges());
}

// ---- comparing two groups

TEST_F(ProteinGroupBuildingTest, NamesOfComparedGroupsAreShortenedFromSixteenCharacters) {
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::string expected;
  };
  // From 16 characters a name becomes its first 7, two dots and its last 7, so 20 letters give
  // ABCDEFG..NOPQRST, while 15 characters stay whole. The last case counts characters and not
  // bytes: Ä is one of the first 7, though it takes two bytes in UTF-8. The underscore is written
  // even beside an empty name.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "Fifteen chars!!", "ABCDEFG..NOPQRST_Fifteen chars!!"},
      {"Sixteen chars!!!", "b", "Sixteen..hars!!!_b"},
      {std::nullopt, "b", "_b"},  // an absent name counts as empty
      {"Ä123456789012345", std::nullopt, "Ä123456..9012345_"},
  };
  for (const Case& c : cases) {
    // Both groups share AAK because without a common sequence no group is made and there would be
    // no name to check.
    ProteinGroup* first = group(c.first, {{"AAK"}});
    ProteinGroup* second = group(c.second, {{"AAK"}});
    ProteinGroup* made = nullptr;
    first->newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(second, [&](ProteinGroup* group) { made = group; });
    drainMainQueue();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), c.expected);
  }
}

TEST_F(ProteinGroupBuildingTest, ComparingCopiesTheSharedPeptidesUnderCopiesOfTheirProteins) {
  ProteinGroup* first = group("first", {{"AAK", "AAK", "CCK"}, {"DDK", "EEK"}, {"FFK"}});
  first->setO18LabellingDegree(0.25);
  auto* orphan = insert<Peptide>("Peptide");  // a peptide of no protein: reached by no group
  orphan->setSequence("GGK");
  ProteinGroup* second = group("second", {{"AAK", "DDK"}, {"EEK", "aak", "XXK"}});
  ProteinGroup* made = nullptr;
  bool completed = false;
  first->newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(second, [&](ProteinGroup* group) {
    made = group;
    completed = true;
  });
  EXPECT_FALSE(completed);
  drainMainQueue();
  ASSERT_TRUE(completed);
  ASSERT_NE(made, nullptr);
  // The doubled AAK is copied once, and aak in the second group matches nothing.
  EXPECT_EQ(sequencesOf(*made), (std::vector<std::string>{"AAK", "DDK", "EEK"})) << "equal sequences are taken once";
  // AAK comes under a copy of the first protein, DDK and EEK under a copy of the second. The third
  // protein has only FFK, which is not shared, so it gets no copy.
  EXPECT_EQ(made->numberOfProteins(), 2);
  EXPECT_EQ(made->numberOfPeptides(), 3);
  // The new group takes its labelling degree from the group the call was made on.
  EXPECT_EQ(made->o18LabellingDegree(), 0.25);
  EXPECT_FALSE(made->objectStoreMember());
  // The peptides are copied and not moved, so the first group keeps all six, the duplicate
  // included.
  EXPECT_EQ(sequencesOf(*first), (std::vector<std::string>{"AAK", "AAK", "CCK", "DDK", "EEK", "FFK"}));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports().front().informativeText, "From 6 sequences 3 identical found searching in 5 sequences");
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(ProteinGroupBuildingTest, ComparingWithoutCommonSequencesMakesNoGroup) {
  struct Case {
    std::vector<std::vector<std::string>> first;
    std::vector<std::vector<std::string>> second;
    std::size_t reports;
  };
  const Case cases[] = {
      {{{"AAK"}}, {{"CCK", "aak"}}, 1},  // a summary of 0 identical
      {{{"AAK"}}, {{}}, 1},
      {{{""}}, {{""}}, 1},  // empty sequences match nothing
      {{{}}, {{"AAK"}}, 0},  // a first group without peptides ends silently
  };
  for (const Case& c : cases) {
    delegate.recordingSink().clear();
    ProteinGroup* first = group("first", c.first);
    ProteinGroup* second = group("second", c.second);
    bool completed = false;
    // Starts as a real group, so the null checked below can only have come from the handler.
    ProteinGroup* made = first;
    first->newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(second, [&](ProteinGroup* group) {
      made = group;
      completed = true;
    });
    drainMainQueue();
    EXPECT_TRUE(completed);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(reports().size(), c.reports);
    if (c.reports == 1) {
      EXPECT_EQ(reports().front().messageText, "Sequence comparisons completed");
      // The blank before the 0 keeps a count such as 10 from passing.
      EXPECT_TRUE(reports().front().informativeText.find(" 0 identical ") != std::string::npos);
    }
  }
  ProteinGroup* lone = group("lone", {{"AAK"}});
  // A missing second group ends the call without running the handler, whereas a first group
  // without peptides runs it with null.
  lone->newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(nullptr, [](ProteinGroup*) { FAIL(); });
  drainMainQueue();
}

}  // namespace
}  // namespace tessivane::testing
