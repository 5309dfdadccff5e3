// Tests of the data collection: membership, the object lists of its list view, its texts, its
// lifecycle and the spectrum views that join spectra to it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "stored/collections/DataCollectionPanes.h"
#include "stored/collections/SequenceColumnPalette.h"
#include "stored/collections/SpectrumViewDisplay.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "support/stored/SpectrumStoreFixture.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::SpectrumStoreFixture;

// Panes that answer fixed counts and record what they are told.
class FakePanes final : public DataCollectionPanes {
public:
  // The visible and hidden counts differ, so a description that swaps them fails.
  std::size_t visiblePaneCount(const DataCollection&) const override { return 5; }
  std::size_t hiddenPaneCount(const DataCollection&) const override { return 1; }
  void collectionWillSave(DataCollection&) override { ++saves; }
  // Adds up objects over all calls, not the number of calls.
  void dataLibraryObjectsWillBeDeleted(DataCollection&, const std::vector<ManagedObject*>& objects) override {
    deletedObjects += objects.size();
  }
  // Keeps the address only. The tests compare it and do not read the object through it, which
  // matters because the object may be on its way to deletion.
  void removeAllPanesForDataObject(DataCollection&, ManagedObject& object, bool forwardToProxies) override {
    removedPanesOf.push_back(&object);
    forwarded = forwardToProxies;
  }
  int saves = 0;
  std::size_t deletedObjects = 0;
  std::vector<ManagedObject*> removedPanesOf;
  bool forwarded = false;
};

// Objects are inserted into the fixture's context and stay unsaved until a test calls save(). That
// moment matters here: unsaved members reach the object lists at once, saved ones through a
// background fetch that needs the main queue to run.
class DataCollectionTest : public SpectrumStoreFixture {
protected:
  template <typename T> T& insert(std::string_view entity) {
    Expected<T*> object = context().insertNewObject<T>(entity);
    // The error text is read only when the check fails, because the streamed part of a gtest check
    // is not evaluated on success.
    EXPECT_TRUE(object.has_value()) << object.error().message();
    return **object;
  }
  DataCollection& newCollection(std::string name = "Work") {
    DataCollection& collection = insert<DataCollection>(DataCollection::entityName);
    collection.setName(std::move(name));
    return collection;
  }
  // The permanent flag has no default here, since it decides whether a spectrum is listed in the
  // library and whether it goes when its last view or its collection does.
  SpectrumSingle& spectrum(bool permanent, std::string name = "s") {
    SpectrumSingle& made = newSpectrum();
    made.setIsPermanent(permanent);
    made.setSpectrumName(std::move(name));
    return made;
  }
  Chromatogram& chromatogram(std::string name = "run") {
    Chromatogram& run = insert<Chromatogram>(Chromatogram::entityName);
    run.setChromatogramName(std::move(name));
    return run;
  }
  // A failed assertion leaves this helper but not the calling test, which carries on with its next
  // line.
  void save() {
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().message();
  }
  // Runs the main queue until the fetched lists hold the counts.
  static bool settle(const std::function<bool()>& condition) { return MainQueue::shared().runUntil(condition, 60s); }
  // The set drops order and merges equal names, so tests give their objects distinct names and
  // check list sizes separately where the count matters. The cast needs each object to be a
  // StoredObject.
  template <typename Set> static std::set<std::string> namesOf(const Set& objects) {
    std::set<std::string> names;
    for (ManagedObject* object : objects) names.insert(dynamic_cast<StoredObject*>(object)->objectName());
    return names;
  }
};

// ---- membership

