// Tests of drops onto a run's panes, made in code as DragInfos (hovering, dropped, scripted, with
// Option): the map links the panes of its run once and shows the run of another, the chromatogram
// and spectrum panes link by axis and run, search results are linked after the raw file names and
// the retention time question (Static under a script, whose error is set on failure), and
// references and norm proteins are set and removed; drags from other programs and URIs that name
// no protein of this store are refused.
#include <QtCore/QMimeData>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/ResultIntent.h"
#include "stored/ChromatogramMap.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/ProteinID.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"
#include "tessivane/displays/chromatogram/ChromatogramMap_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapDisplayDrops.h"
#include "tessivane/displays/chromatogram/MapViewWorld.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/framework/ChromatogramLinkingSource.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// A pane of a search result, ion group or marker group as the drops see it: it shows a stored
// object, writes its linkage type and records what it is asked to do.
class FakeSourceManager final : public DisplayPane_DisplayManager, public ChromatogramLinkingSource {
public:
  // The shown object may be null: marker groups and protein rows are dragged without one, and
  // their drops still succeed. The linkage is also the type that paneDrag offers when a test names
  // no other.
  FakeSourceManager(ManagedObject* shown, std::string linkage) : linkage_(std::move(linkage)) {
    setRepresentedObject(RepresentedObject{.storedObject = shown});
  }
  std::string_view linkageType() const override { return linkage_; }

  // The call is recorded before the failure is looked at, so a link that fails still counts in
  // calls. The search result test relies on this when it expects three calls, the last of them
  // failed.
  Expected<bool> linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepStatic) override {
    calls.push_back(Call{chromatogram, deleting, keepStatic});
    if (failure) return unexpected(Error::io(*failure));
    return true;
  }
  // Leaves keepStatic empty, because this overload carries no choice of retention times; only the
  // three-argument one records a value there.
  bool linkToChromatogram(Chromatogram* chromatogram, bool deleting) override {
    calls.push_back(Call{chromatogram, deleting, std::nullopt});
    return true;
  }
  // Keeps the first chromatogram only, and records an empty list as a null chromatogram instead of
  // dropping the call, so that a drop which found no run would still show up in calls.
  void characterizeMarkersInChromatograms(const std::vector<Chromatogram*>& chromatograms, bool deleting) override {
    calls.push_back(Call{chromatograms.empty() ? nullptr : chromatograms.front(), deleting, std::nullopt});
  }

  // One request as it arrived. An empty keepStatic means that the request came without a retention
  // time choice, which differs from a recorded false.
  struct Call {
    Chromatogram* chromatogram = nullptr;
    bool deleting = false;
    std::optional<bool> keepStatic;
  };
  std::vector<Call> calls;
  // While set, every three-argument link answers with an io error carrying this text; it stays in
  // force until the test resets it.
  std::optional<std::string> failure;

private:
  std::string linkage_;
};

// The services drops ask of the application: no main window, the preferences told of norm proteins.
class DropServices final : public WindowServices {
public:
  // The listener holds this object's address, so the services must outlive any pane that can still
  // tell of a norm protein.
  DropServices() {
    setProteinNormalizationListener([this](QObject*) { ++normalizationChanges; });
  }
  // Without a main window the sheets appear on the pane's own widget, which is where sheetOn looks
  // for them.
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
  // Counts since the fixture was made, so tests compare it with a value read just before the drop.
  int normalizationChanges = 0;
};

// The three masks stand for a drag without a modifier key, one with Option and one made by a
// script. The plain mask contains copy as well, so the presence of copy alone does not mean
// Option; copy has to be the only operation left.
constexpr std::uint32_t plainMask = DragOperation::copy | DragOperation::link | DragOperation::move;
constexpr std::uint32_t optionMask = DragOperation::copy;
constexpr std::uint32_t scriptedMask = DragOperation::privateOperation;

