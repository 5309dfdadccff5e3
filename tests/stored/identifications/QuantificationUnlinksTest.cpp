// Undoing the quantification of search results, search groups and protein groups: the ion volume
// groups per chromatogram, removing quantities (reference keys stay where asked), and the unlinks
// from one chromatogram, the chromatogram group or all, with their saves and errors; the link
// actions of search groups with the operations they start and what their completions tell.
#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeLinkOperations.h"
#include "IdentificationStoreTest.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonVolumeGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// One search result with one protein, and three chromatograms gathered in a group but not yet
// linked to the result. Each test decides which of them get volumes and which links are set, then
// checks what an undo leaves behind.
class QuantificationUnlinksTest : public testing::IdentificationStoreTest {
protected:
  // The base class must set up first, because result and insert need its store.
  void SetUp() override {
    IdentificationStoreTest::SetUp();
    owner = result("run");
    first = chromatogramOf("first.raw");
    second = chromatogramOf("second.raw");
    third = chromatogramOf("third.raw");
    members = insert<ChromatogramGroup>("ChromatogramGroup");
    for (Chromatogram* member : {first, second, third}) {
      EXPECT_TRUE(members->mutableChromatograms().insert(member).has_value());
    }
    references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    // All peptides made by quantifiedPeptide belong to this protein, so its quantity dictionary
    // shows which chromatograms still count.
    identification = protein(owner, "P1");
    identification->setMass(1000.0);
  }

  // The raw file name is the part that matters: unlinking a search group from one chromatogram
  // picks the peptides by it.
  Chromatogram* chromatogramOf(std::string rawFileName) {
    auto* made = insert<Chromatogram>("Chromatogram");
    made->setRawFileName(std::move(rawFileName));
    return made;
  }

  // A peptide identification of the result quantified in each chromatogram and correlated with a
  // fragment spectrum.
  PeptideID* quantifiedPeptide(const std::vector<Chromatogram*>& chromatograms) {
    // Peptides made here carry both halves of the state an unlink has to undo: volumes and protein
    // quantities per chromatogram, and the link to a spectrum with its measured time and m/z.
    PeptideID* made = peptide(owner, identification, "PEPTIDE");
    for (Chromatogram* chromatogram : chromatograms) {
      // The volume is stored before the protein's quantity is calculated for the same
      // chromatogram; that calculation puts the chromatogram's key into the dictionary the tests
      // look at.
      EXPECT_TRUE(made->setIonVolumeValue(4.0, 0, *chromatogram).has_value());
      identification->calculateQuantityForChromatogram(chromatogram);
    }
    EXPECT_TRUE(made->mutableFragmentSpectrum().insert(insert<FragmentSpectrum>("FragmentSpectrum")).has_value());
    made->setElutionTimeMeasured(12.5);
    made->setMzMeasured(500.25);
    return made;
  }

  // Reduces the archived dictionary to its keys, since the tests ask which chromatograms remain
  // and not how much was measured. Joined proteins are passed here as well.
  static std::vector<std::string> keysOf(const ProteinID& protein) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : decodedProteinQuantities(protein.quantity(), protein)) keys.push_back(key);
    return keys;
  }

  // The next save of the context fails: a protein's quantity holds no dictionary.
  template <typename P> void spoilTheNextSave(P& protein) {
    // Writing by key goes around the typed setter, so a plain string can be put where the archived
    // dictionary belongs. The write itself succeeds and the error comes at the save, so the caller
    // has to roll back afterwards.
    ASSERT_TRUE(protein.setValueForKey("quantity", std::any(std::string("not a dictionary"))).has_value());
  }

  // Plain pointers to objects inserted in the store; the fixture does not delete them, and SetUp
  // fills them anew for each test.
  DatabaseSearchResult* owner = nullptr;
  Chromatogram* first = nullptr;
  Chromatogram* second = nullptr;
  Chromatogram* third = nullptr;
  ChromatogramGroup* members = nullptr;
  MolecularReferenceGroup* references = nullptr;
  ProteinID* identification = nullptr;
};