TEST_F(DataCollectionTest, ObjectsJoinTheRelationshipOfTheirExactClass) {
  DataCollection& collection = newCollection();
  ProteinGroup& proteins = insert<ProteinGroup>("ProteinGroup");
  NormIonGroup& normIons = insert<NormIonGroup>("NormIonGroup");
  IonGroup& ions = insert<IonGroup>("IonGroup");
  SpectrumSingle& plain = spectrum(true);
  // Made under another entity name than the plain spectrum above, and refused although the test
  // holds it through the same C++ type: a related class is not enough to join.
  SpectrumSingle& subclass = newSpectrum("Spectrum");
  struct Case {
    ManagedObject* object;
    bool joins;
    std::string_view relationship;
  };
  // Four objects have a relationship of their own; the other class, the collection itself and null
  // are refused without any change.
  const Case cases[] = {{&proteins, true, DataCollection::Keys::proteinGroups},
                        {&normIons, true, DataCollection::Keys::normIonGroups},
                        {&ions, true, DataCollection::Keys::ionGroups},
                        {&plain, true, DataCollection::Keys::spectra},
                        {&subclass, false, ""},
                        {&collection, false, ""},
                        {nullptr, false, ""}};
  for (const Case& c : cases) {
    // An earlier join leaves the mark set, so it is cleared for each case. Afterwards the mark
    // tells whether this very call changed the membership.
    collection.setRequiresDataObjectsRegeneration(false);
    EXPECT_EQ(collection.addObjectToDataCollection(c.object), c.joins) << c.relationship;
    EXPECT_EQ(collection.requiresDataObjectsRegeneration(), c.joins);
    EXPECT_EQ(collection.isMemberOfDataCollection(c.object), c.joins);
    if (!c.joins) continue;
    // Read through the generic key, so the test sees which relationship took the object. The list
    // must hold this object alone, which also shows that no earlier case landed here.
    Expected<PropertyValue> value = collection.valueForKey(c.relationship);
    ASSERT_TRUE(value.has_value());
    const ObjectList* members = std::get_if<ObjectList>(&*value);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(std::vector<ManagedObject*>(members->begin(), members->end()), std::vector<ManagedObject*>{c.object})
        << c.relationship;
  }
  EXPECT_EQ(collection.members().size(), 4u);
  // A chromatogram is a kind that can join, but this one was not added, so the answer depends on
  // membership and not on class.
  EXPECT_FALSE(collection.isMemberOfDataCollection(&chromatogram()));
  EXPECT_TRUE(collection.removeObjectFromDataCollection(&proteins));
  EXPECT_FALSE(collection.isMemberOfDataCollection(&proteins));
  // Removing an object that was refused earlier answers false, as nothing changed.
  EXPECT_FALSE(collection.removeObjectFromDataCollection(&subclass));
}

TEST_F(DataCollectionTest, RelationshipKeysAreThoseOfTheModel) {
  DataCollection& collection = newCollection();
  std::vector<std::string_view> modelled;
  // To-one relationships are left out. The comparison is of vectors, so the key list must match
  // the model in order as well as in content.
  for (const RelationshipDescription* relationship : collection.entity().relationships())
    if (relationship->isToMany()) modelled.push_back(relationship->name());
  const std::span<const std::string_view> keys = DataCollection::relationshipKeys();
  EXPECT_EQ(modelled, std::vector<std::string_view>(keys.begin(), keys.end()));
}

// ---- a new collection

TEST_F(DataCollectionTest, NewCollectionHasMarkedListsAndATitleLine) {
  DataCollection& collection = newCollection();
  EXPECT_TRUE(collection.requiresLibraryObjectsRegeneration());
  EXPECT_TRUE(collection.requiresDataObjectsRegeneration());
  const AttributedText info = collection.infoText();
  // A new info text has two runs: the bold title, closed by a carriage return, and a single space
  // after it.
  ASSERT_EQ(info.runs().size(), 2u);
  EXPECT_EQ(info.runs()[0].text, "Data Collection Info\r");
  EXPECT_TRUE(info.runs()[0].attributes.bold);
  EXPECT_EQ(info.runs()[1].text, " ");
  EXPECT_EQ(collection.objectDescription(), "0 objects, 0 visible views, 0 hidden views") << "the null panes";

  collection.setInfo(ArchivedBytes{Data{0xff, 0x00, 0x13}});
  EXPECT_TRUE(collection.infoText().runs().empty()) << "an info text that does not decode reads empty";
}

// ---- the object lists