// Holds the panes, the mime data and the services for one test. Tests build panes with the
// functions below, describe a drag with paneDrag, hand it to draggingEntered or
// performDragOperation, and then read the links, popover, sheets or stored objects that result.
class PaneDropsTest : public MapViewWorld {
protected:
  void SetUp() override {
    MapViewWorld::SetUp();
    registerChromatogramSpectrumPane(PaneKindRegistry::shared());
    // The wiring registry is shared by the whole process and outlives this fixture, so TearDown
    // takes the kinds out again.
    registerChromatogramLinkWiring(LinkWiring::shared());
    paneEnvironment.windowServices = &dropServices_;
    useScriptedFills();
  }
  void TearDown() override {
    // Closing one sheet can bring up the next in the queue, so each pane is asked again until it
    // shows none. The third button is Cancel in the retention time question, so a test that stops
    // early starts no link here.
    for (const auto& manager : managers_)
      for (Alert* open = sheetOn(manager->viewIfLoaded()); open != nullptr; open = sheetOn(manager->viewIfLoaded()))
        open->done(Alert::firstButtonReturn + 2);
    for (LinkKind kind : {LinkKind::ChromMap, LinkKind::SpectrumMap, LinkKind::ChromSpec})
      LinkWiring::shared().remove(LinkKinds::value(kind));
    // The managers are fixture members and would otherwise live on past the base's TearDown, still
    // pointing at stored objects of a world that has been taken down.
    managers_.clear();
    MapViewWorld::TearDown();
  }

  // Derives the raw file name from the run's name, so "Run A" gets "Run A.raw". The search result
  // test depends on this when it makes the two names match or differ. The answer is null when no
  // run could be made, which callers assert.
  Chromatogram* namedRun(const std::string& name) {
    Chromatogram* run = threePeakRun();
    if (run != nullptr) {
      run->setChromatogramName(name);
      run->setRawFileName(name + ".raw");
    }
    return run;
  }
  // Shares ownership until TearDown, so the references handed to the tests stay valid. Growth of
  // the vector moves the shared pointers and not the managers they point to.
  template <typename T>
  T& keep(std::shared_ptr<T> manager) {
    managers_.push_back(manager);
    return *manager;
  }
  // Opens a map of the run in a shown window of fixed size and waits until its extractions are
  // done, so that a drop does not meet a map that is still being filled.
  Map_Display& mapOf(Chromatogram* run) {
    auto& manager = keep(makeManager<ChromatogramMap_DisplayManager>(
        paneEnvironment, std::string(ChromatogramMap_DisplayManager::chromatogramMapNib), run));
    // Set before view() is first called, so that the pane is drawn for the fixed screen from the
    // start and not for the machine the test runs on.
    manager.setScreenPixelsSource([] { return screen; });
    auto* pane = dynamic_cast<Map_Display*>(manager.view());
    pane->resize(700, 400);
    pane->show();
    EXPECT_TRUE(extractionsDone(manager));
    return *pane;
  }
  // The nib decides which kind of pane is made: chromSpectrumViewNib gives a chromatogram pane,
  // spectrumViewNib a plain spectrum pane. The device width matches the width the pane is resized
  // to.
  Spectrum_Display& spectrumPaneOf(SpectrumSingle* spectrum, std::string_view nib) {
    auto& manager = keep(makeManager<Spectrum_DisplayManager>(paneEnvironment, std::string(nib), spectrum));
    manager.setDeviceWidth(500);
    // Not shown: a drop reads the pane, and a pane whose range was never drawn must not paint.
    auto* pane = dynamic_cast<Spectrum_Display*>(manager.view());
    pane->resize(500, 300);
    return *pane;
  }
  // A chromatogram pane of run: its total ion trace, named by the m/z window of an extracted one so
  // that a map linked to it draws a narrow band.
  ChromSpectrum_Display& chromatogramPaneOf(Chromatogram* run) {
    ChromatogramSpectrum* trace = totalIonChromatogram(*run);
    trace->setStartX2(404.5);
    trace->setEndX2(405.5);
    // The cast to a reference throws std::bad_cast if the nib made another kind of pane, so a
    // wrong registration stops the test at this point.
    return dynamic_cast<ChromSpectrum_Display&>(spectrumPaneOf(trace, Spectrum_DisplayManager::chromSpectrumViewNib));
  }
  // Two calls for one run give two separate panes over the same spectrum, which the axis link test
  // uses as source and target.
  Spectrum_Display& firstSpectrumPaneOf(Chromatogram* run) {
    return spectrumPaneOf(run->spectrum().front(), Spectrum_DisplayManager::spectrumViewNib);
  }
  FakeSourceManager& sourceShowing(ManagedObject* shown, std::string linkage) {
    auto& source = keep(makeManager<FakeSourceManager>(paneEnvironment, shown, std::move(linkage)));
    // The view is loaded right away because a drag names both the source's pane and its manager.
    source.view();
    return source;
  }
  // The entity name must be the one that belongs to T, since the stored object is created by name
  // and only its static type comes from the template argument.
  template <typename T>
  T* stored(std::string_view entity) {
    return *context().insertNewObject<T>(std::string(entity));
  }

