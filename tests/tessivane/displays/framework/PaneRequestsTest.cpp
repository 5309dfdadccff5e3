// The application's pane requests: what they write, link, start and place, and that a request
// whose objects went before it was handed on (a question answered late) changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "PaneTestWorld.h"
#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "tessivane/displays/framework/ChromatogramGroupLinkable.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/StorePaneRequests.h"

namespace tessivane::testing {
namespace {

using Relation = LinkObjectsRequest::Relation;

// What a quantification answered: true or false, none for an error.
std::optional<bool> answerOf(const Expected<bool>& answer) { return answer ? std::optional<bool>(*answer) : std::nullopt; }

// A note pane that quantifies and characterises, as the peptide, ion and marker panes do: it keeps
// what it was asked.
class LinkingNotePane : public NotePane_DisplayManager, public ChromatogramLinkingSource, public ChromatogramGroupLinkable {
public:
  // One record per call that reached the pane. The text in what tells which override was called;
  // keepStatic stays false for the overrides that have no such parameter.
  struct Asked {
    std::string what;
    std::vector<Chromatogram*> runs;
    bool deleting = false;
    bool keepStatic = false;
  };

  // The overloads of linkToChromatogram differ only in their parameter count: three arguments mean
  // peptides, two mean ions. A null run is still recorded as a list of one null entry, so a test
  // can tell "called without a run" from "not called".
  Expected<bool> linkToChromatogram(Chromatogram* run, bool deleting, bool keepStatic) override {
    asked.push_back({"peptides", {run}, deleting, keepStatic});
    return true;
  }
  bool linkToChromatogram(Chromatogram* run, bool deleting) override {
    asked.push_back({"ions", {run}, deleting, false});
    return true;
  }
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& runs, bool deleting) override {
    asked.push_back({"markers", runs, deleting, false});
  }
  // The call is recorded before the refusal is looked at, so a refused link also adds to asked.
  // The error is written only when groupRefusal is set, and must then not be null. The group's
  // runs are read at the time of the call.
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepStatic, Error* error) override {
    asked.push_back({"group peptides", group->chromatograms(), deleting, keepStatic});
    if (groupRefusal) *error = *groupRefusal;
    return !groupRefusal;
  }

  // Takes no error and ignores groupRefusal: a test that has set a refusal still gets true for
  // ions.
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting) override {
    asked.push_back({"group ions", group->chromatograms(), deleting, false});
    return true;
  }

  std::optional<Error> groupRefusal;  // what a link to a group tells, none to start it

  // Kept in call order, so tests read it by index. A request refused before it reaches the pane
  // leaves the size as it was, which is how the tests prove that nothing was started.
  std::vector<Asked> asked;
};

class PaneRequestsTest : public PaneTestWorld {
protected:
  template <typename T>
  T* insert(std::string_view entity) {
    // A failed insertion gives null and a failed expectation, but the test runs on, as EXPECT does
    // not return.
    T* made = context().insertNewObject<T>(entity).value_or(nullptr);
    EXPECT_NE(made, nullptr);
    return made;
  }
  // Deletes object and saves: handles made of it answer nothing from now on.
  void deleteAndSave(ManagedObject* object) {
    // ASSERT leaves only this helper, not the calling test: when the deletion fails the save is
    // skipped, yet the test continues with its next line.
    ASSERT_TRUE(context().deleteObject(object).has_value());
    ASSERT_TRUE(context().save().has_value());
  }

  // Works on handles and pane pointers taken when a request is built, so the tests can build a
  // request first, remove one of its objects, and only then hand it over.
  StorePaneRequests requests;
};

