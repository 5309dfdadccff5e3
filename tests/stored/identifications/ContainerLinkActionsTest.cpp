// The link actions of search results and protein groups: what is cleared before the link, the
// questions asked, the operations started with their IDs and progress displays, what the
// completions tell (counts, errors, cancellation, failed saves), the refusals of group links, and
// the termination and script counters back where they were on every path.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeLinkOperations.h"
#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testing::FakeOperationEnd;

// The scripted answers are indexes into the buttons of a question: "Quantify only" is 0 and
// "Correlate and Quantify" is 1. They have to follow the order in which the buttons are listed.
constexpr std::size_t quantifyOnly = 0;
constexpr std::size_t correlateAndQuantify = 1;
// The same for the question about reference peptides, whose buttons are "Yes" and "No".
constexpr std::size_t yes = 0;
constexpr std::size_t no = 1;

// Counts from 1, so the text of each error equals its number in the report, as in "1 : e1". A
// count of 0 gives an empty list, which stands for success.
std::vector<Error> numberedErrors(int count) {
  std::vector<Error> made;
  for (int i = 1; i <= count; ++i) made.push_back(Error::io("e" + std::to_string(i)));
  return made;
}

// The fixture holds a search result with one protein, a protein group with one peptide, and three
// chromatograms, of which first and second belong to the group members and outside does not. A
// test links a container, checks what was cleared, saved and started, and then calls completed()
// to end the fake operation and get the reports it led to. The state between these two steps is
// the one the operation would find.
class ContainerLinkTest : public testing::IdentificationStoreTest {
protected:
  void SetUp() override {
    IdentificationStoreTest::SetUp();
    owner = result("run");
    identification = protein(owner, "P1");
    identification->setMass(1000.0);
    first = chromatogramOf("first.raw");
    second = chromatogramOf("second.raw");
    outside = chromatogramOf("outside.raw");
    members = insert<ChromatogramGroup>("ChromatogramGroup");
    for (Chromatogram* member : {first, second}) {
      // The insertion can fail, so its result is checked here; a group lacking a member would make
      // later refusals misleading.
      EXPECT_TRUE(members->mutableChromatograms().insert(member).has_value());
    }
    group = insert<ProteinGroup>("ProteinGroup");
    groupProtein = insert<Protein>("Protein");
    groupProtein->setProteinGroup(group);
    groupPeptide = insert<Peptide>("Peptide");
    groupPeptide->setProtein(groupProtein);
    groupPeptide->setElutionTimeMeasured(20.0);
    // Saved so that the tests start without pending changes, which the hasChanges() checks need.
    save();
  }

  Chromatogram* chromatogramOf(std::string rawFileName) {
    auto* made = insert<Chromatogram>("Chromatogram");
    made->setRawFileName(std::move(rawFileName));
    return made;
  }

  // A peptide identification of the result quantified in each chromatogram and correlated with a
  // fragment spectrum.
  PeptideID* correlatedPeptide(const std::vector<Chromatogram*>& chromatograms) {
    // Each call adds a new peptide of the same sequence to owner and leaves it unsaved. An empty
    // list gives a peptide that is correlated but not quantified.
    PeptideID* made = peptide(owner, identification, "PEPTIDE");
    for (Chromatogram* chromatogram : chromatograms) {
      EXPECT_TRUE(made->setIonVolumeValue(4.0, 0, *chromatogram).has_value());
      // Recomputed after the volume is set, so that the protein's quantity for this chromatogram
      // takes the new 4.0 into account.
      identification->calculateQuantityForChromatogram(chromatogram);
    }
    EXPECT_TRUE(made->mutableFragmentSpectrum().insert(insert<FragmentSpectrum>("FragmentSpectrum")).has_value());
    // This time and the m/z below are marks: unlinking resets them to 0, so finding them again
    // proves that the correlation was left alone.
    made->setElutionTimeMeasured(12.5);
    made->setMzMeasured(500.25);
    return made;
  }

  // Needs both the spectrum and the time given by correlatedPeptide, so a peptide that lost either
  // one counts as uncorrelated. 12.5 is exact in binary, which makes the comparison by ==
  // reliable.
  static bool correlated(const PeptideID& peptide) {
    return !peptide.fragmentSpectrum().empty() && peptide.elutionTimeMeasured() == 12.5;
  }