TEST_F(DataCollectionTest, LibraryListHoldsStandAlonePermanentSpectraAndTheOtherLibraryKinds) {
  DataCollection& collection = newCollection();
  Chromatogram& run = chromatogram("run");
  SpectrumSingle& acquired = spectrum(true, "acquired");
  // The link to a run is what keeps this spectrum out of the library list; it is permanent, just
  // like the one named \"kept\".
  acquired.setChromatogramNative(&run);
  // Five objects join and three are listed: the spectrum that is not permanent and the acquired
  // one are members without being shown.
  for (ManagedObject* object : std::vector<ManagedObject*>{&spectrum(true, "kept"), &spectrum(false, "display"),
                                                           &acquired, &run, &insert<IonGroup>("IonGroup")})
    ASSERT_TRUE(collection.addObjectToDataCollection(object));
  dynamic_cast<IonGroup&>(*collection.ionGroups().front()).setIonGroupName(std::string("ions"));

  // Unsaved members are found at once, in the collection's context.
  collection.refreshLibraryObjects();
  EXPECT_EQ(namesOf(collection.libraryDataObjects()), (std::set<std::string>{"kept", "run", "ions"}));

  // Saved ones come from the background, merged on the main queue.
  save();
  // Nothing is unsaved now, so this refresh takes the background path and the list stays empty
  // until the main queue has merged the results.
  collection.refreshLibraryObjects();
  EXPECT_TRUE(collection.libraryDataObjects().empty()) << "a refresh empties the list first";
  ASSERT_TRUE(settle([&] { return collection.libraryDataObjects().size() == 3; }));
  EXPECT_EQ(namesOf(collection.libraryDataObjects()), (std::set<std::string>{"kept", "run", "ions"}));
  EXPECT_FALSE(collection.hasChanges()) << "the lists live in memory: nothing to save";

  // With unsaved changes the members the context holds are looked for, still in the background.
  ASSERT_TRUE(collection.removeObjectFromDataCollection(&run));
  collection.refreshLibraryObjects();
  // One of the three listed objects was removed without a save. A fetch that looked only at the
  // stored state would still find the run and never settle at 2.
  ASSERT_TRUE(settle([&] { return collection.libraryDataObjects().size() == 2; }));
  EXPECT_EQ(namesOf(collection.libraryDataObjects()), (std::set<std::string>{"kept", "ions"}));
}

TEST_F(DataCollectionTest, DataListLeavesOutGroupsOfPrecursorListsAndJoinsMarkedForDeletion) {
  DataCollection& collection = newCollection();
  Sequence& sequence = insert<Sequence>("Sequence");
  sequence.setSequenceName(std::string("seq"));
  MarkerFragmentGroup& free = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
  free.setName(std::string("free"));
  MarkerFragmentGroup& listed = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
  listed.setName(std::string("listed"));
  PrecursorListGroup& lists = insert<PrecursorListGroup>("PrecursorListGroup");
  // Belonging to a precursor list group hides this group from the data list; its twin \"free\"
  // differs only in lacking that link.
  listed.setPrecursorListGroup(&lists);
  DatabaseSearchJoin& join = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  join.setName(std::string("join"));
  DatabaseSearchJoin& marked = insert<DatabaseSearchJoin>("DatabaseSearchJoin");
  marked.setName(std::string("marked"));
  // The flag alone hides the join. The object still exists and is still a member of the
  // collection.
  marked.setDestinedForDeletion(true);
  for (ManagedObject* object : std::vector<ManagedObject*>{&sequence, &free, &listed, &join, &marked})
    ASSERT_TRUE(collection.addObjectToDataCollection(object));
  save();

  // The mark makes the next read start a refresh, and that read clears it. This is why the mark is
  // checked before and after the first read of the list.
  EXPECT_TRUE(collection.requiresDataObjectsRegeneration());
  EXPECT_TRUE(collection.createdDataObjects().empty()) << "the read starts the fetches and answers at once";
  EXPECT_FALSE(collection.requiresDataObjectsRegeneration());
  // Of the five members, the listed group and the marked join drop out, which leaves three.
  ASSERT_TRUE(settle([&] { return collection.createdDataObjects().size() == 3; }));
  EXPECT_EQ(namesOf(collection.createdDataObjects()), (std::set<std::string>{"seq", "free", "join"}));
}

TEST_F(DataCollectionTest, EmptyRelationshipsStartNoFetchAndChangesRefreshOnlyWithAListView) {
  DataCollection& collection = newCollection();
  save();
  collection.refreshLibraryObjects();
  collection.refreshDataObjects();
  EXPECT_TRUE(settle([] { return true; }));
  EXPECT_TRUE(collection.libraryDataObjects().empty());

  // Cleared so that the mark seen next can come only from the insertion.
  collection.setRequiresDataObjectsRegeneration(false);
  // Inserts straight into the relationship, not through addObjectToDataCollection, so the change
  // of the relationship itself must set the mark.
  ASSERT_TRUE(collection.mutableSequences().insert(&insert<Sequence>("Sequence")).has_value());
  EXPECT_TRUE(collection.requiresDataObjectsRegeneration()) << "marked, not refreshed, without a list view";

  // From here on a change refreshes the list instead of leaving a mark for the next read.
  collection.setListViewAttached(true);
  ASSERT_TRUE(collection.mutableSequences().insert(&insert<Sequence>("Sequence")).has_value());
  EXPECT_FALSE(collection.requiresDataObjectsRegeneration()) << "refreshed at once";
  // The second insertion refreshes the whole list, so the sequence inserted before the list view
  // was attached shows up as well: 1 + 1 = 2.
  EXPECT_EQ(collection.createdDataObjects().size(), 2u) << "unsaved members arrive at once";
}