// An ion volume group comes into being with the first volume stored for a chromatogram. Before
// that, and for a null chromatogram, the lookup answers null instead of failing.
TEST_F(QuantificationUnlinksTest, IonVolumeGroupsAreFoundByTheChromatogramItself) {
  EXPECT_THAT(owner->allIonVolumeChromatograms(), IsEmpty());
  EXPECT_EQ(owner->ionVolumeGroupForChromatogram(first), nullptr);
  EXPECT_EQ(owner->ionVolumeGroupForChromatogram(nullptr), nullptr);
  quantifiedPeptide({first, second});
  EXPECT_THAT(owner->allIonVolumeChromatograms(), UnorderedElementsAre(first, second));
  ASSERT_NE(owner->ionVolumeGroupForChromatogram(first), nullptr);
  EXPECT_EQ(owner->ionVolumeGroupForChromatogram(first)->chromatogram(), first);
  EXPECT_EQ(owner->ionVolumeGroupForChromatogram(third), nullptr) << "never quantified there";
}

// A protein can hold two keys for one chromatogram, a plain one and one made with a reference
// group. Removing the quantities of the chromatogram takes away its volumes and the plain key, and
// leaves the reference key.
TEST_F(QuantificationUnlinksTest, RemovingTheQuantitiesOfAChromatogramKeepsItsReferenceKeys) {
  quantifiedPeptide({first, second});
  // The dictionary is decoded, extended and archived again, so the plain keys calculated by the
  // helper stay next to the added reference key.
  ProteinQuantityMap quantities = decodedProteinQuantities(identification->quantity(), *identification);
  quantities[proteinQuantityKey(*first, references)] = 7.0;
  identification->setQuantity(archivedProteinQuantities(quantities));

  owner->removeQuantitiesForChromatogram(nullptr);
  EXPECT_THAT(owner->allIonVolumeChromatograms(), UnorderedElementsAre(first, second)) << "nothing for none";
  owner->removeQuantitiesForChromatogram(first);
  EXPECT_EQ(owner->ionVolumeGroupForChromatogram(first), nullptr);
  EXPECT_THAT(keysOf(*identification),
              UnorderedElementsAre(proteinQuantityKey(*first, references), proteinQuantityKey(*second)));

  // Works through the chromatograms that still have volumes. The first lost its volumes above, so
  // now just the second's plain key goes and the reference key of the first outlives both calls.
  owner->removeQuantifications();
  EXPECT_THAT(owner->allIonVolumeChromatograms(), IsEmpty());
  EXPECT_THAT(keysOf(*identification), ElementsAre(proteinQuantityKey(*first, references)))
      << "only the chromatograms that had volumes lose their keys";
}

// The result is linked both directly and through the group. Unlinking from all must clear both
// links, the volumes of all three chromatograms, and the peptide's spectrum link together with its
// measured values, which go back to 0.
TEST_F(QuantificationUnlinksTest, UnlinkingAResultFromAllChromatogramsUndoesTheCorrelation) {
  PeptideID* correlated = quantifiedPeptide({first, second, third});
  owner->setChromatogram(first);
  owner->setChromatogramGroup(members);
  // Commits the setup, so the changes pending during the unlink are its own, and the last check
  // shows that it saved them.
  save();
  ASSERT_TRUE(owner->unlinkFromAllChromatograms().has_value());
  EXPECT_EQ(owner->chromatogram(), nullptr);
  EXPECT_EQ(owner->chromatogramGroup(), nullptr);
  EXPECT_THAT(owner->allIonVolumeChromatograms(), IsEmpty());
  EXPECT_THAT(correlated->fragmentSpectrum(), IsEmpty());
  EXPECT_EQ(correlated->elutionTimeMeasured(), 0.0);
  EXPECT_EQ(correlated->mzMeasured(), 0.0);
  EXPECT_FALSE(context().hasChanges()) << "saved";
}

// The first chromatogram is both the result's own and a member of the group. Its volumes must
// survive because the direct link stays, while those of the second and third go with the group.
TEST_F(QuantificationUnlinksTest, UnlinkingAResultFromItsGroupKeepsItsOwnChromatogram) {
  quantifiedPeptide({first, second, third});
  owner->setChromatogram(first);
  owner->setChromatogramGroup(members);
  ASSERT_TRUE(owner->unlinkFromChromatogramGroup().has_value());
  EXPECT_EQ(owner->chromatogramGroup(), nullptr);
  EXPECT_EQ(owner->chromatogram(), first);
  EXPECT_THAT(owner->allIonVolumeChromatograms(), ElementsAre(first));
  EXPECT_FALSE(context().hasChanges()) << "saved";
}