  // The mime data of a drag of types, each with data.
  QMimeData& dragData(const std::vector<std::pair<std::string_view, QByteArray>>& types) {
    // Each QMimeData lives in its own allocation, so the address kept in a DragInfo stays good
    // when later drags make the vector grow. All of them are kept until the fixture goes.
    auto& data = *mimeData_.emplace_back(std::make_unique<QMimeData>());
    for (const auto& [type, bytes] : types) data.setData(pasteboardType(type), bytes);
    return data;
  }
  // A drag out of source's pane (nullptr: from another program) offering its linkage type.
  DragInfo paneDrag(DisplayPane_DisplayManager* source, std::uint32_t mask, std::string_view type = {}) {
    // An explicit type wins over the source's linkage. For example, the protein rows have the
    // linkage "ProteinTable" but are dragged as "ProteinIDObjects", while the search pane, given
    // no type, offers "DatabaseSearchLinkage".
    const std::string_view offered = type.empty() && source != nullptr ? source->linkageType() : type;
    DragInfo info;
    info.sourcePane = source != nullptr ? source->view() : nullptr;
    info.sourceManager = source;
    // The type is offered with no bytes. Link drops still succeed with it, so they work from the
    // type, the mask and the source manager; the norm protein test puts real data in place of
    // this.
    info.mimeData = &dragData({{offered, QByteArray()}});
    info.sourceOperationMask = mask;
    return info;
  }
  // Gives an empty string both when there is no popover and when it exists but is hidden, so a
  // comparison with "" means that the user sees none.
  static QString popoverText(const DisplayPane& pane) {
    const QWidget* popover = pane.infoPopover();
    const auto* label = popover != nullptr && popover->isVisible() ? popover->findChild<QLabel*>() : nullptr;
    return label != nullptr ? label->text() : QString();
  }
  // Looks the links up by the name that belongs to the kind, on this one manager only; links of
  // other kinds between the same two panes are not counted.
  static std::size_t linksOfKind(DisplayPane_DisplayManager& manager, LinkKind kind) {
    return manager.viewLinksNamed(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))).size();
  }
  // The sheet shown on window; the panes are windows of their own here.
  static Alert* sheetOn(QWidget* window) { return dynamic_cast<Alert*>(SheetQueue::forWindow(window).currentSheet()); }

  // Declared before the managers so that it is destroyed after them: members go in reverse order,
  // and the pane environment holds this object's address.
  DropServices dropServices_;
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> managers_;
  std::vector<std::unique_ptr<QMimeData>> mimeData_;
};