TEST_F(PaneRequestsTest, EachRelationIsSetRemovedWithAnEmptyObjectAndRefusesObjectsOfAnotherKind) {
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* other = insert<Chromatogram>("Chromatogram");
  auto* references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* lists = insert<PrecursorListGroup>("PrecursorListGroup");
  auto* map = insert<ChromatogramMap>("ChromatogramMap");
  auto* protein = insert<Protein>("Protein");
  auto* proteinID = insert<ProteinID>("ProteinID");
  ASSERT_TRUE(context().save().has_value());

  // The function current reads the relationship back from the stored object itself, so the check
  // does not rest on what the request returned.
  struct Case {
    Relation relation;
    ManagedObject* object;
    ManagedObject* linked;
    std::function<ManagedObject*()> current;
  };
  // The run is the object in three rows and the linked end in the other two. It can serve them all
  // because each row uses another relationship and removes its link again at the end.
  const Case cases[] = {
      {Relation::referencesOfRun, run, references, [run] { return run->molecularReferenceGroup(); }},
      {Relation::runOfPrecursorLists, lists, run, [lists] { return lists->chromatogram(); }},
      {Relation::runOfMap, map, run, [map] { return map->chromatogram(); }},
      {Relation::normProteinOfRun, run, protein, [run] { return run->normProtein(); }},
      {Relation::normProteinIDOfRun, run, proteinID, [run] { return run->normProteinID(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.relation));
    EXPECT_TRUE(requests.linkObjects({.relation = c.relation, .object = c.object, .linked = c.linked}));
    EXPECT_EQ(c.current(), c.linked);
    // Neither end of another kind is taken: the relationship stays.
    EXPECT_FALSE(requests.linkObjects({.relation = c.relation, .object = c.object, .linked = collection}));
    // The data collection fits neither end of the five relations, so one object serves as the
    // wrong kind in all rows.
    EXPECT_FALSE(requests.linkObjects({.relation = c.relation, .object = collection, .linked = c.linked}));
    EXPECT_EQ(c.current(), c.linked);
    // An empty handle is a valid request to remove the link, unlike a handle whose object has been
    // deleted.
    EXPECT_TRUE(requests.linkObjects({.relation = c.relation, .object = c.object, .linked = {}}));
    EXPECT_EQ(c.current(), nullptr);
  }
  // Another run is taken in place of the first.
  ASSERT_TRUE(requests.linkObjects({.relation = Relation::runOfMap, .object = map, .linked = run}));
  // The map is still linked to the first run here: replacing needs no removal in between.
  EXPECT_TRUE(requests.linkObjects({.relation = Relation::runOfMap, .object = map, .linked = other}));
  EXPECT_EQ(map->chromatogram(), other);
}

TEST_F(PaneRequestsTest, ARelationWithAnObjectThatIsGoneIsRefusedAndChangesNothing) {
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* kept = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* lost = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* lostRun = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(requests.linkObjects({.relation = Relation::referencesOfRun, .object = run, .linked = kept}));
  // Both requests must be built while their objects exist; after the deletion the raw pointers may
  // no longer be used, and only the handles inside the requests can tell that the objects are
  // gone.
  const LinkObjectsRequest toLost{.relation = Relation::referencesOfRun, .object = run, .linked = lost};
  const LinkObjectsRequest ontoLostRun{.relation = Relation::referencesOfRun, .object = lostRun, .linked = kept};
  deleteAndSave(lost);
  deleteAndSave(lostRun);

  // A gone object is not read as "none": the run keeps its group.
  EXPECT_FALSE(requests.linkObjects(toLost));
  EXPECT_EQ(run->molecularReferenceGroup(), kept);
  // Here the object that would be changed is the one that is gone. Only the answer is checked,
  // since lostRun must not be read any more.
  EXPECT_FALSE(requests.linkObjects(ontoLostRun));
}

TEST_F(PaneRequestsTest, LinkedPanesFollowEachOtherAndAPaneThatIsGoneIsNotLinked) {
  ASSERT_TRUE(requests.linkPanes({.source = first.get(), .target = second.get(), .kind = LinkKind::XAxis}));
  // Setting x 10 and width 5 on the source must bring the same two values to the target. The y
  // range is left unchecked, as the link is of the x axis only.
  first->setDisplayedDataBounds(Rect{10.0, 0.0, 5.0, 1.0});
  EXPECT_EQ(second->displayedDataBounds().x, 10.0);
  EXPECT_EQ(second->displayedDataBounds().width, 5.0);

  auto gone = makeManager<NotePane_DisplayManager>(paneEnvironment);
  const LinkPanesRequest late{.source = first.get(), .target = gone.get(), .kind = LinkKind::XYAxis};
  // Gives up the test's hold on the target after the request was built, the state a late answer
  // would find.
  gone.reset();
  EXPECT_FALSE(requests.linkPanes(late));
  // The refused link asks for XYAxis, another kind than the XAxis link made above, so that earlier
  // link cannot fill this list.
  EXPECT_TRUE(first->viewLinksNamed(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::XYAxis))).empty());
}