TEST_F(DataCollectionTest, DescriptionsCountBothListsAndThePanes) {
  FakePanes* panes = nullptr;
  auto made = std::make_shared<FakePanes>();
  panes = made.get();
  // The fake answers for this context while the registration holds; cancelling it further down
  // brings back the null panes with their zero counts. The local shared pointer keeps the fake
  // alive, so its counters stay readable throughout.
  Subscription registration = DataCollectionPanes::registerForContext(context(), made);
  DataCollection& collection = newCollection("Liver");
  // A chromatogram goes to the library list and a sequence to the data list, so a total of 2 shows
  // that both are counted.
  ASSERT_TRUE(collection.addObjectToDataCollection(&chromatogram()));
  ASSERT_TRUE(collection.addObjectToDataCollection(&insert<Sequence>("Sequence")));
  // Both members are unsaved, so the two refreshes fill the lists at once and the counts can be
  // checked without running the main queue.
  collection.refreshLibraryObjects();
  collection.refreshDataObjects();

  EXPECT_EQ(collection.kindOfObject(), "Data Collection");
  EXPECT_EQ(collection.shortObjectDescription(), "2 objects");
  EXPECT_EQ(collection.objectDescription(), "2 objects, 5 visible views, 1 hidden views");
  // A map ignores the order of the rows. The cast throws for content that is not a string, so the
  // counts must arrive as text too.
  std::map<std::string, std::string> rows;
  for (const PropertyDescriptor& row : collection.propertiesDescription())
    rows[row.propertyName()] = std::any_cast<std::string>(row.attributeContent());
  EXPECT_EQ(rows, (std::map<std::string, std::string>{{"Name: ", "Liver"},
                                                      {"No. of Data Objects: ", "2"},
                                                      {"No. of Visible Views: ", "5"},
                                                      {"No. of Hidden Views: ", "1"}}));
  EXPECT_TRUE(collection.propertiesDescription().front().editable());

  save();
  // Exactly one call is expected for one save.
  EXPECT_EQ(panes->saves, 1) << "the panes are archived before the save";
  registration.cancel();
  EXPECT_EQ(collection.numberOfVisibleViews(), 0u) << "the null panes again";
}

TEST_F(DataCollectionTest, ThePropertiesCountTheMembersOfACollectionWhoseListsWereNeverRead) {
  DataCollection& collection = newCollection("Shown as panes");
  ASSERT_TRUE(collection.addObjectToDataCollection(&chromatogram()));
  ASSERT_TRUE(collection.addObjectToDataCollection(&insert<Sequence>("Sequence")));
  save();
  // Reads the properties afresh at each call. The fallback text can never equal a count, so a lost
  // row fails the test instead of passing unseen.
  const auto objectCount = [&collection] {
    for (const PropertyDescriptor& row : collection.propertiesDescription())
      if (row.propertyName() == "No. of Data Objects: ") return std::any_cast<std::string>(row.attributeContent());
    return std::string("no row");
  };
  objectCount();  // the first read starts the lists' fetches
  // The save sent the fetches to the background, so the row is read again while the main queue
  // runs, until both members are counted.
  EXPECT_TRUE(settle([&] { return objectCount() == "2"; })) << objectCount();
}

// ---- deletion

TEST_F(DataCollectionTest, DeletedCollectionTakesOnlyTheDisplaySpectraNothingElseHoldsOrShows) {
  DataCollection& collection = newCollection();
  DataCollection& other = newCollection("other");
  SpectrumSingle& permanent = spectrum(true, "permanent");
  SpectrumSingle& alone = spectrum(false, "alone");
  SpectrumSingle& shared = spectrum(false, "shared");
  SpectrumSingle& shown = spectrum(false, "shown");
  SpectrumSingle& shownHere = spectrum(false, "shownHere");
  // All five are members of the deleted collection, so what sets their fates apart is the
  // permanent flag and who else holds or shows them.
  for (SpectrumSingle* each : {&permanent, &alone, &shared, &shown, &shownHere})
    ASSERT_TRUE(collection.addObjectToDataCollection(each));
  // A second collection holding the spectrum is enough to keep it.
  ASSERT_TRUE(other.addObjectToDataCollection(&shared));
  // This view belongs to the other collection and outlives the deletion, so the spectrum it shows
  // must stay.
  SpectrumView& elsewhere = insert<SpectrumView>(SpectrumView::entityName);
  elsewhere.setDataCollection(&other);
  elsewhere.setSpectrum(&shown);
  // This view goes with its collection, so it must not count as a reason to keep its spectrum.
  // Counting it would leave behind a spectrum that nothing shows.
  SpectrumView& here = insert<SpectrumView>(SpectrumView::entityName);
  here.setDataCollection(&collection);
  here.setSpectrum(&shownHere);
  save();

  ASSERT_TRUE(context().deleteObject(&collection).has_value());
  // The outcome is checked after this save, once the deletion has worked through to the views and
  // the spectra.
  save();
  const std::map<std::string, bool> expectedDeleted = {
      {"permanent", false}, {"alone", true}, {"shared", false}, {"shown", false}, {"shownHere", true}};
  for (SpectrumSingle* each : {&permanent, &alone, &shared, &shown, &shownHere})
    EXPECT_EQ(each->isDeleted(), expectedDeleted.at(each->objectName())) << each->objectName();
  EXPECT_TRUE(here.isDeleted()) << "the collection's views go with it";
}