// Runs each unlink against a store that cannot be saved and expects the error code and text of
// that operation. An unlink with nothing linked still saves, so it can fail too.
TEST_F(QuantificationUnlinksTest, AFailedSaveOfAnUnlinkIsAnErrorOfItsCode) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  auto* groupProtein = insert<Protein>("Protein");
  groupProtein->setProteinGroup(group);
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* joinedProtein = insert<ProteinIDJoined>("ProteinIDJoined");
  joinedProtein->setDatabaseSearchJoin(join);
  // The new objects must be stored before the loop, because a rollback throws away unsaved inserts
  // and the later cases would lose them.
  save();

  // The actions are kept as functions because the order matters: the spoiling has to happen right
  // before its own unlink and not while the table is built.
  struct Case {
    std::string what;
    std::function<void()> spoil;
    std::function<Expected<void>()> unlink;
    std::int64_t code;
    std::string message;
  };
  // The first two cases share code 139 and differ by their text. Unlinking from all saves after
  // undoing the spectra, and that save is the one that fails here, hence the message about
  // fragment spectra.
  const std::vector<Case> cases = {
      {"result from its group (none linked)", [&] { spoilTheNextSave(*identification); },
       [&] { return owner->unlinkFromChromatogramGroup(); }, 139,
       "Error when unlinking chromatograms. Could not save the store after unlining a database search group from "
       "its chromatograms."},
      {"result from all", [&] { spoilTheNextSave(*identification); },
       [&] { return owner->unlinkFromAllChromatograms(); }, 139,
       "Error when unlinking fragment spectra. Could not save the store after unlining peptides from their fragment "
       "spectra."},
      {"protein group from all", [&] { spoilTheNextSave(*groupProtein); },
       [&] { return group->unlinkFromAllChromatograms(); }, 147,
       "Error when unlinking a protein group from its chromatograms. The store could not be saved."},
      {"protein group from its group", [&] { spoilTheNextSave(*groupProtein); },
       [&] { return group->unlinkFromChromatogramGroup(); }, 148,
       "Error when unlinking a protein group from its chromatogram group. The store could not be saved."},
      {"search group from one chromatogram", [&] { spoilTheNextSave(*joinedProtein); },
       [&]() -> Expected<void> {
         // This unlink answers a bool, the others nothing. The adapter passes the error on and
         // drops the bool, so that all cases fit one table.
         Expected<bool> unlinked = join->unlinkFromChromatogram(first);
         if (!unlinked) return unexpected(unlinked.error());
         return {};
       },
       151, "Error after unlinking peptides from their fragment spectra. The store could not be saved"},
  };
  for (const Case& c : cases) {
    c.spoil();
    Expected<void> unlinked = c.unlink();
    ASSERT_FALSE(unlinked.has_value()) << c.what;
    EXPECT_EQ(unlinked.error().domain(), "Tessivane_Error") << c.what;
    EXPECT_EQ(unlinked.error().code(), c.code) << c.what;
    // Only the beginning is compared, as the message may go on with the reason of the failed save.
    EXPECT_TRUE(unlinked.error().message().starts_with(c.message)) << c.what << ": " << unlinked.error().message();
    // Drops the spoiled quantity together with the half-done unlink; otherwise the next case would
    // start from a store that already fails to save.
    context().rollback();
  }
}

// The group has no chromatogram and no volumes, so there is nothing to unlink, but the measured
// time set on the peptide must still be reset to 0.
TEST_F(QuantificationUnlinksTest, AProteinGroupNeverLinkedStillLosesItsMeasuredElutionTimes) {
  auto* group = insert<ProteinGroup>("ProteinGroup");
  auto* groupProtein = insert<Protein>("Protein");
  groupProtein->setProteinGroup(group);
  auto* measured = insert<Peptide>("Peptide");
  measured->setProtein(groupProtein);
  measured->setElutionTimeMeasured(20.0);
  ASSERT_TRUE(group->unlinkFromAllChromatograms().has_value());
  EXPECT_EQ(measured->elutionTimeMeasured(), 0.0);
}

// Adds a search group with one joined protein to the objects of the base fixture. The
// chromatograms are reused, while the joined peptides hang on the join and not on the single
// result.
class SearchJoinUnlinksTest : public QuantificationUnlinksTest {
protected:
  void SetUp() override {
    // The base SetUp has to run first, since it makes the store and the chromatograms used below.
    QuantificationUnlinksTest::SetUp();
    join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
    joinedProtein = insert<ProteinIDJoined>("ProteinIDJoined");
    joinedProtein->setDatabaseSearchJoin(join);
    joinedProtein->setMass(1000.0);
  }