TEST_F(PaneRequestsTest, QuantificationsReachTheDraggedPaneWithTheRunsAndAreRefusedOnceARunIsGone) {
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* another = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(context().save().has_value());
  // The pane is in no grid: the requests below need only the pane itself, not a place for it.
  auto source = makeManager<LinkingNotePane>(paneEnvironment);

  EXPECT_EQ(answerOf(requests.quantifyPeptides(
                {.source = source.get(), .run = run, .deletingCurrentQuantities = true, .keepRetentionTimesStatic = false})),
            true);
  // An empty run is allowed and is passed on as null, as the recorded list of one null shows
  // below. It differs from a run that was given and then deleted, which is refused at the end of
  // this test.
  EXPECT_EQ(answerOf(requests.quantifyIons({.source = source.get(), .run = {}, .deletingCurrentQuantities = false})),
            true);
  EXPECT_TRUE(requests.characterizeMarkers({.source = source.get(), .runs = {run, another}, .deletingCurrentSpectra = true}));
  // Stops the test here when a call is missing, since the lines below index into the list.
  ASSERT_EQ(source->asked.size(), 3u);
  EXPECT_EQ(source->asked[0].what, "peptides");
  EXPECT_EQ(source->asked[0].runs, std::vector<Chromatogram*>{run});
  EXPECT_TRUE(source->asked[0].deleting);
  EXPECT_FALSE(source->asked[0].keepStatic);
  EXPECT_EQ(source->asked[1].what, "ions");
  EXPECT_EQ(source->asked[1].runs, std::vector<Chromatogram*>{nullptr});
  EXPECT_EQ(source->asked[2].what, "markers");
  EXPECT_EQ(source->asked[2].runs, (std::vector<Chromatogram*>{run, another}));

  // Only one of the two runs goes. The whole request is then refused; the pane is not asked with
  // the run that is left.
  deleteAndSave(another);
  EXPECT_FALSE(requests.characterizeMarkers({.source = source.get(), .runs = {run, another}, .deletingCurrentSpectra = false}));
  deleteAndSave(run);
  // A plain false is expected, not an error: answerOf would give no value for an error, and the
  // comparison would fail.
  EXPECT_EQ(answerOf(requests.quantifyPeptides(
                {.source = source.get(), .run = run, .deletingCurrentQuantities = false, .keepRetentionTimesStatic = true})),
            false);
  EXPECT_EQ(answerOf(requests.quantifyIons({.source = source.get(), .run = run, .deletingCurrentQuantities = false})),
            false);
  // Still the three calls from before the deletions, so none of the refused requests reached the
  // pane.
  EXPECT_EQ(source->asked.size(), 3u);
}

TEST_F(PaneRequestsTest, ADraggedPaneThatIsGoneOrShowsNothingToQuantifyStartsNothing) {
  // A QPointer becomes null when its object is destroyed, which happens as the inner block ends
  // and the pane's owner goes out of scope.
  QPointer<DisplayPane_DisplayManager> gone;
  {
    auto pane = makeManager<LinkingNotePane>(paneEnvironment);
    gone = pane.get();
  }
  // The run is empty in these requests, which a living pane accepts, so the refusal can only come
  // from the missing pane.
  EXPECT_EQ(answerOf(requests.quantifyPeptides(
                {.source = gone, .run = {}, .deletingCurrentQuantities = false, .keepRetentionTimesStatic = true})),
            false);
  EXPECT_EQ(answerOf(requests.quantifyIons({.source = gone, .run = {}, .deletingCurrentQuantities = false})), false);
  EXPECT_FALSE(requests.characterizeMarkers({.source = gone, .runs = {}, .deletingCurrentSpectra = false}));
  // A note about a model: nothing there to quantify.
  EXPECT_EQ(answerOf(requests.quantifyPeptides(
                {.source = first.get(), .run = {}, .deletingCurrentQuantities = false, .keepRetentionTimesStatic = true})),
            false);
  EXPECT_EQ(answerOf(requests.quantifyIons({.source = first.get(), .run = {}, .deletingCurrentQuantities = false})),
            false);
  EXPECT_FALSE(requests.characterizeMarkers({.source = first.get(), .runs = {}, .deletingCurrentSpectra = false}));
}