TEST_F(PaneDropsTest, TheMapLinksPanesOfItsRunOnceAndShowsTheRunOfAnother) {
  Chromatogram* run = namedRun("Run A");
  Chromatogram* other = namedRun("Run B");
  ASSERT_TRUE(run != nullptr && other != nullptr);
  Map_Display& map = mapOf(run);
  DisplayPane_DisplayManager& mapManager = *map.displayManager();
  DisplayPane_DisplayManager& ownTrace = *chromatogramPaneOf(run).displayManager();

  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&ownTrace, plainMask)), DragOperation::link);
  EXPECT_EQ(popoverText(map), "Linking spectrum and map");
  EXPECT_TRUE(map.performDragOperation(paneDrag(&ownTrace, plainMask)));
  EXPECT_EQ(popoverText(map), "") << "the drop closes the popover";
  EXPECT_EQ(linksOfKind(mapManager, LinkKind::ChromMap), 1u);
  // The same pane again answers false and adds nothing, so the return value tells whether a link
  // was made and not whether the panes are linked.
  EXPECT_FALSE(map.performDragOperation(paneDrag(&ownTrace, plainMask))) << "linked already";
  EXPECT_EQ(linksOfKind(mapManager, LinkKind::ChromMap), 1u);

  // A spectrum of another run is refused while hovering; a scripted link shows its run.
  DisplayPane_DisplayManager& otherSpectrum = *firstSpectrumPaneOf(other).displayManager();
  // A spectrum shows one scan of its run and cannot replace the map while hovering, whereas the
  // chromatogram pane of the same run below is offered as a replacement. The refusal also leaves
  // no popover open.
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&otherSpectrum, plainMask)), DragOperation::none);
  EXPECT_EQ(popoverText(map), "");
  DisplayPane_DisplayManager& otherTrace = *chromatogramPaneOf(other).displayManager();
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&otherTrace, plainMask)), DragOperation::link);
  EXPECT_EQ(popoverText(map), "Replacing the displayed map with the dropped chromatogram map");
  // The very spectrum that was refused while hovering is accepted under the scripted mask, so the
  // drop itself applies wider rules than the hover.
  EXPECT_TRUE(map.performDragOperation(paneDrag(&otherSpectrum, scriptedMask)));
  auto& shown = static_cast<MapView_DisplayManager&>(mapManager);
  EXPECT_EQ(shown.chromatogram(), other);
  // Compared with an array of default entries: after the change of run no level of the earlier
  // run's map data may remain to go back to.
  EXPECT_EQ(shown.mapDataStack(), (std::array<ChromatogramMapDataDictionary, MapView_DisplayManager::mapDataStackDepth>{}));
  EXPECT_TRUE(map.titleStrip()->text().contains("Run B")) << map.titleStrip()->text().toStdString();
  EXPECT_EQ(linksOfKind(mapManager, LinkKind::SpectrumMap), 0u) << "no link to a pane of another run";

  // A map dropped on itself is refused; another map of the run links the ranges after taking its.
  DragInfo itself = paneDrag(&mapManager, plainMask);
  EXPECT_EQ(map.drops().draggingEntered(itself), DragOperation::none);
  EXPECT_FALSE(map.performDragOperation(itself));
  // The first map shows Run B by now, so the second is opened on that run; otherwise the drop
  // would replace the run and not link two maps of one run.
  Map_Display& second = mapOf(other);
  static_cast<MapView_DisplayManager*>(second.displayManager())->drawMapFromXToXFromYToY(403, 407, 6, 12);
  // The new range is extracted after the draw call returns. The drop takes over the range of the
  // second map, so it must be in place first.
  ASSERT_TRUE(extractionsDone(*static_cast<MapView_DisplayManager*>(second.displayManager())));
  EXPECT_TRUE(map.performDragOperation(paneDrag(second.displayManager(), plainMask)));
  EXPECT_EQ(linksOfKind(mapManager, LinkKind::MapMap), 1u);
  // The rectangle holds origin and size: x from 403 to 407 gives a width of 4, y from 6 to 12 a
  // height of 6.
  EXPECT_EQ(shown.displayedDataBounds(), (Rect{403, 6, 4, 6}));
}

TEST_F(PaneDropsTest, DropsOfObjectsSetTheRunsReferencesAndPrecursorListsAndOptionRemovesThem) {
  Chromatogram* run = namedRun("Run A");
  ASSERT_NE(run, nullptr);
  Map_Display& map = mapOf(run);
  ChromSpectrum_Display& trace = chromatogramPaneOf(run);
  Spectrum_Display& spectrum = firstSpectrumPaneOf(run);
  auto* references = stored<MolecularReferenceGroup>("MolecularReferenceGroup");
  auto* lists = stored<PrecursorListGroup>("PrecursorListGroup");
  auto* fragments = stored<MarkerFragmentGroup>("MarkerFragmentGroup");
  DisplayPane_DisplayManager& referencePane = sourceShowing(references, "MolecularReferencesLinkage");
  DisplayPane_DisplayManager& listPane = sourceShowing(lists, "PrecursorListGroup");
  DisplayPane_DisplayManager& fragmentPane = sourceShowing(fragments, "MarkerFragmentGroup");

  // The same pair of drops runs on a map, a chromatogram and a spectrum pane. Each round ends with
  // the references removed, so the next pane starts from a run without any.
  for (DisplayPane* pane : std::initializer_list<DisplayPane*>{&map, &trace, &spectrum}) {
    SCOPED_TRACE(typeid(*pane).name());
    EXPECT_TRUE(pane->performDragOperation(paneDrag(&referencePane, plainMask)));
    EXPECT_EQ(run->molecularReferenceGroup(), references);
    // Removal answers false although it changed the run, since no link or assignment was made. The
    // effect has to be read from the run and not from the answer.
    EXPECT_FALSE(pane->performDragOperation(paneDrag(&referencePane, optionMask)));
    EXPECT_EQ(run->molecularReferenceGroup(), nullptr);
  }
  // Without parallel fragmentation, precursor lists and marker fragment groups are refused, and a
  // refused precursor list leaves the popover open.
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&referencePane, plainMask)), DragOperation::link);
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&listPane, plainMask)), DragOperation::none);
  EXPECT_EQ(popoverText(map), "Assigning references to the chromatogram");
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&fragmentPane, plainMask)), DragOperation::none);
  EXPECT_EQ(popoverText(map), "");
  // A script does not get round the need for parallel fragmentation, unlike the check of the run
  // above, where the scripted mask was let through.
  EXPECT_FALSE(map.performDragOperation(paneDrag(&listPane, scriptedMask)));
  EXPECT_FALSE(trace.performDragOperation(paneDrag(&fragmentPane, scriptedMask)));
  EXPECT_EQ(lists->chromatogram(), nullptr);
  // Only this flag changes between the refusals above and the accepted drops below.
  run->setParallelFragmentation(true);
  EXPECT_TRUE(trace.performDragOperation(paneDrag(&listPane, plainMask)));
  EXPECT_EQ(lists->chromatogram(), run);

  // The number entry: 30 at first with its tool tip; Cancel starts nothing.
  EXPECT_TRUE(map.performDragOperation(paneDrag(&fragmentPane, plainMask)));
  // The pane gives no access to the entry, so it is looked for among the application's top-level
  // widgets. Only a visible one counts, because a closed entry may still exist.
  DataEntryController* shownEntry = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* candidate = dynamic_cast<DataEntryController*>(widget); candidate != nullptr && candidate->isVisible()) shownEntry = candidate;
  ASSERT_NE(shownEntry, nullptr);
  EXPECT_EQ(shownEntry->objectName(), "NumberOfPrecursorsDataEntry");
  EXPECT_EQ(shownEntry->numberField()->text(), "30");
  EXPECT_EQ(shownEntry->numberField()->toolTip(), "Enter the maximum number of precursors reported for every retention time.");
  shownEntry->cancel();
}