  static std::vector<std::string> keysOf(const ProteinID& protein) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : decodedProteinQuantities(protein.quantity(), protein)) keys.push_back(key);
    return keys;
  }

  // The next save of the context fails: a protein's quantity holds no dictionary.
  template <typename P>
  void spoilTheNextSave(P& protein) {
    // The string is accepted here and only found wrong when the context saves. The failure can
    // therefore be placed before a link or between its start and its completion.
    ASSERT_TRUE(protein.setValueForKey("quantity", std::any(std::string("not a dictionary"))).has_value());
  }

  std::vector<Report> completed() { return fakes.completed(); }

  // Copies the questions into the member, so the reference returned stays valid until the next
  // call replaces them. Without any question it gives an empty one, and the text checks fail
  // instead of reading past the list.
  const Question& lastQuestion() {
    static const Question none;
    questions = delegate.scriptedInteraction().questions();
    return questions.empty() ? none : questions.back();
  }

  // Plain pointers to objects of the fixture's context, filled in by SetUp.
  DatabaseSearchResult* owner = nullptr;
  ProteinID* identification = nullptr;
  Chromatogram* first = nullptr;
  Chromatogram* second = nullptr;
  Chromatogram* outside = nullptr;
  ChromatogramGroup* members = nullptr;
  ProteinGroup* group = nullptr;
  Protein* groupProtein = nullptr;
  Peptide* groupPeptide = nullptr;
  std::vector<Question> questions;
  // Built from the delegate of the base class, which exists before any member of this class is
  // initialised.
  testing::FakeLinkOperations fakes{delegate};
};

TEST_F(ContainerLinkTest, LinkingAResultToAFirstChromatogramCorrelatesWithoutAsking) {
  // No chromatogram is not an error: the call succeeds with a null operation and starts nothing.
  Expected<std::shared_ptr<Operation>> none = owner->linkToChromatogram(nullptr, true, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, nullptr);
  EXPECT_EQ(fakes.correlation, nullptr);

  // One peptide without and one with a spectrum, which gives the "1 of 2 peptides" in the report
  // below.
  peptide(owner, identification, "PEPTIDE");
  correlatedPeptide({});
  // The flag is set only around the call, so the script counter has to be held by the started link
  // itself and not by the flag.
  delegate.setExecutingScriptCommand(true);
  Expected<std::shared_ptr<Operation>> started = owner->linkToChromatogram(first, false, true);
  delegate.setExecutingScriptCommand(false);
  ASSERT_TRUE(started.has_value()) << started.error().description();
  ASSERT_NE(fakes.correlation, nullptr);
  EXPECT_EQ(*started, fakes.correlation);
  EXPECT_FALSE(delegate.scriptOperationCounter().isIdle()) << "counted until the completion has run";
  EXPECT_THAT(delegate.scriptedInteraction().questions(), IsEmpty());
  EXPECT_EQ(owner->chromatogram(), first);
  // The operation reads the objects in another context, so changes still pending here would be
  // invisible to it.
  EXPECT_FALSE(context().hasChanges()) << "saved before the start";
  EXPECT_EQ(fakes.correlation->databaseSearchResultID(), owner->objectID());
  EXPECT_EQ(fakes.correlation->chromatogramID(), first->objectID());
  EXPECT_TRUE(fakes.correlation->fixedRetentionTime());
  ASSERT_EQ(fakes.displays.size(), 1u);
  EXPECT_EQ(fakes.correlation->progressManager(), fakes.displays.front());
  EXPECT_EQ(fakes.displays.front()->state().messageText, "Correlating Identified Peptides\r and Fragment Spectra");
  EXPECT_EQ(fakes.displays.front()->state().maximumIndicatorValue, 1.0);
  // The correlation leaves showing the display to the operation, while a quantification of the
  // result shows it before the start.
  EXPECT_FALSE(fakes.displays.front()->state().visible) << "the operation shows it";

  // The operation works in a context of its own: the IDs it is given name the saved objects.
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  // Attached to the coordinator and not to the fixture's context, so it finds only what has
  // reached the store.
  worker.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  Expected<bool> found = worker.performAndWait([&] {
    return worker.existingObjectWithID(fakes.correlation->databaseSearchResultID()).has_value() &&
           worker.existingObjectWithID(fakes.correlation->chromatogramID()).has_value();
  });
  ASSERT_TRUE(found.has_value()) << found.error().description();
  EXPECT_TRUE(*found);

  // Ends the operation; everything checked from here on was done by the completion.
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Data Correlation finished.");
  // The 3 is the count given by the fake operation, while "1 of 2" is counted from the result's
  // own peptides.
  EXPECT_EQ(reports[0].informativeText,
            "3 fragment spectra correlated with identified peptide sequences.\r1 of 2 peptides identified in this "
            "search remain uncorrelated.");
  // Neither peptide has a volume, and nothing in this test computed a quantity before, so the key
  // for this chromatogram can only come from the completion.
  EXPECT_THAT(keysOf(*identification), Contains(proteinQuantityKey(*first))) << "recomputed there";
  EXPECT_FALSE(context().hasChanges());
  EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Database search linking with data finished");
}