// ---- spectrum views

class RecordingDisplay final : public SpectrumViewDisplay {
public:
  // Switchable, so the same recorder can also stand for a pane that shows no spectrum.
  bool isSpectrumDisplay() const override { return spectrumDisplay; }
  void drawInfoLabels() override { ++redraws; }
  // The count goes up here and down when the returned subscription ends, so it tells how many
  // observers are live now, not how many there ever were.
  Subscription observeFragmentIonSelection(Sequence& sequence) override {
    ++observed[&sequence];
    return Subscription([this, &sequence] { --observed[&sequence]; });
  }
  void announceFragmentIonSelection(Sequence&) override { ++announcements; }
  // A sequence without a recorded colour answers nothing, which differs from one that was set back
  // to the text colour.
  std::optional<Color> columnColorOfSequence(const Sequence& sequence) const override {
    auto found = colors.find(&sequence);
    return found != colors.end() ? std::optional<Color>(found->second) : std::nullopt;
  }
  // A later colour replaces the earlier one, so the map holds the last colour each sequence was
  // given.
  void setColumnColorOfSequence(Sequence& sequence, const Color& color) override { colors.insert_or_assign(&sequence, color); }
  void setTableColorOfSequence(Sequence& sequence, const Color& color) override { tables.insert_or_assign(&sequence, color); }
  void displayTitleOfContent() override { ++titles; }

  bool spectrumDisplay = true;
  int redraws = 0;
  int announcements = 0;
  int titles = 0;
  std::map<const Sequence*, int> observed;
  std::map<const Sequence*, Color> colors;
  std::map<const Sequence*, Color> tables;
};

// The search starts at the current colour, or at the first entry when there is none, and walks
// round the palette until it meets an unused one. With all taken it settles for the last one
// tried.
TEST(SequenceColumnPalette, LinkedSequencesTakeTheFirstFreeCandidate) {
  const std::span<const Color> palette = sequenceColumnPalette();
  const Color text = Color::named(NamedColor::textColor);
  struct Case {
    std::optional<int> current;  // a palette index; none: no colour
    std::vector<int> used;
    int expected;
  };
  // With current 5 and used {5, 0}, the walk tries 5, then wraps to 0, then takes 1. With current
  // 2 and all six used, it tries 2, 3, 4, 5, 0 and 1 and ends on 1.
  const Case cases[] = {
      {std::nullopt, {}, 0},                  // a first sequence
      {std::nullopt, {0}, 1},                 // a second one
      {3, {}, 3},                             // keeps its colour while free
      {3, {3}, 4},                            // else the next one
      {5, {5, 0}, 1},                         // wrapping around
      {std::nullopt, {0, 1, 2, 3, 4, 5}, 5},  // all used: the last candidate
      {2, {0, 1, 2, 3, 4, 5}, 1},             // the last candidate from 2
  };
  for (const Case& c : cases) {
    // The text colour stands among the used ones in all cases and must block no candidate, as it
    // is not part of the palette.
    std::vector<Color> used = {text};
    for (int index : c.used) used.push_back(palette[index]);
    const std::optional<Color> current = c.current ? std::optional<Color>(palette[*c.current]) : std::nullopt;
    EXPECT_EQ(chooseSequenceColumnColor(current, used), palette[c.expected]) << c.expected;
  }
  // With the text colour as current there is no place in the palette to start from, so the search
  // begins at the first entry.
  EXPECT_EQ(chooseSequenceColumnColor(text, std::vector<Color>{text}), palette[0]) << "the text colour is no palette colour";
  EXPECT_EQ(palette[3].components(), (ColorComponents{0.7059, 0.7059, 0.07059, 1.0}));
}