TEST_F(PaneDropsTest, NormProteinsComeOnlyFromExistingProteinsOfThisStoreAndTheyAreToldEachTime) {
  Chromatogram* run = namedRun("Run A");
  ASSERT_NE(run, nullptr);
  ChromSpectrum_Display& trace = chromatogramPaneOf(run);
  auto* protein = stored<ProteinID>("ProteinID");
  auto* gone = stored<ProteinID>("ProteinID");
  auto* group = stored<MolecularReferenceGroup>("MolecularReferenceGroup");
  save();
  // The reference has to be archived while the protein still exists. Deleting and saving
  // afterwards leaves a well-formed reference to an object that is no longer in the store.
  const Data goneReference = StoredObjectPasteboard::archivedObjectReference(*gone);
  mustSucceed(context().deleteObject(gone));
  save();
  // QByteArray copies the bytes here, so the result does not depend on the Data it came from,
  // which is a temporary in most of the calls.
  const auto bytes = [](const Data& data) { return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())); };
  // Wraps an arbitrary URL in a proper archive, so that these cases get past decoding and are
  // refused for what the URL names.
  const auto urlArchive = [&](const std::string& url) { return bytes(KeyedArchiver::archivedData(ArchiveValue(Url{url}))); };
  // Shows no stored object: the protein is found from the dragged bytes, not from the source pane.
  DisplayPane_DisplayManager& proteinRows = sourceShowing(nullptr, "ProteinTable");
  // One drop and its outcome: what performDragOperation answers, and which norm protein the run
  // has afterwards.
  struct Case {
    const char* what;
    QByteArray data;
    std::uint32_t mask;
    bool fromThisProgram;
    bool answer;
    ProteinID* normProteinID;
  };
  const Case cases[] = {
      {"a protein of the store", bytes(StoredObjectPasteboard::archivedObjectReference(*protein)), plainMask, true, true, protein},
      {"Option removes it", QByteArray(), optionMask, true, false, nullptr},
      {"a deleted protein", bytes(goneReference), plainMask, true, false, nullptr},
      {"an object of another entity", bytes(StoredObjectPasteboard::archivedObjectReference(*group)), plainMask, true, false, nullptr},
      {"another store", urlArchive("tessivane://0F0F0F0F-0000-0000-0000-000000000000/ProteinID/p1"), plainMask, true, false, nullptr},
      {"a file path", urlArchive("file:///etc/passwd"), plainMask, true, false, nullptr},
      {"no archive", QByteArray("not an archive"), plainMask, true, false, nullptr},
      {"another program", bytes(StoredObjectPasteboard::archivedObjectReference(*protein)), plainMask, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts without a norm protein, so a protein found afterwards was set by this drop
    // and not left by the case before.
    run->setNormProteinID(nullptr);
    const int told = dropServices_.normalizationChanges;
    DragInfo info = paneDrag(c.fromThisProgram ? &proteinRows : nullptr, c.mask, "ProteinIDObjects");
    // Replaces the empty data from paneDrag with the bytes of the case, even for the drag from
    // another program, which carries a valid reference and is refused only for its source.
    info.mimeData = &dragData({{"ProteinIDObjects", c.data}});
    EXPECT_EQ(trace.performDragOperation(info), c.answer);
    EXPECT_EQ(run->normProteinID(), c.normProteinID);
    // The listener is told once for each drop from this program, even if the protein was refused
    // or the bytes were no archive. A drag from another program is turned away before that.
    EXPECT_EQ(dropServices_.normalizationChanges, told + (c.fromThisProgram ? 1 : 0));
  }
}