// Re-linking the chromatogram already linked asks whether to correlate again; only quantifying
// keeps what the correlation measured, and deletingCurrentQuantities decides whether the volumes go.
TEST_F(ContainerLinkTest, RelinkingTheSameChromatogramAsksWhetherToCorrelateAgain) {
  struct Case {
    std::size_t answer;
    bool deleting;
    bool correlates, volumesKept, correlationKept;
  };
  // The volumes go exactly when deleting is set, whatever the answer. The correlation is cleared
  // only in the third row, where both correlating and deleting are chosen; correlating again
  // without deleting leaves the old measurements in place at the start.
  const Case cases[] = {
      {quantifyOnly, true, false, false, true},
      {quantifyOnly, false, false, true, true},
      {correlateAndQuantify, true, true, false, false},
      {correlateAndQuantify, false, true, true, true},
  };
  for (const Case& c : cases) {
    const std::string what = "answer " + std::to_string(c.answer) + (c.deleting ? ", deleting" : "");
    // A new peptide in every pass, because the pass before may have removed the volumes or the
    // correlation of the earlier ones.
    PeptideID* measured = correlatedPeptide({first});
    owner->setChromatogram(first);
    save();
    delegate.recordingSink().clear();
    // Reset so that an operation left from the pass before cannot pass for the one started now.
    fakes.quantification = nullptr;
    fakes.correlation = nullptr;
    // Queued before the link, because the question is asked during the call.
    delegate.scriptedInteraction().addAnswer(c.answer);
    Expected<std::shared_ptr<Operation>> started = owner->linkToChromatogram(first, c.deleting, false);
    ASSERT_TRUE(started.has_value()) << what << ": " << started.error().description();
    const Question& asked = lastQuestion();
    EXPECT_EQ(asked.messageText, "Should the fragment spectra be re-correlated with the sequences ?") << what;
    EXPECT_EQ(asked.informativeText,
              "For re-correlation the peptides are not only quantified but also de-novo "
              "correlated with their fragment spectra.");
    EXPECT_THAT(asked.buttons, ElementsAre("Quantify only", "Correlate and Quantify"));
    EXPECT_EQ(owner->chromatogram(), first) << what;
    // Checked before the completion runs, so it shows what the link itself removed and not what a
    // finished operation changed.
    EXPECT_EQ(owner->ionVolumeGroupForChromatogram(first) != nullptr, c.volumesKept) << what;
    EXPECT_EQ(correlated(*measured), c.correlationKept) << what;
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u) << what;
    if (c.correlates) {
      EXPECT_EQ(*started, fakes.correlation) << what;
      EXPECT_EQ(reports[0].messageText, "Data Correlation finished.") << what;
      // The remaining checks concern a quantification, which a correlating pass does not start.
      continue;
    }
    ASSERT_NE(fakes.quantification, nullptr) << what;
    EXPECT_EQ(*started, fakes.quantification) << what;
    EXPECT_EQ(fakes.quantification->chromatogramID(), first->objectID());
    EXPECT_EQ(fakes.quantification->proteinContainerID(), owner->objectID());
    // A link to a single chromatogram names only that one; the group ID is reserved for group
    // links.
    EXPECT_FALSE(fakes.quantification->chromatogramGroupID().has_value());
    EXPECT_EQ(fakes.displays.back()->state().messageText, "Quantifying Peptides");
    // The maximum is 0 here and 1 for a correlation, so the two kinds of display have to be set up
    // differently.
    EXPECT_EQ(fakes.displays.back()->state().maximumIndicatorValue, 0.0);
    EXPECT_TRUE(fakes.displays.back()->state().visible) << "shown at once";
    EXPECT_EQ(reports[0].messageText, "Peptide Quantification Completed") << what;
    EXPECT_EQ(reports[0].informativeText, "3 peptides quantified.") << what;
    EXPECT_EQ(delegate.lastTerminationEnablingReason(), "Peptide quantification finished") << what;
  }
}