TEST_F(PaneRequestsTest, WithoutADraggedPaneTheStoredObjectLinksItselfAndTellsWhatStoppedIt) {
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* ions = insert<IonGroup>("IonGroup");
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  ASSERT_TRUE(context().save().has_value());
  // Makes the run a member of the group, so the group is not empty when the ions and the search
  // result are quantified in it.
  ASSERT_TRUE(requests.addRunsToGroup({.group = group, .runs = {run}}));
  // Taken now because the ion group is deleted further down, where the last requests need a handle
  // to an object that is gone.
  const ManagedObjectHandle ionsHandle(ions);

  // This world lends no quantification: the ion group links itself, then tells why none started.
  const Expected<bool> inRun =
      requests.quantifyIons({.source = nullptr, .run = run, .deletingCurrentQuantities = false, .object = ions});
  // Must hold before error() is read below, as a successful answer carries no error.
  ASSERT_FALSE(inRun);
  EXPECT_TRUE(inRun.error().message().starts_with("The ions cannot be quantified in this program."))
      << inRun.error().message();
  // The link is written before the quantification is tried, so it remains although the answer is
  // an error. The same holds for the group below.
  EXPECT_EQ(ions->chromatogram(), run);
  const Expected<bool> inGroup = requests.quantifyIonsInGroup(
      {.source = nullptr, .object = ions, .group = group, .deletingCurrentQuantities = true});
  ASSERT_FALSE(inGroup);
  EXPECT_TRUE(inGroup.error().message().starts_with("The ions cannot be quantified in this program."))
      << inGroup.error().message();
  EXPECT_EQ(ions->chromatogramGroup(), group);

  // A result not linked to a run of the group tells so, and no quantification is told started.
  bool told = false;
  // The started callback is the only way told can become true, so it shows that a failed request
  // does not announce a quantification.
  const Expected<bool> peptides =
      requests.quantifyPeptidesInGroup({.source = nullptr,
                                        .object = result,
                                        .group = group,
                                        .deletingCurrentQuantities = false,
                                        .keepRetentionTimesStatic = false,
                                        .started = [&told](std::shared_ptr<PeptideQuantification>) { told = true; }});
  ASSERT_FALSE(peptides);
  EXPECT_FALSE(told);
  EXPECT_FALSE(requests.characterizeMarkers(
      {.source = nullptr, .runs = {run}, .deletingCurrentSpectra = false, .object = result}))
      << "a search result has no markers";

  deleteAndSave(ions);
  // The run still exists, so the refusal comes from the ion group. It is a plain false, where the
  // living ion group above answered with an error.
  EXPECT_EQ(answerOf(requests.quantifyIons(
                {.source = nullptr, .run = run, .deletingCurrentQuantities = false, .object = ionsHandle})),
            false);
  EXPECT_EQ(
      answerOf(requests.quantifyPeptides(
          {.source = nullptr, .run = run, .deletingCurrentQuantities = false, .keepRetentionTimesStatic = false})),
      false)
      << "neither a pane nor an object";
}

TEST_F(PaneRequestsTest, RunsJoinAGroupOnceAndNoneJoinsWhenTheGroupOrARunIsGoneOrOfAnotherKind) {
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* member = insert<Chromatogram>("Chromatogram");
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* lost = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(requests.addRunsToGroup({.group = group, .runs = {member}}));
  // Built while lost still exists. The first run in the list is valid, so the request mixes a good
  // run with one that is gone.
  const AddRunsToGroupRequest withLost{.group = group, .runs = {run, lost}};
  deleteAndSave(lost);

  // One run is already a member and the other is named twice: 1 member plus 1 new run gives 2, and
  // the repeats are accepted without an error.
  EXPECT_TRUE(requests.addRunsToGroup({.group = group, .runs = {member, run, run}}));
  EXPECT_EQ(group->chromatograms().size(), 2u);
  // An empty list is no failure; there is just nothing to add.
  EXPECT_TRUE(requests.addRunsToGroup({.group = group, .runs = {}}));

  // A fresh run that is in no group yet. Were a refused request to add the valid part of its list,
  // this run would make the group's count 3.
  auto* other = insert<Chromatogram>("Chromatogram");
  auto* gone = insert<ChromatogramGroup>("ChromatogramGroup");
  ASSERT_TRUE(context().save().has_value());
  const AddRunsToGroupRequest ontoGone{.group = gone, .runs = {other}};
  deleteAndSave(gone);
  // The row with the collection names the valid run first, so it passes only if all runs are
  // checked before one is added. The last row has an empty group, which is refused here, unlike an
  // empty linked end in linkObjects.
  const AddRunsToGroupRequest refused[] = {
      withLost,
      ontoGone,
      {.group = group, .runs = {other, collection}},
      {.group = collection, .runs = {other}},
      {.group = {}, .runs = {other}},
  };
  for (const AddRunsToGroupRequest& request : refused) EXPECT_FALSE(requests.addRunsToGroup(request));
  EXPECT_EQ(group->chromatograms().size(), 2u);
}