TEST_F(DataCollectionTest, LinkingSequencesColoursThemAndKeepsTheLabelsInStep) {
  RecordingDisplay display;
  SpectrumView& view = insert<SpectrumView>(SpectrumView::entityName);
  // The view needs a spectrum before the save, because a view without one is deleted when saved.
  view.setSpectrum(&spectrum(true));
  // Saving first leaves the view without changes, so a change seen after setDisplayManager could
  // come only from that call.
  save();
  view.setDisplayManager(&display);
  EXPECT_FALSE(view.hasChanges()) << "a pane is no change of the stored view";
  Sequence& first = insert<Sequence>("Sequence");
  Sequence& second = insert<Sequence>("Sequence");
  const std::span<const Color> palette = sequenceColumnPalette();

  // The first sequence finds the palette free and takes entry 0; the second finds 0 used and takes
  // 1. Each link also announces the selection once, which makes two.
  view.addSequencesObject(&first);
  view.addSequencesObject(&second);
  EXPECT_EQ(display.colors.at(&first), palette[0]);
  EXPECT_EQ(display.colors.at(&second), palette[1]);
  EXPECT_EQ(display.observed.at(&first), 1);
  EXPECT_EQ(display.announcements, 2);

  // A second observer for the same sequence would raise its count to 2, and one unlink might then
  // leave it listening.
  view.addSequencesObject(&first);  // linked twice: nothing more
  EXPECT_EQ(display.observed.at(&first), 1);
  EXPECT_EQ(view.sequences().size(), 2u);

  view.removeSequencesObject(&first);
  EXPECT_EQ(display.observed.at(&first), 0) << "no longer heard";
  EXPECT_EQ(display.colors.at(&first), palette[0]) << "an unlinked sequence keeps its colour";
  // Earlier links and unlinks have already redrawn the labels, so the test compares with the count
  // at this point and not with 0.
  const int redraws = display.redraws;
  view.removeSequencesObject(&first);  // never linked now: nothing
  EXPECT_EQ(display.redraws, redraws);

  // The linked second sequence loses its column colour to the text colour. The first is passed in
  // although it is no longer linked, and its table colour is set back as well.
  view.unlinkFromAllSequences(&first);
  EXPECT_TRUE(view.sequences().empty());
  EXPECT_EQ(display.colors.at(&second), Color::named(NamedColor::textColor));
  EXPECT_EQ(display.tables.at(&first), Color::named(NamedColor::textColor));
}

TEST_F(DataCollectionTest, ViewsOfOtherPanesChangeOnlyTheirSequences) {
  RecordingDisplay display;
  // The links still change, but colouring and redrawing are left out for a pane that is not a
  // spectrum display.
  display.spectrumDisplay = false;
  SpectrumView& view = insert<SpectrumView>(SpectrumView::entityName);
  view.setDisplayManager(&display);
  Sequence& sequence = insert<Sequence>("Sequence");
  view.addSequencesObject(&sequence);
  view.removeAllSequences();
  EXPECT_TRUE(view.sequences().empty());
  EXPECT_TRUE(display.colors.empty());
  EXPECT_EQ(display.redraws, 0);
}

TEST_F(DataCollectionTest, ReplacedDisplaySpectrumGoesWithItsLastViewAndItsFileAfterTheSave) {
  DataCollection& collection = newCollection();
  SpectrumSingle& derived = spectrum(false, "summed");
  constexpr std::string_view path = "MassSpectrometry Data/Spectra/v.specData/derived/summed";
  const std::vector<double> x = {100.0, 100.1};
  const std::vector<double> y = {3.0, 4.0};
  // Gives the spectrum a data file of its own, whose fate is followed through the two saves below.
  ASSERT_TRUE(derived.importPointsWithXValuesYValuesToRelativeFilePath(x, y, path).has_value());
  SpectrumSingle& permanent = spectrum(true, "kept");
  SpectrumView& view = insert<SpectrumView>(SpectrumView::entityName);
  // The collection is set before the spectrum, so setSpectrum already knows which collection a
  // display-only spectrum has to join.
  view.setDataCollection(&collection);
  RecordingDisplay display;
  view.setDisplayManager(&display);
  view.setSpectrum(&derived);
  EXPECT_TRUE(collection.isMemberOfDataCollection(&derived)) << "a display-only spectrum joins the view's collection";
  EXPECT_EQ(display.titles, 1);
  save();
  const fs::path file = inLibrary(path);
  ASSERT_TRUE(fs::exists(file));

  // The old spectrum is still a member of the view's own collection here, and that membership does
  // not save it once its last view lets go.
  view.setSpectrum(&permanent);
  EXPECT_TRUE(derived.isDeleted());
  // The spectrum is already marked as deleted, but its file waits for the save, so until then the
  // stored state still has its data.
  EXPECT_TRUE(fs::exists(file)) << "not before the deleting save";
  save();
  EXPECT_FALSE(fs::exists(file));

  // The replacement is a new display-only spectrum; what counts is the flag of the spectrum being
  // replaced.
  view.setSpectrum(&spectrum(false));
  EXPECT_FALSE(permanent.isDeleted()) << "a permanent spectrum stays";

  // Spectra a run acquired stay whatever their flag says: an MS1 and a fragment spectrum.
  Chromatogram& run = chromatogram();
  // The flag is false on purpose, so only the link to the run can keep the spectrum. The MS1
  // spectrum is tied through the native link and the fragment spectrum through the precursor link,
  // and either must be enough.
  SpectrumSingle& ms1 = spectrum(false, "ms1");
  ms1.setChromatogramNative(&run);
  SpectrumSingle& fragment = spectrum(false, "ms2");
  fragment.setPrecursorChromatogram(&run);
  for (SpectrumSingle* acquired : {&ms1, &fragment}) {
    view.setSpectrum(acquired);
    // Replacing the acquired spectrum right away takes its only view from it, the same step that
    // deleted the derived spectrum above.
    view.setSpectrum(&spectrum(false));
    EXPECT_FALSE(acquired->isDeleted()) << acquired->spectrumName().value_or("");
  }
}