TEST_F(PaneDropsTest, ASearchResultIsLinkedAfterTheRawFileCheckAndTheQuestionOrAtOnceUnderAScript) {
  Chromatogram* run = namedRun("Run A");
  ASSERT_NE(run, nullptr);
  Map_Display& map = mapOf(run);
  auto* result = stored<DatabaseSearchResult>("DatabaseSearchResult");
  result->setDatabaseSearchResultName("Search 1");
  // Differs from the run's "Run A.raw", which is all that stops the first drop.
  result->setRawFileName("other.raw");
  FakeSourceManager& searchPane = sourceShowing(result, "DatabaseSearchLinkage");
  DisplayPane_DisplayManager& mapManager = *map.displayManager();

  // Another raw file: the alert, no question, nothing linked.
  EXPECT_FALSE(map.performDragOperation(paneDrag(&searchPane, plainMask)));
  ASSERT_NE(sheetOn(&map), nullptr);
  EXPECT_EQ(sheetOn(&map)->messageText(), "The database search \"Search 1\" can not be linked to the chromatogram \"Run A\".");
  // Closed before the next drop, so that the sheet found after it can only be the question.
  sheetOn(&map)->done(Alert::firstButtonReturn);
  EXPECT_TRUE(searchPane.calls.empty());

  // The question: Cancel links nothing; Static links with static retention times.
  result->setRawFileName("Run A.raw");
  // False means only that nothing is linked yet. The link is made from the answer to the sheet,
  // after performDragOperation has returned.
  EXPECT_FALSE(map.performDragOperation(paneDrag(&searchPane, plainMask))) << "the question answers later";
  ASSERT_NE(sheetOn(&map), nullptr);
  EXPECT_EQ(sheetOn(&map)->messageText(), "Measure retention times locally or keep them static ?");
  // The buttons are told apart by their offset from firstButtonReturn: 1 is Static and 2 is
  // Cancel, as the calls below show.
  ASSERT_EQ(sheetOn(&map)->buttons().size(), 3u);
  EXPECT_FALSE(map.performDragOperation(paneDrag(&searchPane, plainMask))) << "a second drop while the question is open";
  sheetOn(&map)->done(Alert::firstButtonReturn + 2);
  EXPECT_TRUE(searchPane.calls.empty());
  EXPECT_EQ(sheetOn(&map), nullptr) << "the second drop asked nothing";
  EXPECT_FALSE(map.performDragOperation(paneDrag(&searchPane, plainMask)));
  sheetOn(&map)->done(Alert::firstButtonReturn + 1);
  // Three drops with matching names were made, but only one ended in a link: the first was
  // cancelled, and the second came while the question was open and was ignored.
  ASSERT_EQ(searchPane.calls.size(), 1u);
  EXPECT_EQ(searchPane.calls[0].chromatogram, run);
  EXPECT_TRUE(searchPane.calls[0].deleting) << "linked to no run before";
  EXPECT_EQ(searchPane.calls[0].keepStatic, true);
  EXPECT_EQ(linksOfKind(mapManager, LinkKind::DatabaseSearchMap), 1u);

  // Under a script: no hover (the run has no fragment spectra), Static at once, the link's answer,
  // and a failure set on the command.
  EXPECT_EQ(map.drops().draggingEntered(paneDrag(&searchPane, plainMask)), DragOperation::none);
  {
    // The drops are not handed the command; it has to exist while they run for the error to reach
    // it, and the block ends it before the unscripted drops that follow.
    ScriptCommand command("linkView:", delegate_);
    EXPECT_TRUE(map.performDragOperation(paneDrag(&searchPane, scriptedMask)));
    EXPECT_EQ(sheetOn(&map), nullptr);
    EXPECT_EQ(linksOfKind(mapManager, LinkKind::DatabaseSearchMap), 1u) << "no second link";
    // The text comes back at the end of the script's error string, after the fixed words about the
    // failed link.
    searchPane.failure = "The store could not be saved.";
    EXPECT_FALSE(map.performDragOperation(paneDrag(&searchPane, scriptedMask)));
    EXPECT_EQ(command.scriptErrorNumber(), -10000);
    EXPECT_EQ(command.scriptErrorString(), "Link to the chromatogram failed. Reason: The store could not be saved.");
  }
  // One call from the Static answer and two from the script. The failed one is included because
  // the fake records before it fails.
  EXPECT_EQ(searchPane.calls.size(), 3u);
  EXPECT_EQ(searchPane.calls[1].keepStatic, true);

  // The chromatogram pane asks first and compares the raw file names after the answer.
  ChromSpectrum_Display& trace = chromatogramPaneOf(run);
  result->setRawFileName("other.raw");
  // Lifted so that only the raw file name stands in the way of the link below.
  searchPane.failure.reset();
  EXPECT_FALSE(trace.performDragOperation(paneDrag(&searchPane, optionMask)));
  ASSERT_NE(sheetOn(&trace), nullptr);
  EXPECT_EQ(sheetOn(&trace)->messageText(), "Measure retention times locally or keep them static ?");
  sheetOn(&trace)->done(Alert::firstButtonReturn);
  // The second sheet is open as soon as the first is answered. The map does these steps the other
  // way round and shows its alert without asking the question.
  ASSERT_NE(sheetOn(&trace), nullptr);
  EXPECT_EQ(sheetOn(&trace)->informativeText().toStdString(), std::string(ChromatogramDropRules::rawFileNameMismatchInformative));
  sheetOn(&trace)->done(Alert::firstButtonReturn);
  // Still the three calls from the map: the answered question did not get as far as a link.
  EXPECT_EQ(searchPane.calls.size(), 3u);
}