TEST_F(PaneRequestsTest, GroupQuantificationsReachTheDraggedPaneTellItsRefusalAndAreRefusedOnceAnObjectIsGone) {
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  auto* run = insert<Chromatogram>("Chromatogram");
  auto* shown = insert<Chromatogram>("Chromatogram");
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(requests.addRunsToGroup({.group = group, .runs = {run}}));
  auto source = makeManager<LinkingNotePane>(paneEnvironment);
  // Fills in what the requests share. The second parameter is the group whose runs are wanted, and
  // both flags are true so that the record can show that they were passed on.
  const auto request = [&](ManagedObjectHandle object, ManagedObjectHandle runs) {
    return QuantifyPeptidesInGroupRequest{.source = source.get(),
                                          .object = std::move(object),
                                          .group = std::move(runs),
                                          .deletingCurrentQuantities = true,
                                          .keepRetentionTimesStatic = true};
  };

  // The shown object is a run, which cannot quantify peptides itself. This works because a dragged
  // pane that can link itself is asked first, and then does the work.
  EXPECT_EQ(answerOf(requests.quantifyPeptidesInGroup(request(shown, group))), true);
  ASSERT_EQ(source->asked.size(), 1u);
  EXPECT_EQ(source->asked[0].what, "group peptides");
  EXPECT_EQ(source->asked[0].runs, std::vector<Chromatogram*>{run});
  EXPECT_TRUE(source->asked[0].deleting);
  EXPECT_TRUE(source->asked[0].keepStatic);

  // Stays set for the rest of the test, so from here on a peptide request that reaches the pane
  // ends in an error. That call is still recorded, as the second entry.
  source->groupRefusal = Error::invalidArgument("the search names no raw file");
  const Expected<bool> refused = requests.quantifyPeptidesInGroup(request(shown, group));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the search names no raw file");

  // Without a pane that links itself, an object of no quantified kind tells so.
  QuantifyPeptidesInGroupRequest unlinked = request(shown, group);
  unlinked.source = first.get();
  // Expects an error: an Expected tests as false only when it holds no value. The ion request
  // further down answers with a plain false instead.
  EXPECT_FALSE(requests.quantifyPeptidesInGroup(unlinked));

  // Used twice: now, and again after shown is deleted, when the same request must be refused.
  const QuantifyIonsInGroupRequest ions{.source = source.get(), .object = shown, .group = group, .deletingCurrentQuantities = false};
  EXPECT_EQ(answerOf(requests.quantifyIonsInGroup(ions)), true);
  // The accepted peptide link, the refused one and this ion link make 3. The request through first
  // added nothing, as that pane keeps no record.
  ASSERT_EQ(source->asked.size(), 3u);
  EXPECT_EQ(source->asked[2].what, "group ions");
  EXPECT_EQ(source->asked[2].runs, std::vector<Chromatogram*>{run});
  EXPECT_FALSE(source->asked[2].deleting);
  // Without a pane that links itself, only an ion group is quantified.
  EXPECT_EQ(answerOf(requests.quantifyIonsInGroup(
                {.source = first.get(), .object = shown, .group = group, .deletingCurrentQuantities = false})),
            false);

  const QuantifyPeptidesInGroupRequest ofGoneObject = request(shown, group);
  deleteAndSave(shown);
  // With the refusal still set, a request that reached the pane would give an error, which
  // answerOf turns into no value. A plain false therefore proves it was stopped before that.
  EXPECT_EQ(answerOf(requests.quantifyPeptidesInGroup(ofGoneObject)), false);
  EXPECT_EQ(answerOf(requests.quantifyIonsInGroup(ions)), false);
  // The object is now the run, which is not deleted, so only the group can be the reason for the
  // refusal.
  const QuantifyPeptidesInGroupRequest ofGoneGroup = request(run, group);
  const QuantifyIonsInGroupRequest ionsOfGoneGroup{.source = source.get(), .object = run, .group = group, .deletingCurrentQuantities = true};
  deleteAndSave(group);
  EXPECT_EQ(answerOf(requests.quantifyPeptidesInGroup(ofGoneGroup)), false);
  EXPECT_EQ(answerOf(requests.quantifyIonsInGroup(ionsOfGoneGroup)), false);
  EXPECT_EQ(source->asked.size(), 3u);
}