TEST_F(DataCollectionTest, ViewWithoutSpectrumIsDeletedWhenSavedAndItsPanesGo) {
  auto panes = std::make_shared<FakePanes>();
  Subscription registration = DataCollectionPanes::registerForContext(context(), panes);
  DataCollection& collection = newCollection();
  // Has a collection but no spectrum, which is the state that makes a save delete the view.
  SpectrumView& orphan = insert<SpectrumView>(SpectrumView::entityName);
  orphan.setDataCollection(&collection);
  save();
  EXPECT_TRUE(orphan.isDeleted());
  // Comparing the whole list demands exactly one call, made for this view and no other object.
  EXPECT_EQ(panes->removedPanesOf, std::vector<ManagedObject*>{&orphan});
  EXPECT_TRUE(panes->forwarded);
  EXPECT_TRUE(collection.spectrumViews().empty());
}

// ---- the faces of a chromatogram

TEST_F(DataCollectionTest, ChromatogramDescriptionsLeaveOutWhatIsNotThere) {
  struct Case {
    std::optional<std::int64_t> spectra, fragments;
    std::optional<double> duration;
    std::string description, shortDescription;
  };
  // A count of 0 is left out just like a missing one, while the short form prints both as 0. The
  // first part present takes the capital: \"Duration\" stands alone, but \"duration\" follows a
  // count. Times are given to two decimals, so 12.345 reads 12.35.
  const Case cases[] = {
      {1200, 0, 60.0, "Number of spectra: 1200, duration: 60.00 min", "(1200 - 0)"},
      {1200, 300, std::nullopt, "Number of spectra: 1200, fragment spectra: 300", "(1200 - 300)"},
      {std::nullopt, 300, std::nullopt, "Number of fragment spectra: 300", "(0 - 300)"},
      {0, 0, 12.345, "Duration: 12.35 min", "(0 - 0)"},
      {std::nullopt, std::nullopt, std::nullopt, "", "(0 - 0)"},
  };
  for (const Case& c : cases) {
    // A new run for each case, so no value from an earlier one can fill a gap.
    Chromatogram& run = chromatogram();
    run.setNumberOfSpectra(c.spectra);
    run.setNumberOfFragmentSpectra(c.fragments);
    run.setDuration(c.duration);
    EXPECT_EQ(run.objectDescription(), c.description);
    EXPECT_EQ(run.shortObjectDescription(), c.shortDescription);
  }
}