TEST_F(PaneDropsTest, ChromatogramAndSpectrumPanesLinkByTheMaskAndTheRun) {
  Chromatogram* run = namedRun("Run A");
  Chromatogram* other = namedRun("Run B");
  ASSERT_TRUE(run != nullptr && other != nullptr);
  ChromSpectrum_Display& trace = chromatogramPaneOf(run);
  ChromSpectrum_Display& secondTrace = chromatogramPaneOf(run);
  Spectrum_Display& spectrum = firstSpectrumPaneOf(run);
  Spectrum_Display& secondSpectrum = firstSpectrumPaneOf(run);
  Spectrum_Display& otherSpectrum = firstSpectrumPaneOf(other);
  auto& traceManager = trace.spectrumDisplayManager();
  auto& spectrumManager = spectrum.spectrumDisplayManager();

  EXPECT_EQ(trace.draggingEntered(paneDrag(trace.displayManager(), plainMask)), DragOperation::none) << "itself";
  EXPECT_EQ(trace.draggingEntered(paneDrag(secondTrace.displayManager(), plainMask)), DragOperation::link);
  EXPECT_EQ(popoverText(trace), "Linking the display ranges");
  // Gives the source a range of its own, so that the bounds checked after the drop can only have
  // come from it: 2 to 8 by 0 to 500 becomes origin 2, 0 and size 6, 500.
  secondTrace.spectrumDisplayManager().drawSpectrumFromXToXFromYToYConsideringLabels(2.0, 8.0, 0.0, 500.0, false);
  EXPECT_TRUE(trace.performDragOperation(paneDrag(secondTrace.displayManager(), optionMask)));
  EXPECT_EQ(linksOfKind(traceManager, LinkKind::XYAxis), 1u);
  EXPECT_EQ(traceManager.displayedDataBounds(), (Rect{2.0, 0.0, 6.0, 500.0}));

  // Between a chromatogram and a spectrum the run decides, so the spectrum of Run B is refused and
  // the one of Run A is linked in the next line.
  EXPECT_EQ(trace.draggingEntered(paneDrag(otherSpectrum.displayManager(), plainMask)), DragOperation::none);
  EXPECT_TRUE(trace.performDragOperation(paneDrag(spectrum.displayManager(), plainMask)));
  EXPECT_EQ(linksOfKind(traceManager, LinkKind::ChromSpec), 1u);

  // The spectrum pane: Option links both axes and takes the range, the link operation the x axis,
  // a scripted link neither; a drag offering a chromatogram and a spectrum is a chromatogram's.
  secondSpectrum.spectrumDisplayManager().drawSpectrumFromXToXFromYToYConsideringLabels(401.0, 409.0, 0.0, 800.0, false);
  struct Case {
    std::uint32_t mask;
    std::optional<LinkKind> kind;
  };
  // The Option case comes first and is the one that takes over the source's range. Unlinking in
  // the later rounds does not put the old range back, so the check after the loop still finds 401.
  for (const Case& c : {Case{optionMask, LinkKind::XYAxis}, Case{DragOperation::link, LinkKind::XAxis}, Case{scriptedMask, std::nullopt}}) {
    SCOPED_TRACE(c.mask);
    // Clears the links of the previous round, which would otherwise be counted again. In the first
    // round it also removes the link to the chromatogram pane made above, which the last accepted
    // drop makes anew.
    spectrumManager.unlinkAllViewsWithUndo(nullptr);
    EXPECT_EQ(spectrum.performDragOperation(paneDrag(secondSpectrum.displayManager(), c.mask)), c.kind.has_value());
    // Both kinds are counted each time, so a link of the wrong axes shows up too. For the scripted
    // case the empty kind equals neither, and both counts must be 0.
    for (LinkKind kind : {LinkKind::XYAxis, LinkKind::XAxis})
      EXPECT_EQ(linksOfKind(spectrumManager, kind), c.kind == kind ? 1u : 0u);
  }
  EXPECT_EQ(spectrumManager.displayedDataBounds().x, 401.0);
  EXPECT_EQ(spectrum.draggingEntered(paneDrag(spectrum.displayManager(), plainMask)), DragOperation::none) << "itself";
  DragInfo both = paneDrag(trace.displayManager(), plainMask);
  // The spectrum type is listed first, and the drop still makes a link between chromatogram and
  // spectrum instead of an axis link. The chromatogram type therefore wins whatever the order.
  both.mimeData = &dragData({{"SpectrumLinkage", {}}, {"ChromatogramLinkage", {}}});
  EXPECT_TRUE(spectrum.performDragOperation(both));
  EXPECT_EQ(linksOfKind(spectrumManager, LinkKind::ChromSpec), 1u);
  EXPECT_FALSE(otherSpectrum.performDragOperation(paneDrag(trace.displayManager(), plainMask))) << "another run";
}