TEST_F(PaneRequestsTest, AResultJoinsItsSearchGroupAndAProteinGroupItsCollectionAndNeitherJoinsOnceAnEndIsGone) {
  auto* join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  auto* lostResult = insert<DatabaseSearchResult>("DatabaseSearchResult");
  auto* proteins = insert<ProteinGroup>("ProteinGroup");
  auto* lostProteins = insert<ProteinGroup>("ProteinGroup");
  ASSERT_TRUE(context().save().has_value());
  // The callback fails the test when called, so a refused request is caught even if it reports an
  // addition later.
  const AddResultToSearchGroupRequest lateResult{.group = join, .result = lostResult, .added = [] { ADD_FAILURE(); }};
  const AddProteinGroupToCollectionRequest lateProteins{.collection = collection, .group = lostProteins};
  deleteAndSave(lostResult);
  deleteAndSave(lostProteins);

  bool added = false;
  ASSERT_TRUE(requests.addResultToSearchGroup({.group = join, .result = result, .added = [&added] { added = true; }}));
  // True from the request means it was accepted; the addition is told through the callback. The
  // main queue is run until that happens, for at most ten seconds, before the group's results are
  // read.
  EXPECT_TRUE(MainQueue::shared().runUntil([&added] { return added; }, std::chrono::seconds(10)));
  EXPECT_EQ(join->databaseSearchResults(), std::vector<DatabaseSearchResult*>{result});
  EXPECT_TRUE(requests.addProteinGroupToCollection({.collection = collection, .group = proteins}));
  EXPECT_EQ(collection->proteinGroups(), std::vector<ProteinGroup*>{proteins});

  EXPECT_FALSE(requests.addResultToSearchGroup(lateResult));
  // A living object of the wrong kind is refused in the same way as one that is gone; here the
  // collection stands in the group's place.
  EXPECT_FALSE(requests.addResultToSearchGroup({.group = collection, .result = result, .added = [] { ADD_FAILURE(); }}));
  EXPECT_FALSE(requests.addProteinGroupToCollection(lateProteins));
  EXPECT_FALSE(requests.addProteinGroupToCollection({.collection = join, .group = proteins}));
  // Runs what is still queued, so that a callback of a refused request would fire inside this test
  // and fail it, not go unnoticed.
  MainQueue::shared().runPendingTasks();
  EXPECT_EQ(join->databaseSearchResults().size(), 1u);
  EXPECT_EQ(collection->proteinGroups().size(), 1u);
}

TEST_F(PaneRequestsTest, AnOpenedPaneJoinsTheGridOfTheAskingPaneAndAPaneOutsideAGridOpensNone) {
  // Held by shared pointer so that the opened pane can be checked for showing this very object and
  // not an equal text.
  auto note = std::make_shared<std::string>("third");
  const std::shared_ptr<DisplayPane_DisplayManager> opened =
      requests.openPane({.nextTo = &paneOf(first), .dataObject = RepresentedObject{.model = note}, .context = notePaneContext()});
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->representedObject().model, note);
  EXPECT_EQ(visibleCount(), 3u);
  // The grid's arrangement must own the new manager too, so the pane does not depend on the
  // pointer returned to the test.
  EXPECT_NE(arrangement->owned(opened.get()), nullptr);

  // Has a view but was never placed, so nextTo is not null and yet leads to no grid. The request
  // after it covers a null pane.
  auto outside = makeManager<NotePane_DisplayManager>(paneEnvironment);
  EXPECT_EQ(requests.openPane({.nextTo = outside->view(), .dataObject = RepresentedObject{.model = note}, .context = notePaneContext()}),
            nullptr);
  EXPECT_EQ(requests.openPane({.nextTo = nullptr, .dataObject = RepresentedObject{.model = note}, .context = notePaneContext()}),
            nullptr);
  // Two panes from the shared world and the one opened above: the two refused requests left
  // nothing behind in the grid.
  EXPECT_EQ(visibleCount(), 3u);
}

}  // namespace
}  // namespace tessivane::testing