  // Makes a peptide that starts out correlated whatever the arguments are. An empty list of
  // chromatograms gives one without volumes, which lets a test look at the correlation alone.
  PeptideIDJoined* joinedPeptide(std::optional<std::string> rawFileName, const std::vector<Chromatogram*>& quantifiedIn) {
    auto* made = insert<PeptideIDJoined>("PeptideIDJoined");
    made->setSequence("PEPTIDE");
    made->setCharge(2);
    made->setRawFileName(std::move(rawFileName));
    made->setDatabaseSearchJoin(join);
    made->setProteinIDJoined(joinedProtein);
    EXPECT_TRUE(made->mutableFragmentSpectrum().insert(insert<FragmentSpectrum>("FragmentSpectrum")).has_value());
    // The same 12.5 is what correlated compares with, so the two have to be changed together.
    made->setElutionTimeMeasured(12.5);
    made->setMzMeasured(500.25);
    for (Chromatogram* chromatogram : quantifiedIn) {
      // As with the single result, the volume comes first and the joined protein's quantity is
      // then calculated from it, which gives the protein a key for the chromatogram.
      EXPECT_TRUE(made->setIonVolumeValue(4.0, 0, *chromatogram).has_value());
      joinedProtein->calculateQuantityForChromatogram(chromatogram);
    }
    return made;
  }

  // True while both the spectrum link and the measured time are in place. A false answer therefore
  // means that at least one of them is gone, not necessarily both; the measured m/z is not looked
  // at. Comparing with == is fine, as 12.5 is exact in binary.
  static bool correlated(const PeptideIDJoined& peptide) {
    return !peptide.fragmentSpectrum().empty() && peptide.elutionTimeMeasured() == 12.5;
  }

  DatabaseSearchJoin* join = nullptr;
  ProteinIDJoined* joinedProtein = nullptr;
};