TEST_F(ContainerLinkTest, LinkingAResultToAnotherChromatogramUnlinksTheFirstWithoutAsking) {
  // Volumes in both chromatograms, so the test can tell whether the unlink reaches beyond the one
  // linked directly.
  PeptideID* measured = correlatedPeptide({first, second});
  owner->setChromatogram(first);
  owner->setChromatogramGroup(members);
  save();
  // The second argument asks to keep the quantities, but this holds only for re-linking the same
  // chromatogram: with another one, all volumes and the old correlation go.
  Expected<std::shared_ptr<Operation>> started = owner->linkToChromatogram(outside, false, false);
  ASSERT_TRUE(started.has_value()) << started.error().description();
  EXPECT_EQ(*started, fakes.correlation);
  EXPECT_THAT(delegate.scriptedInteraction().questions(), IsEmpty());
  EXPECT_EQ(owner->chromatogram(), outside);
  EXPECT_EQ(owner->chromatogramGroup(), nullptr);
  EXPECT_THAT(owner->allIonVolumeChromatograms(), IsEmpty());
  EXPECT_FALSE(correlated(*measured));
  // Was 500.25; together with correlated() this shows that both measured positions were reset.
  EXPECT_EQ(measured->mzMeasured(), 0.0);
  EXPECT_EQ(completed().size(), 1u);
}

// Exactly six errors are listed with "..." after them, and so are the first six of seven; a
// cancelled correlation says so, with the title of its errors.
TEST_F(ContainerLinkTest, TheCorrelationTellsItsErrorsAndItsCancellation) {
  // The result has no peptides in this test, hence "0 of 0", while the fake still answers 3
  // correlated spectra.
  const std::string counts =
      "3 fragment spectra correlated with identified peptide sequences.\r0 of 0 peptides identified in this search "
      "remain uncorrelated.";
  // The list ends with "..." from the sixth error on, so six and seven errors give the same text.
  const std::string sixLines = "1 : e1\r2 : e2\r3 : e3\r4 : e4\r5 : e5\r6 : e6\r...";
  struct Case {
    int errors;
    bool cancelled;
    std::string messageText, informativeText;
  };
  // No error gives the counts alone, one gives a "Reason:" before them, several a numbered list
  // before them. A cancelled run drops the counts and shows just the errors, with a second title
  // line if there are any. Two errors end in a line break without the dots, since the list is
  // shorter than six.
  const Case cases[] = {
      {0, false, "Data Correlation finished.", counts},
      {1, false, "Data Correlation finished.", "Reason: e1\r\r" + counts},
      {6, false, "Data Correlation finished.", sixLines + "\r\r" + counts},
      {7, false, "Data Correlation finished.", sixLines + "\r\r" + counts},
      {0, true, "The data correlation was canceled.", ""},
      {1, true,
       "The data correlation was canceled.\rAn error occurred while correlating identified peptides with "
       "fragment spectra.",
       "Reason: e1"},
      {2, true,
       "The data correlation was canceled.\rMultiple errors occurred while correlating peptides with fragment "
       "spectra",
       "1 : e1\r2 : e2\r"},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.errors) + (c.cancelled ? " errors, cancelled" : " errors");
    // Unlinked before each pass, so that every link is a first one and no question about
    // correlating again comes up.
    owner->setChromatogram(nullptr);
    save();
    delegate.recordingSink().clear();
    fakes.end = {.count = 3, .failures = numberedErrors(c.errors), .cancelInside = c.cancelled};
    ASSERT_TRUE(owner->linkToChromatogram(first, false, false).has_value()) << what;
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u) << what;
    // The report stays informational even with errors or after cancelling; only its texts differ.
    EXPECT_EQ(reports[0].style, ReportStyle::informational) << what;
    EXPECT_EQ(reports[0].messageText, c.messageText) << what;
    EXPECT_EQ(reports[0].informativeText, c.informativeText) << what;
  }
}