TEST_F(PaneDropsTest, MarkerGroupsAreCharacterisedDeletingOnOptionAndIonGroupsRequantifyTheirRun) {
  Chromatogram* run = namedRun("Run A");
  ASSERT_NE(run, nullptr);
  Map_Display& map = mapOf(run);
  Spectrum_Display& spectrum = firstSpectrumPaneOf(run);
  FakeSourceManager& markers = sourceShowing(nullptr, "MolecularMarkerGroupLinkage");
  auto* ions = stored<IonGroup>("IonGroup");
  ions->setChromatogram(run);
  FakeSourceManager& ionPane = sourceShowing(ions, "IonGroupLinkage");

  // Only the hover looks at parallel fragmentation here; the drops below on the same pane are
  // carried out without it.
  EXPECT_EQ(spectrum.draggingEntered(paneDrag(&markers, plainMask)), DragOperation::none) << "no parallel fragmentation";
  // Both masks answer true, unlike the drops of references, where Option answers false: here the
  // mask only decides the deleting flag handed to the source.
  for (std::uint32_t mask : {plainMask, optionMask}) {
    EXPECT_TRUE(spectrum.performDragOperation(paneDrag(&markers, mask)));
    EXPECT_EQ(markers.calls.back().chromatogram, run);
    EXPECT_EQ(markers.calls.back().deleting, mask == optionMask);
  }
  // On the map the marker drop makes a link besides asking for the characterisation.
  EXPECT_TRUE(map.performDragOperation(paneDrag(&markers, plainMask)));
  EXPECT_EQ(linksOfKind(*map.displayManager(), LinkKind::MarkerMap), 1u);

  // The drop with Option links the ion group as well as asking for deletion. The plain drop after
  // it therefore finds the panes linked, still passes its request on and leaves the count at one
  // link.
  EXPECT_TRUE(map.performDragOperation(paneDrag(&ionPane, optionMask)));
  EXPECT_TRUE(ionPane.calls.back().deleting) << "Option over the ion group's own run";
  EXPECT_TRUE(map.performDragOperation(paneDrag(&ionPane, plainMask))) << "linked already";
  EXPECT_FALSE(ionPane.calls.back().deleting);
  EXPECT_EQ(linksOfKind(*map.displayManager(), LinkKind::IonGroupMap), 1u);
  // Deletion needs both Option and a group that belongs to the map's run. Taking the run away
  // leaves the mask the same and turns the flag to false.
  ions->setChromatogram(nullptr);
  EXPECT_TRUE(map.performDragOperation(paneDrag(&ionPane, optionMask)));
  EXPECT_FALSE(ionPane.calls.back().deleting) << "an ion group of another run keeps its quantities";
}

}  // namespace
}  // namespace tessivane::testing