// Only the joined peptides of the chromatogram's own raw file are undone; a chromatogram without a
// raw file name, or with an empty one, matches none (not the peptides without a name). Names are
// compared as they are, quotes and all.
TEST_F(SearchJoinUnlinksTest, UnlinkingOneChromatogramUndoesThePeptidesOfItsRawFileOnly) {
  // One expected flag for each of the four peptides made in a round: with the file name first.raw,
  // with another name, with none, and with an empty one.
  struct Case {
    std::optional<std::string> chromatogramFile;
    bool firstUndone, otherUndone, unnamedUndone, emptyUndone;
  };
  // Only the first name equals that of a peptide. The name with quotes checks that such characters
  // are compared as plain text and do not disturb the search for peptides.
  const Case cases[] = {
      {"first.raw", true, false, false, false},
      {"it's \"first\".raw", false, false, false, false},
      {std::nullopt, false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    // Each round makes a new chromatogram and four new peptides. Those of earlier rounds stay in
    // the join, but the checks look at the objects of the current round alone.
    Chromatogram* chromatogram = insert<Chromatogram>("Chromatogram");
    // For nullopt the setter is not called, so the chromatogram has no name at all, which differs
    // from the empty name of the last case.
    if (c.chromatogramFile) chromatogram->setRawFileName(*c.chromatogramFile);
    // Quantified in the chromatogram in every round, even when the names do not match. This
    // separates the two effects: volumes go by the chromatogram, the correlation goes by the raw
    // file name.
    PeptideIDJoined* ofFirst = joinedPeptide("first.raw", {chromatogram});
    PeptideIDJoined* ofOther = joinedPeptide("second.raw", {});
    PeptideIDJoined* unnamed = joinedPeptide(std::nullopt, {});
    PeptideIDJoined* empty = joinedPeptide("", {});
    save();
    Expected<bool> unlinked = join->unlinkFromChromatogram(chromatogram);
    ASSERT_TRUE(unlinked.has_value()) << unlinked.error().description();
    // True says that the unlink was carried out, not that a peptide matched; it is also expected
    // for the three cases that undo none.
    EXPECT_TRUE(*unlinked);
    const std::string what = c.chromatogramFile.value_or("(none)");
    EXPECT_EQ(!correlated(*ofFirst), c.firstUndone) << what;
    EXPECT_EQ(!correlated(*ofOther), c.otherUndone) << what;
    EXPECT_EQ(!correlated(*unnamed), c.unnamedUndone) << what;
    EXPECT_EQ(!correlated(*empty), c.emptyUndone) << what;
    EXPECT_EQ(join->ionVolumeGroupForChromatogram(chromatogram), nullptr) << what << ": its volumes go in any case";
    EXPECT_FALSE(context().hasChanges()) << what << ": saved";
  }
  // Without a chromatogram the call succeeds but answers false, so callers can tell that nothing
  // was done.
  Expected<bool> none = join->unlinkFromChromatogram(nullptr);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(*none);
}

// Unlinking a search group from all chromatograms leaves no protein quantity of a chromatogram
// whose volumes it deleted.
TEST_F(SearchJoinUnlinksTest, UnlinkingFromAllRemovesTheProteinQuantitiesOfTheDeletedVolumes) {
  PeptideIDJoined* peptide = joinedPeptide("first.raw", {first, second});
  join->setChromatogramGroup(members);
  // Makes sure that both keys exist beforehand; without this the checks for their absence below
  // would pass even if the unlink did nothing.
  ASSERT_THAT(keysOf(*joinedProtein), UnorderedElementsAre(proteinQuantityKey(*first), proteinQuantityKey(*second)));
  ASSERT_TRUE(join->unlinkFromAllChromatograms().has_value());
  EXPECT_EQ(join->chromatogramGroup(), nullptr);
  EXPECT_THAT(join->allIonVolumeChromatograms(), IsEmpty());
  // Asks for the absence of the two keys and not for an empty dictionary, so the test says nothing
  // about other entries.
  EXPECT_THAT(keysOf(*joinedProtein), Not(Contains(proteinQuantityKey(*first))));
  EXPECT_THAT(keysOf(*joinedProtein), Not(Contains(proteinQuantityKey(*second))));
  EXPECT_FALSE(correlated(*peptide));
  EXPECT_FALSE(context().hasChanges()) << "saved";
}

// The outside chromatogram has volumes in the same join but is no member of the group. Its volumes
// must stay, which shows that the unlink goes by membership and does not clear the whole join.
TEST_F(SearchJoinUnlinksTest, UnlinkingFromTheGroupDeletesTheVolumesOfEveryMember) {
  joinedPeptide("first.raw", {first, second});
  Chromatogram* outside = chromatogramOf("outside.raw");
  joinedPeptide("outside.raw", {outside});
  join->setChromatogramGroup(members);
  ASSERT_TRUE(join->unlinkFromChromatogramGroup().has_value());
  EXPECT_EQ(join->chromatogramGroup(), nullptr);
  EXPECT_THAT(join->allIonVolumeChromatograms(), ElementsAre(outside));
  ASSERT_TRUE(join->unlinkFromChromatogramGroup().has_value()) << "without a group it only saves";
}

// Tests the link actions with fake operations in place of the real correlation and quantification.
// A test starts a link, inspects the operation and progress display the fakes received, and then
// calls completed to get the reports made at the end.
class SearchJoinLinkTest : public SearchJoinUnlinksTest {
protected:
  std::vector<Report> completed() { return fakes.completed(); }

  // Built from the delegate of the base fixture, which exists by then because base classes are
  // constructed before members.
  testing::FakeLinkOperations fakes{delegate};
};

// Follows a correlation from start to report: the old link is undone, the operation gets the
// chromatogram and the join, a display is prepared, and the end tells how many spectra were
// correlated.
TEST_F(SearchJoinLinkTest, LinkingAChromatogramStartsTheCorrelationAndTellsTheCount) {
  // A null chromatogram is no error here: the call succeeds with a null operation and the fakes
  // see no start. Linking a null group, in contrast, is refused.
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> none = join->linkToChromatogram(nullptr, true, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, nullptr);
  EXPECT_EQ(fakes.correlation, nullptr);

  PeptideIDJoined* ofFirst = joinedPeptide("first.raw", {first});
  // The script flag is on just for the start and is cleared before the completion is asked for.
  delegate.setExecutingScriptCommand(true);
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> started = join->linkToChromatogram(first, true, true);
  delegate.setExecutingScriptCommand(false);
  ASSERT_TRUE(started.has_value()) << started.error().description();
  ASSERT_EQ(*started, fakes.correlation);
  EXPECT_FALSE(correlated(*ofFirst)) << "deletingCurrentQuantities undid the chromatogram's link first";
  EXPECT_EQ(fakes.correlation->chromatogramID(), first->objectID());
  // The join is handed over in the place of a search result, so the operation has to accept the
  // object ID of either.
  EXPECT_EQ(fakes.correlation->databaseSearchResultID(), join->objectID());
  EXPECT_TRUE(fakes.correlation->fixedRetentionTime());
  ASSERT_EQ(fakes.displays.size(), 1u);
  EXPECT_EQ(fakes.correlation->progressManager(), fakes.displays.front());
  EXPECT_EQ(fakes.displays.front()->state().messageText, "Correlating Identified Peptides\r and Fragment Spectra");
  EXPECT_TRUE(fakes.displays.front()->state().isIndeterminate());
  EXPECT_FALSE(fakes.displays.front()->state().visible) << "the operation shows it";
  std::vector<Report> reports = completed();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Peptide - Fragment Spectrum Correlation Finished.");
  // Just one peptide with one spectrum exists here, so the 3 comes from the fake operation and is
  // not counted from the store.
  EXPECT_EQ(reports[0].informativeText, "3 fragment spectra correlated.");
  EXPECT_FALSE(context().hasChanges());
}

// The start still succeeds; cancelling while the operation runs must suppress the report at its
// end, with neither a success message nor an error.
TEST_F(SearchJoinLinkTest, ACancelledCorrelationTellsNothing) {
  fakes.end.cancelInside = true;
  ASSERT_TRUE(join->linkToChromatogram(first, false, false).has_value());
  EXPECT_TRUE(completed().empty());
}

// Linking a group sets the group on the join and starts one quantification for all its members.
// Failures are reported at the end, but success is silent, unlike the correlation with its count.
TEST_F(SearchJoinLinkTest, LinkingAChromatogramGroupQuantifiesInItAndTellsOnlyFailures) {
  Expected<std::shared_ptr<PeptideQuantification>> none = join->linkToChromatogramGroup(nullptr, false, false);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().code(), 44);
  EXPECT_TRUE(none.error().message().starts_with("The Database Search Group could not be linked to a chromatogram "
                                                 "group. The chromatogram group is not defined."));

  joinedPeptide("first.raw", {first});
  Expected<std::shared_ptr<PeptideQuantification>> started = join->linkToChromatogramGroup(members, true, false);
  ASSERT_TRUE(started.has_value()) << started.error().description();
  ASSERT_EQ(*started, fakes.quantification);
  EXPECT_EQ(join->chromatogramGroup(), members);
  // The peptide had a volume in the first chromatogram. It is gone although the quantification is
  // a fake, so the link itself deleted it before the start.
  EXPECT_THAT(join->allIonVolumeChromatograms(), IsEmpty()) << "deletingCurrentQuantities";
  EXPECT_EQ(fakes.quantification->chromatogramGroupID(), members->objectID());
  EXPECT_EQ(fakes.quantification->proteinContainerID(), join->objectID());
  // Empty because the whole group is quantified; the operation is told the group and not a single
  // chromatogram.
  EXPECT_FALSE(fakes.quantification->chromatogramID().has_value());
  ASSERT_EQ(fakes.displays.size(), 1u);
  EXPECT_EQ(fakes.displays.front()->state().messageText, "Quantifying Peptides");
  EXPECT_TRUE(fakes.displays.front()->state().visible) << "shown at once";
  EXPECT_TRUE(completed().empty()) << "success is not told";
}