// A group link needs a group that holds the chromatogram linked before; nothing changes and
// nothing starts otherwise.
TEST_F(ContainerLinkTest, GroupLinksRefuseWhatCannotBeLinked) {
  using GroupLink = std::function<Expected<std::shared_ptr<PeptideQuantification>>(ChromatogramGroup*)>;
  // Both links are wrapped in one function type so that a single table can hold them. They ask for
  // deletion, which makes the later check that the volumes are still there meaningful.
  const GroupLink resultLink = [&](ChromatogramGroup* to) { return owner->linkToChromatogramGroup(to, true, false); };
  const GroupLink proteinGroupLink = [&](ChromatogramGroup* to) {
    return group->linkToChromatogramGroup(to, true, false);
  };
  struct Case {
    std::string what;
    GroupLink link;
    Chromatogram* linked;
    ChromatogramGroup* to;
    std::int64_t code;
    std::string message;
  };
  // Three refusals for each kind of container: no group, no chromatogram linked before, and a
  // chromatogram that is not in the group. Each has its own code, 44 to 46 for the result and 48
  // to 50 for the protein group.
  const std::vector<Case> cases = {
      {"result, no group", resultLink, first, nullptr, 44,
       "The Database Search Result could not be linked to a chromatogram group. The chromatogram group is not "
       "defined."},
      {"result, no chromatogram", resultLink, nullptr, members, 45,
       "The Database Search Result could not be linked to the chromatogram group. It must first be linked to its "
       "chromatogram to determine or give meaning to the retention times."},
      {"result, chromatogram outside", resultLink, outside, members, 46,
       "The Database Search Result could not be linked to the chromatogram group. Its chromatogram must be part of the "
       "group."},
      {"protein group, no group", proteinGroupLink, first, nullptr, 48,
       "The Protein Group could not be linked to a chromatogram group. The chromatogram group is not defined."},
      {"protein group, no chromatogram", proteinGroupLink, nullptr, members, 49,
       "The Protein Group could not be linked to the chromatogram group. It must first be linked to its chromatogram "
       "to determine or give meaning to the retention times."},
      {"protein group, chromatogram outside", proteinGroupLink, outside, members, 50,
       "The Protein Group could not be linked to the chromatogram group. Its chromatogram must be part of the group."},
  };
  // Gives the result a volume in first, which has to survive every refusal.
  correlatedPeptide({first});
  for (const Case& c : cases) {
    owner->setChromatogram(c.linked);
    group->setChromatogram(c.linked);
    // Both containers are saved with the case's chromatogram, so any pending change seen after the
    // refusal was made by the refused link.
    save();
    Expected<std::shared_ptr<PeptideQuantification>> refused = c.link(c.to);
    ASSERT_FALSE(refused.has_value()) << c.what;
    EXPECT_EQ(refused.error().domain(), "Tessivane_Error") << c.what;
    EXPECT_EQ(refused.error().code(), c.code) << c.what;
    EXPECT_EQ(refused.error().message(), c.message) << c.what;
    EXPECT_EQ(owner->chromatogramGroup(), nullptr) << c.what;
    EXPECT_EQ(group->chromatogramGroup(), nullptr) << c.what;
    EXPECT_NE(owner->ionVolumeGroupForChromatogram(first), nullptr) << c.what << ": nothing removed";
    EXPECT_FALSE(context().hasChanges()) << c.what;
  }
  // Checked once after the loop: no case may have started an operation or held up termination.
  EXPECT_EQ(fakes.quantification, nullptr);
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

TEST_F(ContainerLinkTest, AResultGroupLinkQuantifiesInTheGroupAndTellsOnlyFailures) {
  struct Case {
    bool deleting;
    FakeOperationEnd end;
    bool volumesKept;
    std::optional<std::int64_t> presentedCode;
  };
  // Success is not reported, and neither is the single error of a cancelled run. Only the last
  // row, with errors and no cancellation, is presented, with code 95.
  const Case cases[] = {
      {true, {.count = 3}, false, std::nullopt},
      {false, {.count = 3}, true, std::nullopt},
      {false, {.failures = numberedErrors(1), .cancelInside = true}, true, std::nullopt},
      {false, {.failures = numberedErrors(2)}, true, 95},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.deleting ? "deleting" : "keeping") + ", " + std::to_string(c.end.failures.size()) + " errors";
    // Cleared so that the link checked below was made in this pass.
    owner->setChromatogramGroup(nullptr);
    correlatedPeptide({first, second});
    owner->setChromatogram(first);
    save();
    delegate.recordingSink().clear();
    fakes.end = c.end;
    Expected<std::shared_ptr<PeptideQuantification>> started =
        owner->linkToChromatogramGroup(members, c.deleting, true);
    ASSERT_TRUE(started.has_value()) << what << ": " << started.error().description();
    EXPECT_EQ(*started, fakes.quantification) << what;
    EXPECT_EQ(owner->chromatogramGroup(), members) << what;
    // Looks at second, which is in the group but is not the chromatogram linked before: deletion
    // has to reach all members and not only first.
    EXPECT_EQ(owner->ionVolumeGroupForChromatogram(second) != nullptr, c.volumesKept) << what;
    EXPECT_EQ(fakes.quantification->chromatogramGroupID(), members->objectID());
    EXPECT_EQ(fakes.quantification->proteinContainerID(), owner->objectID());
    // The work covers the whole group, so no single chromatogram is named.
    EXPECT_FALSE(fakes.quantification->chromatogramID().has_value());
    EXPECT_TRUE(fakes.quantification->fixedRetentionTime());
    EXPECT_TRUE(fakes.displays.back()->state().visible) << "shown at once";
    std::vector<Report> reports = completed();
    // An empty code means that the run has to stay silent, so there is no report to look at.
    if (!c.presentedCode) {
      EXPECT_THAT(reports, IsEmpty()) << what;
      continue;
    }
    ASSERT_EQ(reports.size(), 1u) << what;
    ASSERT_TRUE(reports[0].error.has_value());
    EXPECT_EQ(reports[0].error->code(), *c.presentedCode) << what;
    // The list has fewer than six errors, so no dots follow the last line.
    EXPECT_EQ(reports[0].error->message(), "Error when quantifying peptides.\rReasons:\r1 : e1\r2 : e2\r");
  }
}