TEST_F(DataCollectionTest, ChromatogramRowsAndNormProteinName) {
  Chromatogram& run = chromatogram("liver 1");
  // The row groups the digits by thousands, so 12345 reads \"12 345\".
  run.setNumberOfSpectra(12345);
  run.setDuration(90.5);
  run.setTime(3.25);
  auto rowNames = [&] {
    std::vector<std::string> names;
    for (const PropertyDescriptor& row : run.propertiesDescription()) names.push_back(row.propertyName());
    return names;
  };
  // These rows appear even when their value is unset, as with the fragment count and the raw file
  // here. The norm protein row is added only once there is one.
  const std::vector<std::string> always = {"Name: ", "No. of Spectra: ", "No. of Frag. Spectra: ", "Duration: ",
                                           "Is All Ion Fragm. Chrom.: ", "Raw File Name: ", "Arbitrary time: "};
  EXPECT_EQ(rowNames(), always);
  const std::vector<PropertyDescriptor> rows = run.propertiesDescription();
  EXPECT_EQ(std::any_cast<std::string>(rows[1].attributeContent()), "12 345");
  EXPECT_EQ(std::any_cast<std::string>(rows[3].attributeContent()), "90.5 min");
  EXPECT_EQ(std::any_cast<std::string>(rows[4].attributeContent()), "No");
  EXPECT_TRUE(rows[6].editable());
  EXPECT_EQ(run.normProteinName(), std::nullopt);

  Protein& protein = insert<Protein>("Protein");
  // The protein gets an info text and no name, so the info text is used in place of the name.
  protein.setInfo(std::string("albumin precursor"));
  run.setNormProtein(&protein);
  EXPECT_EQ(run.normProteinName(), "albumin precursor") << "the info stands for an empty name";
  ProteinID& identification = insert<ProteinID>("ProteinID");
  identification.setProteinIDName(std::string("ALBU_HUMAN"));
  // With both set, the two readers disagree on purpose: normProteinName() prefers the
  // identification, while the properties row keeps to the protein.
  run.setNormProteinID(&identification);
  EXPECT_EQ(run.normProteinName(), "ALBU_HUMAN") << "the identification first";
  std::vector<std::string> withNorm = always;
  withNorm.push_back("Norm Protein: ");
  EXPECT_EQ(rowNames(), withNorm);
  EXPECT_EQ(std::any_cast<std::string>(run.propertiesDescription().back().attributeContent()), "albumin precursor")
      << "the protein first in the row";
}

TEST_F(DataCollectionTest, ChromatogramTravelsOnTheDragPasteboardOnly) {
  Chromatogram& run = chromatogram();
  SpectrumSingle& spectrumObject = spectrum(true);
  Chromatogram& gone = chromatogram("gone");
  save();
  const std::string chromatogramType = StoredObjectPasteboard::entityType("Chromatogram");
  const std::string libraryType(StoredObjectPasteboard::libraryDataObjectsType);
  // The order is part of the check: the library type comes before the chromatogram's own type.
  EXPECT_EQ(run.writableTypesForPasteboard("drag"), (std::vector<std::string>{libraryType, chromatogramType}));
  EXPECT_TRUE(run.writableTypesForPasteboard("general").empty());
  EXPECT_EQ(Chromatogram::readableTypesForPasteboard("drag"), std::vector<std::string>{libraryType});
  // Both types carry the same bytes, so a receiver gets the same reference whichever it asks for.
  EXPECT_EQ(run.provideDataForType("drag", chromatogramType), run.pasteboardPropertyListForType(libraryType));
  EXPECT_EQ(run.provideDataForType("general", chromatogramType), std::nullopt);
  EXPECT_TRUE(run.pasteboardPropertyListForType("text/plain").empty());

  // The bytes are requested under one type and read under the other, which works because they are
  // equal. Getting the address of run back shows that the pasteboard carries a reference to the
  // stored object, not a copy.
  const Data bytes = run.pasteboardPropertyListForType(chromatogramType);
  EXPECT_EQ(Chromatogram::initWithPasteboardPropertyListOfType(bytes, libraryType, context()), &run);

  // Taken while the chromatogram still exists, so the bytes are well formed and fail later only
  // because their object is gone.
  const Data goneBytes = gone.pasteboardPropertyListForType(libraryType);
  ASSERT_TRUE(context().deleteObject(&gone).has_value());
  save();
  // Each input is wrong in one way. The large one is 64 * 1,048,576 = 67,108,864 bytes long;
  // \"another type\" reuses bytes that were accepted above, so only the type name can cause the
  // refusal; the spectrum reference is valid but names an object of the wrong class.
  const std::map<std::string, std::pair<Data, std::string>> refused = {
      {"garbage", {Data{0x01, 0x02, 0x03}, libraryType}},
      {"too large", {Data(std::size_t{64} << 20, 0xbf), libraryType}},
      {"another type", {bytes, chromatogramType}},
      {"a spectrum", {StoredObjectPasteboard::archivedObjectReference(spectrumObject), libraryType}},
      {"a deleted chromatogram", {goneBytes, libraryType}},
  };
  // A refusal is a null result, so a caller has to test the pointer before using it.
  for (const auto& [what, input] : refused)
    EXPECT_EQ(Chromatogram::initWithPasteboardPropertyListOfType(input.first, input.second, context()), nullptr) << what;
}

}  // namespace
}  // namespace tessivane