// However many errors the operation collects, the user gets one report with code 95. With two
// failures the reason named is the second, so the last one counts.
TEST_F(SearchJoinLinkTest, TheErrorsOfTheGroupQuantificationAreToldAsError95) {
  struct Case {
    std::vector<Error> failures;
    std::string reason;
  };
  const Case cases[] = {
      {{Error::io("the first failure")}, "the first failure"},
      {{Error::io("the first failure"), Error::io("the second failure")}, "the second failure"},
  };
  for (const Case& c : cases) {
    // The reports of the previous round must go first, or the check for exactly one report would
    // fail in the second round.
    delegate.recordingSink().clear();
    // Has to be set before the link, as it decides how the operation started there will end.
    fakes.end.failures = c.failures;
    ASSERT_TRUE(join->linkToChromatogramGroup(members, false, false).has_value());
    std::vector<Report> reports = completed();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].error.has_value());
    EXPECT_EQ(reports[0].error->code(), 95);
    EXPECT_THAT(reports[0].error->description(), HasSubstr("Error when quantifying peptides."));
    EXPECT_THAT(reports[0].error->description(), HasSubstr(c.reason));
  }
}

// A failed save before the start answers the link's error and starts nothing; one in the
// completion is presented to the user. The counters come back on every path.
TEST_F(SearchJoinLinkTest, FailedSavesOfTheLinksAreErrorsOfTheirCodes) {
  joinedPeptide("first.raw", {first});
  // Commits the join and the peptide, so that the rollback after each case returns to this state
  // and not to an empty store.
  save();
  // The link's error; none when it started its operation.
  auto errorOf = [](const auto& started) -> std::optional<Error> {
    // A generic lambda, because the two links answer pointers to different operation types; both
    // are reduced to an optional error so that one table can hold them.
    if (started) return std::nullopt;
    return started.error();
  };
  const std::function<std::optional<Error>()> chromatogramLink = [&] {
    return errorOf(join->linkToChromatogram(first, false, false));
  };
  const std::function<std::optional<Error>()> groupLink = [&] {
    return errorOf(join->linkToChromatogramGroup(members, false, false));
  };
  struct Case {
    std::string what;
    std::function<std::optional<Error>()> link;
    // Chooses which of the two saves fails: the one made before the operation starts, or the one
    // made in its completion.
    bool spoiledBeforeTheLink;
    std::int64_t code;
    std::string message;
  };
  // Each link appears twice, with a code and text of its own for each save: 53 and 150 for the
  // chromatogram, 47 and 143 for the group.
  const std::vector<Case> cases = {
      {"chromatogram, before", chromatogramLink, true, 53,
       "Could not save the store while preparing the correlation of fragment spectra with identified peptides."},
      {"group, before", groupLink, true, 47,
       "Could not save the store while preparing the quantification of peptides."},
      {"chromatogram, completion", chromatogramLink, false, 150,
       "Error after correlating peptides with their fragment spectra. The store could not be saved."},
      {"group, completion", groupLink, false, 143, "Error after linking a database search to a chromatogram group."},
  };
  for (const Case& c : cases) {
    delegate.recordingSink().clear();
    // Cleared so that a null pointer after a refused link proves that this round started nothing,
    // rather than showing an operation left from an earlier one.
    fakes.correlation = nullptr;
    fakes.quantification = nullptr;
    if (c.spoiledBeforeTheLink) {
      spoilTheNextSave(*joinedProtein);
      const std::optional<Error> refused = c.link();
      ASSERT_TRUE(refused.has_value()) << c.what;
      EXPECT_EQ(refused->code(), c.code) << c.what;
      // The fixed text is followed by a carriage return and the reason, so the cause of the failed
      // save has to be passed on too.
      EXPECT_TRUE(refused->message().starts_with(c.message + "\rReason: ")) << refused->message();
      EXPECT_EQ(fakes.correlation, nullptr) << c.what << ": nothing started";
      EXPECT_EQ(fakes.quantification, nullptr) << c.what << ": nothing started";
      // A refused link must give back the activity it counted; an activity left open would keep
      // the counter from becoming idle.
      EXPECT_TRUE(delegate.terminationActivityCounter().isIdle()) << c.what;
    } else {
      delegate.setExecutingScriptCommand(true);
      const std::optional<Error> refused = c.link();
      delegate.setExecutingScriptCommand(false);
      ASSERT_FALSE(refused.has_value()) << refused->description();
      // The order is essential here: the link's own save has to succeed first, and the store is
      // spoiled only then, so that the failure falls into the completion run by completed.
      spoilTheNextSave(*joinedProtein);
      std::vector<Report> reports = completed();
      // At least one report is enough, with the save error in first place; others may follow it.
      ASSERT_FALSE(reports.empty()) << c.what;
      ASSERT_TRUE(reports[0].error.has_value()) << c.what;
      EXPECT_EQ(reports[0].error->code(), c.code) << c.what;
      EXPECT_TRUE(reports[0].error->message().starts_with(c.message + "\rReason: ")) << reports[0].error->message();
    }
    // Removes the spoiled quantity in both branches, so the next case can save again.
    context().rollback();
  }
}

}  // namespace
}  // namespace tessivane