TEST_F(ContainerLinkTest, AProteinGroupGroupLinkIsToldLikeAQuantification) {
  struct Case {
    FakeOperationEnd end;
    std::string messageText, informativeText;
  };
  // Unlike the result's link to a group, this one also reports success and cancellation, in the
  // words of a plain quantification.
  const Case cases[] = {
      {{.count = 3}, "Peptide Quantification Completed", "3 peptides quantified."},
      {{.cancelInside = true}, "Peptide quantification cancelled.", ""},
      {{.failures = numberedErrors(1)}, "An error ocurred  while quantifying peptides.", "Error: e1"},
  };
  // Set once for all passes: the group link needs a chromatogram from the group and leaves it in
  // place.
  group->setChromatogram(first);
  save();
  for (const Case& c : cases) {
    delegate.recordingSink().clear();
    fakes.end = c.end;
    Expected<std::shared_ptr<PeptideQuantification>> started = group->linkToChromatogramGroup(members, false, false);
    ASSERT_TRUE(started.has_value()) << c.messageText << ": " << started.error().description();
    EXPECT_EQ(group->chromatogramGroup(), members);
    EXPECT_EQ(fakes.quantification->chromatogramGroupID(), members->objectID());
    EXPECT_EQ(fakes.quantification->proteinContainerID(), group->objectID());
    EXPECT_FALSE(fakes.displays.back()->state().visible) << "the operation shows it";
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u) << c.messageText;
    EXPECT_EQ(reports[0].messageText, c.messageText);
    EXPECT_EQ(reports[0].informativeText, c.informativeText);
  }
  // That question belongs to linking a single chromatogram; with a group there is no one
  // chromatogram to hold the reference.
  EXPECT_THAT(delegate.scriptedInteraction().questions(), IsEmpty()) << "no question about reference peptides";
}

// A protein group never linked still runs the unlink from all chromatograms; once quantified, the
// user decides whether its peptides are the chromatogram's reference peptides.
TEST_F(ContainerLinkTest, LinkingAProteinGroupAsksForReferencePeptides) {
  struct Case {
    std::size_t answer;
    bool groupDeletedMeanwhile;
    bool becomesReference;
  };
  // In the last row the user says yes, but the group was deleted before the completion ran, so
  // there is nothing left to become the reference.
  const Case cases[] = {{yes, false, true}, {no, false, false}, {yes, true, false}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.answer == yes ? "yes" : "no") + (c.groupDeletedMeanwhile ? ", deleted" : "");
    // A new protein group in every pass, since the test is about groups that were never linked
    // before.
    ProteinGroup* linked = insert<ProteinGroup>("ProteinGroup");
    auto* linkedProtein = insert<Protein>("Protein");
    linkedProtein->setProteinGroup(linked);
    auto* measured = insert<Peptide>("Peptide");
    measured->setProtein(linkedProtein);
    // A mark for the unlink: it has to be back at 0 as soon as the link returns.
    measured->setElutionTimeMeasured(20.0);
    // Takes back the reference set by an earlier pass, which would otherwise hide a missing or
    // wrong assignment.
    first->setReferenceProteinGroup(nullptr);
    save();
    delegate.recordingSink().clear();
    // With no peptide quantified the question still follows, so it does not depend on the count.
    fakes.end = {.count = 0};
    delegate.scriptedInteraction().addAnswer(c.answer);
    Expected<std::shared_ptr<PeptideQuantification>> started = linked->linkToChromatogram(first, true, true);
    ASSERT_TRUE(started.has_value()) << what << ": " << started.error().description();
    EXPECT_EQ(measured->elutionTimeMeasured(), 0.0) << what << ": unlinked from all first";
    EXPECT_EQ(linked->chromatogram(), first);
    EXPECT_EQ(fakes.quantification->chromatogramID(), first->objectID());
    EXPECT_EQ(fakes.quantification->proteinContainerID(), linked->objectID());
    EXPECT_TRUE(fakes.displays.back()->state().visible) << "shown at once";
    if (c.groupDeletedMeanwhile) {
      // Deleted between start and completion, so the completion has to find the group by its ID
      // instead of using a pointer kept from the start.
      ASSERT_TRUE(context().deleteObject(linked).has_value());
    }
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u) << what;
    EXPECT_EQ(reports[0].messageText, "Peptide Quantification Completed") << what;
    EXPECT_EQ(reports[0].informativeText, "0 peptides quantified.") << what;
    // Asked in all three passes, even for the deleted group; only the assignment afterwards is
    // skipped.
    const Question& asked = lastQuestion();
    EXPECT_EQ(asked.messageText,
              "Should the quantified peptides be treated as reference peptides for the chromatogram ?");
    EXPECT_EQ(asked.informativeText,
              "Reference peptides act as internal standards for the quantification of identified peptides.");
    EXPECT_THAT(asked.buttons, ElementsAre("Yes", "No"));
    EXPECT_EQ(first->referenceProteinGroup(), c.becomesReference ? linked : nullptr) << what;
  }
}

// A failed save before the start answers the link's error and starts nothing; one in a completion
// is told to the user. Started from a script, the counters come back on every path.
TEST_F(ContainerLinkTest, FailedSavesStopTheLinksOrAreTold) {
  correlatedPeptide({first});
  owner->setChromatogram(first);
  group->setChromatogram(first);
  // The starting point to which each rollback below returns.
  save();

  struct BeforeStart {
    std::string what;
    std::function<void()> spoil;
    std::function<Expected<void>()> link;
    std::int64_t code;
    std::string message;
  };
  // Drops the operation and keeps only success or error, because the links return pointers to
  // different operation types.
  auto started = [](auto made) -> Expected<void> {
    if (!made) return unexpected(made.error());
    return {};
  };
  const std::vector<BeforeStart> before = {
      {"result, chromatogram", [&] { spoilTheNextSave(*identification); },
       [&] {
         // Linking the same chromatogram again asks first, and the answer has to be there before
         // the save is reached.
         delegate.scriptedInteraction().addAnswer(correlateAndQuantify);
         return started(owner->linkToChromatogram(first, false, false));
       },
       53, "Could not save the store while preparing the correlation of fragment spectra with identified peptides."},
      {"result, group", [&] { spoilTheNextSave(*identification); },
       [&] { return started(owner->linkToChromatogramGroup(members, false, false)); }, 47,
       "Could not save the store while preparing the quantification of peptides."},
      // The unlink before it recomputes the group's proteins: an object it leaves alone spoils the save.
      {"protein group, chromatogram", [&] { spoilTheNextSave(*identification); },
       [&] { return started(group->linkToChromatogram(second, false, false)); }, 146,
       "Could not save the store in prepration for protein quantifications."},
      {"protein group, group", [&] { spoilTheNextSave(*groupProtein); },
       [&] { return started(group->linkToChromatogramGroup(members, false, false)); }, 51,
       "Could not save the store while preparing the quantification of peptides."},
  };
  for (const BeforeStart& c : before) {
    c.spoil();
    // The value was spoiled just before, so the save inside the link fails and the link has to
    // answer its own error.
    Expected<void> linked = c.link();
    ASSERT_FALSE(linked.has_value()) << c.what;
    EXPECT_EQ(linked.error().code(), c.code) << c.what;
    // Only the beginning is compared, since the reason after it comes from the failed save.
    EXPECT_THAT(linked.error().message(), StartsWith(c.message + "\rReason: ")) << c.what;
    EXPECT_TRUE(delegate.terminationActivityCounter().isIdle()) << c.what << ": nothing started";
    // Discards the spoiled quantity together with what the link had changed, or the next case
    // would fail for the wrong reason.
    context().rollback();
  }
  EXPECT_EQ(fakes.correlation, nullptr);
  EXPECT_EQ(fakes.quantification, nullptr);

  struct InCompletion {
    std::string what;
    std::function<bool()> link;
    std::string messageText;
    std::string informativeStart;
  };
  // Only the first case needs an answer, as it links first again; the second goes to another
  // chromatogram and the third to a group, neither of which asks.
  const std::vector<InCompletion> after = {
      {"quantification only",
       [&] {
         delegate.scriptedInteraction().addAnswer(quantifyOnly);
         return owner->linkToChromatogram(first, false, false).has_value();
       },
       "The Quantification of peptides could not be properly terminated.", "The result could not be saved. Reason: "},
      {"correlation", [&] { return owner->linkToChromatogram(second, false, false).has_value(); },
       "The data correlation could not be properly terminated.",
       "The store could not be saved after correlating identified peptides with fragment spectra. Reason: "},
      {"group", [&] { return owner->linkToChromatogramGroup(members, false, false).has_value(); },
       "The result could not be properly saved.", "Error after linking a database search to a chromatogram group."},
  };
  for (const InCompletion& c : after) {
    delegate.recordingSink().clear();
    // A link that was saved before its completion failed is not undone by the rollback, so the
    // starting chromatogram is set again for every case.
    owner->setChromatogram(first);
    save();
    delegate.setExecutingScriptCommand(true);
    ASSERT_TRUE(c.link()) << c.what;
    delegate.setExecutingScriptCommand(false);
    // Spoiled only after the link has started: the save before the start succeeds and the one in
    // the completion fails.
    spoilTheNextSave(*identification);
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    // A failed save must not look like an ordinary finishing message.
    EXPECT_NE(reports[0].style, ReportStyle::informational) << c.what;
    EXPECT_EQ(reports[0].messageText, c.messageText) << c.what;
    EXPECT_THAT(reports[0].informativeText, StartsWith(c.informativeStart)) << c.what;
    context().rollback();
  }
}

// The objects the correlation was started for may be gone once it has ended: the completion finds
// them again by their IDs and still tells what it can.
TEST_F(ContainerLinkTest, ACorrelationWhoseResultWasDeletedMeanwhileStillTellsItsCount) {
  correlatedPeptide({});
  ASSERT_TRUE(owner->linkToChromatogram(first, false, false).has_value());
  // The completion can no longer find the result by its ID, and any pointer to it kept from the
  // start would be stale.
  ASSERT_TRUE(context().deleteObject(owner).has_value());
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Data Correlation finished.");
  EXPECT_THAT(reports[0].informativeText, HasSubstr("3 fragment spectra correlated"));
  // There is one peptide, but it is counted through the result, which is gone; the count of
  // spectra comes from the operation and is still told.
  EXPECT_THAT(reports[0].informativeText, HasSubstr("0 of 0 peptides"));
}

// A completion whose context has gone (the program ending before the operation) tells nothing and
// touches nothing; termination and the script counter still come back.
TEST_F(ContainerLinkTest, ACompletionAfterItsContextHasGoneTellsNothing) {
  // A context of its own on the same store, so that it can be destroyed while the fixture's
  // context goes on.
  auto elsewhere = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::mainQueue);
  elsewhere->setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  // Both objects belong to this context and go with it, so neither pointer may be used after the
  // reset.
  auto* search = elsewhere->insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value();
  auto* run = elsewhere->insertNewObject<Chromatogram>("Chromatogram").value();
  delegate.setExecutingScriptCommand(true);
  Expected<std::shared_ptr<Operation>> started = search->linkToChromatogram(run, false, false);
  delegate.setExecutingScriptCommand(false);
  ASSERT_TRUE(started.has_value()) << started.error().description();
  // The operation is still open here. Its completion has to notice that the context is gone before
  // it looks for any object, and then ends without a report.
  elsewhere.reset();
  EXPECT_THAT(completed(), IsEmpty());
}

}  // namespace
}  // namespace tessivane
