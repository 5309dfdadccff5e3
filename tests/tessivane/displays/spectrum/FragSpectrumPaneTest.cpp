// Tests of the fragment spectrum pane and of the fragment spectra and chromatograms a click leads
// to: the pane's structure, the precursor chromatogram with its marked time, sums that never
// overwrite an acquired fragment spectrum, the arrow walk, the drops, and from a spectrum pane the
// extracted ion chromatogram of an Option-Command click and the fragment spectrum of a selected
// precursor. The chromatogram panes are fakes that note what they are asked (FakeChromatogramPane)
// in a grid that keeps its panes in rows (RowsGrid); runs come from the synthetic run builders.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/FragSpectrumSums.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/FragmentIonSelectionSource.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/RowsGrid.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumLinkWiring.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives spectrum and fragment spectrum panes by actions, keys, clicks and drops, and checks what
// they show and which panes they open. SetUp registers a maker, so chromatogram panes come out as
// FakeChromatogramPane whether a test places them or a pane under test opens them. A run builder
// fills the store, placedPane puts a pane into grid_ and empties grid_.added, and a pane opened by
// an action then appears in that list and through managerAt. What a fake was asked is read from
// its extractions. Sums and completions are waited for by running the main queue.
void runMainQueue() {
  // An empty operation used as a signal: the queue is run until it has finished, and the
  // expectation fails if that takes longer than ten seconds.
  auto marker = std::make_shared<BlockOperation>([] {});
  mustSucceed(MainQueue::shared().addOperation(marker));
  EXPECT_TRUE(MainQueue::shared().runUntil([&marker] { return marker->isFinished(); }, std::chrono::seconds(10)));
}

// A chromatogram pane that notes what it is asked to show; the completions it is handed wait for
// the test.
class FakeChromatogramPane final : public Spectrum_Display, public ChromatogramTracePane, public LinkedMarkerDrawer {
public:
  // One recorded request. The precursor is null for a plain chromatogram, and fromX equals toX
  // when a single m/z was asked for. The completion is only held here; the fake never runs it.
  struct Extraction {
    double fromX = 0.0;
    double toX = 0.0;
    PrecursorSelection* precursor = nullptr;
    std::optional<double> aroundTimePoint;
    std::shared_ptr<Operation> completion;
  };
  using Spectrum_Display::Spectrum_Display;

  // Unlike the requests below, this one really shows the trace, so the manager has a spectrum as
  // it would with a real pane. The count tells a newly filled pane from a reused one.
  void displayChromatogramSpectrum(ChromatogramSpectrum* trace) override {
    ++emptyTraces;
    displaySpectrum(trace);
  }
  void displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                   std::shared_ptr<Operation> completion) override {
    extractions.push_back({fromX, toX, nullptr, aroundTimePoint, std::move(completion)});
  }
  void displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                           std::optional<double> aroundTimePoint, std::shared_ptr<Operation> completion) override {
    extractions.push_back({fromX, toX, precursor, aroundTimePoint, std::move(completion)});
  }
  void displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> /*timeRange*/) override {
    // Each window becomes its own entry. An Interval holds a location and a length, so end() is
    // needed to record the upper bound.
    for (const Interval& window : windows) extractions.push_back({window.location, window.end(), nullptr, std::nullopt, nullptr});
  }
  void displayFragmentChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> /*timeRange*/,
                                              PrecursorSelection* precursor, std::shared_ptr<Operation> completion) override {
    // The completion is copied, not moved, because every window's entry shares the same operation.
    for (const Interval& window : windows) extractions.push_back({window.location, window.end(), precursor, std::nullopt, completion});
  }
  void redrawLinkMarkers() override { ++redraws; }
  void drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& /*link*/) override { markers.push_back(&spectrum); }

  int emptyTraces = 0;
  int redraws = 0;
  std::vector<Extraction> extractions;
  std::vector<SpectrumSingle*> markers;
};

// A marker pane whose fragment ion table's selection the test changes.
class FakeMarkerPane final : public DisplayPane_DisplayManager, public FragmentIonSelectionSource {
public:
  // The count rises here and falls when the returned Subscription is released, which lets a test
  // see whether a link still listens. Only the latest callback is kept. The release callback
  // captures this pane, so the pane has to outlive the subscription.
  Subscription observeFragmentIonSelection(std::function<void()> changed) override {
    changed_ = std::move(changed);
    ++observers;
    return Subscription([this] { --observers; });
  }
  void changeSelection() const {
    // Without an observer so far there is no callback, and calling an empty std::function would
    // throw.
    if (changed_) changed_();
  }
  int observers = 0;

private:
  std::function<void()> changed_;
};

const QString fragmentLinkage = pasteboardType("FragmentLinkage");

class FragSpectrumPaneTest : public SpectrumDisplayWorld {
protected:
  void SetUp() override {
    SpectrumDisplayWorld::SetUp();
    // Has to be registered before the first pane is made. The reference cast throws std::bad_cast
    // if some other kind of manager asks for this nib.
    PaneKindRegistry::shared().registerPaneMaker(
        std::string(Spectrum_DisplayManager::chromSpectrumViewNib),
        [](DisplayPane_DisplayManager& manager, DelayedTaskScheduler& scheduler) -> DisplayPane* {
          return new FakeChromatogramPane(dynamic_cast<Spectrum_DisplayManager&>(manager), scheduler);
        });
  }
  void TearDown() override {
    // grid_ is a member and would otherwise hold its pane managers until the fixture is destroyed,
    // after the base world has been taken down.
    grid_.rows.clear();
    SpectrumDisplayWorld::TearDown();
  }

  ParallelFragmentationRun parallelRun() {
    ParallelFragmentationRunSpec spec = ParallelFragmentationRunSpec::tiny();
    Expected<ParallelFragmentationRun> built = buildParallelFragmentationRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    spec_ = spec;
    return *built;
  }

  // A run of 20 MS1 spectra and as many fragment spectra, each of one precursor at m/z 401.5.
  SyntheticRun selectedIonRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(20, 1.0, 0.05);
    spec.fragmentSpectra = true;
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    // The precursor is added by the test, one per fragment spectrum; a second one added later is
    // enough to rule out a precursor chromatogram.
    for (FragmentSpectrum* fragment : built->fragmentSpectra) addPrecursor(*fragment, 401.5);
    return *built;
  }

  // Puts the precursor in the store, ties it to the fragment spectrum's own chromatogram, and only
  // then inserts it into the spectrum's set.
  PrecursorSelection* addPrecursor(FragmentSpectrum& fragment, double mz) {
    Expected<PrecursorSelection*> made = context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    EXPECT_TRUE(made.has_value());
    (*made)->setMz(mz);
    (*made)->setChromatogram(fragment.chromatogram());
    EXPECT_TRUE(fragment.mutablePrecursorSelections().insert(*made).has_value());
    return *made;
  }

  // A shown pane of spectrum placed in the grid at (column, row).
  template <typename Pane = Spectrum_Display>
  Pane& placedPane(SpectrumSingle& spectrum, std::string_view nib, std::size_t column, std::size_t row) {
    auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment, std::string(nib), &spectrum);
    manager->setDeviceWidth(600);
    // The grid has to be the parent before the test acts, since panes opened from this one are
    // looked for in grid_.
    manager->setParentViewController(&grid_);
    grid_.addViewOfViewControllerAsColumnBeforeColumnInRow(manager, column, row);
    // Placing the pane is itself noted by the grid. Clearing the list leaves only what the tested
    // action opens, but it also wipes earlier entries, so a test must check those before it places
    // another pane.
    grid_.added.clear();
    // Gives null if the nib produced another pane type than the test asked for.
    auto* pane = dynamic_cast<Pane*>(manager->view());
    EXPECT_NE(pane, nullptr);
    pane->resize(600, 300);
    pane->show();
    return *pane;
  }

  static Spectrum_DisplayManager& managerOf(DisplayPane_DisplayManager* manager) {
    return dynamic_cast<Spectrum_DisplayManager&>(*manager);
  }
  static FakeChromatogramPane* fakeOf(DisplayPane_DisplayManager* manager) {
    // The pointer cast gives null for a pane that is no fake, so callers can assert on it;
    // managerOf casts to a reference and throws instead.
    return dynamic_cast<FakeChromatogramPane*>(manager->view());
  }

  // Sends both halves of a key stroke, without modifiers. sendEvent delivers at once, so the
  // handlers have run when this returns.
  void tapKey(QWidget& pane, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&pane, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&pane, &release);
  }

  RowsGrid grid_;
  ParallelFragmentationRunSpec spec_;
};

TEST_F(FragSpectrumPaneTest, TheFragmentPaneHasItsOwnDropTypesRowsMenuAndEnabling) {
  const SyntheticRun selectedIon = selectedIonRun();
  auto& pane = placedPane<FragSpectrum_Display>(*selectedIon.fragmentSpectra[3], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 0);
  std::vector<QString> types;
  for (const char* name : {"FragmentLinkage", "SpectrumLinkage", "LabelFragmentIons", "PrecursorLinkage"})
    types.push_back(pasteboardType(name));
  // Vectors are compared element by element, so the order of the registered types counts as well
  // as their names.
  EXPECT_EQ(pane.registeredDropTypes(), types);

  const std::vector<AssistantEntry>& rows = pane.assistantInfo();
  // Also guards the subtraction below, which would wrap round on an unsigned size with fewer than
  // five rows.
  ASSERT_GE(rows.size(), 5U);
  // The fragment pane's own rows are the last five; the first and the last of them are checked.
  EXPECT_EQ(rows[rows.size() - 5].infoText, "Selected Ion Fragmentation: Generates the precursor chromatogram");
  EXPECT_EQ(rows.back().infoText, "Parallel Fragmention: Display the corresponding spectrum ");

  ASSERT_NE(pane.contextMenu(), nullptr);
  QStringList titles;
  for (QAction* action : pane.contextMenu()->actions()) titles.push_back(action->text());
  ASSERT_GE(titles.size(), 5);
  // Only the first five titles are pinned, so further items after them do not matter.
  EXPECT_EQ(titles.mid(0, 5), (QStringList{"Full Range", "Label Peaks", "Remove Labels", "Precursor Chromatogram", "Actual Spectrum"}));

  struct Case {
    const char* what;
    FragSpectrum_Display* pane;
    bool precursorChromatogram;
    bool actualSpectrum;
  };
  const ParallelFragmentationRun parallel = parallelRun();
  auto& parallelPane =
      placedPane<FragSpectrum_Display>(*parallel.fragmentSpectra[0][5], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 1);
  // The two actions exclude each other: a selected-ion spectrum offers the precursor chromatogram,
  // a parallel one the actual spectrum.
  for (const Case& c : {Case{"selected ion", &pane, true, false}, Case{"parallel fragmentation", &parallelPane, false, true}}) {
    EXPECT_EQ(c.pane->validateAction("displayPrecursorChromatogram:"), c.precursorChromatogram) << c.what;
    EXPECT_EQ(c.pane->validateAction("displayCorrespondingSpectrum:"), c.actualSpectrum) << c.what;
  }
}

TEST_F(FragSpectrumPaneTest, APrecursorChromatogramOpensBesideThePaneWithTheSpectrumsTimeMarked) {
  const SyntheticRun selectedIon = selectedIonRun();
  FragmentSpectrum& fragment = *selectedIon.fragmentSpectra[4];
  // With no duration of its own, the spectrum gives the marker no width, so the width checked at
  // the end has to come from the run's time step.
  fragment.setEndX2(fragment.startX2());  // a spectrum of one instant
  auto& pane = placedPane<FragSpectrum_Display>(fragment, Spectrum_DisplayManager::fragSpectrumViewNib, 0, 0);

  pane.performAction("displayPrecursorChromatogram:", nullptr);
  // The new pane goes to the right of the fragment pane, in the same row.
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"column 1 of row 0"}));
  FakeChromatogramPane* chromatogram = fakeOf(grid_.managerAt(1, 0));
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_TRUE(chromatogram->spectrumDisplayManager().viewLinks().empty()) << "the panes are not linked";
  ASSERT_EQ(chromatogram->extractions.size(), 1U);
  const FakeChromatogramPane::Extraction& extraction = chromatogram->extractions.front();
  // The window is checked by its width of 1 and by a lower edge not above the precursor's 401.5,
  // not by its exact ends.
  EXPECT_NEAR(extraction.toX - extraction.fromX, 1.0, 1e-9);
  EXPECT_LE(extraction.fromX, 401.5);
  EXPECT_EQ(extraction.aroundTimePoint, fragment.startX2());

  // Once the trace is shown the spectrum's instant is marked one time step wide.
  ASSERT_NE(extraction.completion, nullptr);
  // The fake has only kept the completion, so the test queues it by hand, as if the extraction had
  // just ended. Running the queue then lets it draw the marker.
  mustSucceed(MainQueue::shared().addOperation(extraction.completion));
  runMainQueue();
  auto& groups = chromatogram->spectrumDisplayManager().infoDisplayManager().view()->managedDrawElements();
  const auto found = groups.find("linkRepresentation");
  ASSERT_NE(found, groups.end());
  // std::get throws if the group holds something other than a single shared drawable, and the cast
  // gives null if that drawable is not an element set.
  const auto marker = std::dynamic_pointer_cast<MutableDrawElementSet>(std::get<std::shared_ptr<Drawable>>(found->second));
  ASSERT_NE(marker, nullptr);
  ASSERT_EQ(marker->count(), 1U);
  const auto* band = dynamic_cast<const DrawElement*>(marker->drawElements().front().get());
  ASSERT_NE(band, nullptr);
  // The band's path is in time units rather than pixels, so its bounding box compares directly
  // with the spectrum's start time and the run's smallest time step.
  const QRectF marked = std::get<BezierPath>(band->graphic()).path.boundingRect();
  EXPECT_NEAR(marked.left(), fragment.startX2().value_or(0.0), 1e-9);
  EXPECT_NEAR(marked.width(), selectedIon.run->deltaTimeMin().value_or(0.0), 1e-9);

  // A spectrum of two precursors gets no precursor chromatogram, nor does a click.
  addPrecursor(fragment, 402.5);
  grid_.added.clear();
  // Called on the sums object directly, so the refusal is shown to be in the request itself and
  // not only in the enabling of the menu item.
  pane.fragmentSums().displayPrecursorChromatogram();
  EXPECT_TRUE(grid_.added.empty());
}

TEST_F(FragSpectrumPaneTest, ASumGoesIntoANewDisplayOnlyFragmentSpectrumAndTheAcquiredOneStaysAsItWas) {
  const ParallelFragmentationRun parallel = parallelRun();
  FragmentSpectrum& acquired = *parallel.fragmentSpectra[1][10];
  // Copied before the sum, so that the comparison at the end is with the state from before and not
  // with the live object.
  const std::vector<PrecursorSelection*> acquiredPrecursors = acquired.precursorSelections();
  const std::optional<std::string> acquiredFile = acquired.dataFileRelativePath();
  auto& pane = placedPane<FragSpectrum_Display>(acquired, Spectrum_DisplayManager::fragSpectrumViewNib, 0, 0);
  // The acquired spectrum comes from the second list of fragment spectra, while the sum is asked
  // for the first window. The new spectrum must carry the precursor asked for, not take over that
  // of the spectrum shown before.
  PrecursorSelection* precursor = parallel.windows[0];
  const double t0 = acquired.startX2().value_or(0.0);
  const double t1 = t0 + 0.1;

  // The Interval is a location and a length, so the range asked for is 200.0 to 200.4.
  pane.fragmentSums().displaySpectrumFromTimeToTimeForPrecursor(t0, t1, precursor, Interval{200.0, 0.4});
  // The new spectrum is already in the pane before the sum has finished; its data arrive later.
  auto* container = dynamic_cast<FragmentSpectrum*>(pane.spectrumDisplayManager().spectrum());
  ASSERT_NE(container, nullptr);
  EXPECT_NE(container, &acquired);
  EXPECT_FALSE(container->isPermanent());
  EXPECT_EQ(container->precursorSelections(), std::vector<PrecursorSelection*>{precursor});
  // The time passes through a float on its way into the store. A start of 1.1 would read back as
  // about 1.10000002, so an exact comparison with t0 itself could fail.
  EXPECT_EQ(container->startX2(), static_cast<double>(static_cast<float>(t0)));
  EXPECT_TRUE(container->parallelFragmentation());
  // Summing goes on after the call returns. The queue is run until it ends, or for 20 seconds at
  // most, before the data are looked at.
  ASSERT_TRUE(MainQueue::shared().runUntil([&pane] { return !pane.sums().isSumming(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(container->dataArray().empty());
  EXPECT_NEAR(pane.spectrumDisplayManager().displayedDataBounds().x, 200.0, 1e-9);
  // The asked range is only 0.4 wide, yet 1.0 is shown from the same left edge.
  EXPECT_NEAR(pane.spectrumDisplayManager().displayedDataBounds().maxX(), 201.0, 1e-9);

  // A second sum goes into the same display-only spectrum; the acquired one is untouched.
  pane.displaySpectrumFromTimeToTime(t0, t1, std::nullopt);
  EXPECT_EQ(pane.spectrumDisplayManager().spectrum(), container);
  // Waits again, so the acquired spectrum is compared only after the second sum has had its chance
  // to change it.
  ASSERT_TRUE(MainQueue::shared().runUntil([&pane] { return !pane.sums().isSumming(); }, std::chrono::seconds(20)));
  EXPECT_EQ(acquired.precursorSelections(), acquiredPrecursors);
  EXPECT_FALSE(acquired.isDeleted());
  EXPECT_EQ(acquired.dataFileRelativePath(), acquiredFile);

  // A selected-ion fragment spectrum is never summed.
  const SyntheticRun selectedIon = selectedIonRun();
  auto& selectedIonPane =
      placedPane<FragSpectrum_Display>(*selectedIon.fragmentSpectra[2], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 1);
  selectedIonPane.displaySpectrumFromTimeToTime(1.0, 1.5, std::nullopt);
  // Refused at once: no sum is started and the pane keeps its spectrum.
  EXPECT_FALSE(selectedIonPane.sums().isSumming());
  EXPECT_EQ(selectedIonPane.spectrumDisplayManager().spectrum(), selectedIon.fragmentSpectra[2]);
}

TEST_F(FragSpectrumPaneTest, TheArrowsWalkTheFragmentSpectraOfTheLinkedChromatogramsPrecursor) {
  const ParallelFragmentationRun parallel = parallelRun();
  const std::vector<FragmentSpectrum*>& spectra = parallel.fragmentSpectra[0];
  auto& pane = placedPane<FragSpectrum_Display>(*spectra[10], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 1);
  // Without a fragment chromatogram the arrows do nothing.
  tapKey(pane, Qt::Key_Right);
  EXPECT_EQ(pane.spectrumDisplayManager().spectrum(), spectra[10]);

  ChromatogramSpectrum* trace = nullFragmentChromatogram(*parallel.run);
  ASSERT_NE(trace, nullptr);
  // The trace names the precursor whose spectra are walked; it belongs with the list
  // fragmentSpectra[0] that the test indexes.
  trace->setPrecursorSelection(parallel.windows[0]);
  auto& chromatogram = placedPane<FakeChromatogramPane>(*trace, Spectrum_DisplayManager::chromSpectrumViewNib, 0, 0);
  ASSERT_TRUE(Link::make(&pane.spectrumDisplayManager(), &chromatogram.spectrumDisplayManager())
                  ->registerForLink(LinkKinds::value(LinkKind::ChromFragSpec), true));
  struct Case {
    const char* what;
    int key;
    FragmentSpectrum* shown;
  };
  // The cases share one pane and depend on their order: from index 10 the keys lead to 11, 12 and
  // back to 11.
  const Case cases[] = {
      {"right: the next spectrum of the precursor", Qt::Key_Right, spectra[11]},
      {"right again", Qt::Key_Right, spectra[12]},
      {"left: back one", Qt::Key_Left, spectra[11]},
  };
  for (const Case& c : cases) {
    tapKey(pane, c.key);
    // Looked up only for the failure message, which then names the index shown; a spectrum outside
    // the list prints as the list's size.
    const auto shownAt = std::find(spectra.begin(), spectra.end(), pane.spectrumDisplayManager().spectrum());
    EXPECT_EQ(pane.spectrumDisplayManager().spectrum(), c.shown) << c.what << ", shown: " << (shownAt - spectra.begin());
  }
  // Three key strokes need at least three redraws; more are allowed, since linking may cause some
  // as well.
  EXPECT_GE(chromatogram.redraws, 3) << "the time markers follow each shown spectrum";
}

TEST_F(FragSpectrumPaneTest, DropsLinkRangesSequencesAndPrecursorsAndRefuseTheirOwnPane) {
  const ParallelFragmentationRun parallel = parallelRun();
  auto& pane = placedPane<FragSpectrum_Display>(*parallel.fragmentSpectra[0][5], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 0);
  auto& spectrumPane = placedPane(*parallel.spectra[5], Spectrum_DisplayManager::spectrumViewNib, 1, 0);
  // Sets a range on the source pane that the drop can be recognised by: 420 to 430 in m/z and up
  // to 500 in intensity.
  spectrumPane.spectrumDisplayManager().drawSpectrumFromXToXFromYToY(420.0, 430.0, 0.0, 500.0);

  const auto drag = [](QWidget* source, const QString& type, std::uint32_t mask) {
    auto data = std::make_shared<QMimeData>();
    data->setData(type, QByteArray());
    DragInfo info;
    info.sourcePane = source;
    info.mimeData = data.get();
    info.sourceOperationMask = mask;
    // The data are returned with the info because info.mimeData is a raw pointer; dropping the
    // shared pointer would leave it dangling.
    return std::pair{data, info};
  };
  const auto linksOf = [&pane](LinkKind kind) {
    const ViewLinks& links = pane.spectrumDisplayManager().viewLinks();
    const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
    // A kind that was never linked has no entry in the map and counts as zero.
    return found == links.end() ? std::size_t{0} : found->second.size();
  };

  // The type is one the pane accepts and the mask allows a link, so only the source being the pane
  // itself can cause the refusal.
  const auto own = drag(&pane, fragmentLinkage, DragOperation::copy | DragOperation::link);
  EXPECT_EQ(pane.draggingEntered(own.second), DragOperation::none);
  EXPECT_FALSE(pane.performDragOperation(own.second));

  // The mask offers only a copy, yet the pane answers with link: the result is a shared axis, not
  // copied data.
  const auto withOption = drag(&spectrumPane, pasteboardType("SpectrumLinkage"), DragOperation::copy);
  EXPECT_EQ(pane.draggingEntered(withOption.second), DragOperation::link);
  EXPECT_TRUE(pane.performDragOperation(withOption.second));
  EXPECT_EQ(linksOf(LinkKind::XYAxis), 1U);
  // The link also brings the pane to the source's range straight away, in both directions.
  const Rect taken = pane.spectrumDisplayManager().displayedDataBounds();
  EXPECT_NEAR(taken.x, 420.0, 1e-6);
  EXPECT_NEAR(taken.maxX(), 430.0, 1e-6);
  EXPECT_NEAR(taken.maxY(), 500.0, 1e-6);

  // Entering and dropping answer differently here: the drag is shown as acceptable, but the drop
  // returns false and leaves no sequence link.
  const auto genericSequence = drag(&spectrumPane, pasteboardType("LabelFragmentIons"), DragOperation::generic);
  EXPECT_EQ(pane.draggingEntered(genericSequence.second), DragOperation::link);
  EXPECT_FALSE(pane.performDragOperation(genericSequence.second));
  EXPECT_EQ(linksOf(LinkKind::SequenceLink), 0U);

  // The same generic mask is enough for a precursor link, so that refusal is not due to the mask
  // alone.
  const auto precursors = drag(&spectrumPane, pasteboardType("PrecursorLinkage"), DragOperation::generic);
  EXPECT_TRUE(pane.performDragOperation(precursors.second));
  EXPECT_EQ(linksOf(LinkKind::PrecursorLink), 1U);
}

TEST_F(FragSpectrumPaneTest, APrecursorLinkHearsTheMarkerPanesFragmentIonSelectionUntilItGoes) {
  // LinkWiring::shared() outlives the test, so the PrecursorLink entry added here is removed again
  // at the end.
  registerSpectrumLinkWiring(LinkWiring::shared());
  const ParallelFragmentationRun parallel = parallelRun();
  auto& pane = placedPane<FragSpectrum_Display>(*parallel.fragmentSpectra[0][5], Spectrum_DisplayManager::fragSpectrumViewNib, 0, 0);
  auto marker = makeManager<FakeMarkerPane>(paneEnvironment);
  const std::shared_ptr<Link> link = Link::make(marker.get(), &pane.spectrumDisplayManager());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::PrecursorLink), true));
  // Registering the link makes the wiring subscribe to the marker pane exactly once.
  EXPECT_EQ(marker->observers, 1);
  marker->changeSelection();  // the info layer draws its labels again
  // Unregistering must release the subscription, whose callback lowers the count to 0; otherwise a
  // later selection change would still call into the pane.
  link->unregister();
  EXPECT_EQ(marker->observers, 0);
  LinkWiring::shared().remove(LinkKinds::value(LinkKind::PrecursorLink));
}

TEST_F(FragSpectrumPaneTest, AnOptionCommandClickExtractsIntoALinkedChromatogramPaneAboveWhichTheNextOneReuses) {
  const SyntheticRun selectedIon = selectedIonRun();
  Spectrum& spectrum = *selectedIon.spectra[6];
  auto& pane = placedPane(spectrum, Spectrum_DisplayManager::spectrumViewNib, 0, 1);
  // With 400 to 403 shown, the middle of the plot lies at m/z 401.5, which is the value expected
  // from the click.
  pane.spectrumDisplayManager().drawSpectrumFromXToX(400.0, 403.0);
  const Rect region = pane.paneLayout().spectrumDisplayRegion();
  // The layout measures y from the bottom and Qt from the top, so the height is flipped: pane
  // height minus the region's middle.
  const QPointF at(region.x + region.width / 2.0, pane.height() - (region.y + region.height / 2.0));
  const auto optionCommandClick = [&pane, at] {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // As in real Qt events, the press lists the left button as held and the release lists none.
      // On macOS Qt reports Option as Alt and Command as Control.
      QMouseEvent event(type, at, pane.mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::AltModifier | Qt::ControlModifier);
      QApplication::sendEvent(&pane, &event);
    }
  };

  optionCommandClick();
  // The new row is inserted where the spectrum pane stood, so the chromatogram is found at row 1
  // and the spectrum pane moves down.
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"row before 1"}));
  FakeChromatogramPane* chromatogram = fakeOf(grid_.managerAt(0, 1));
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_EQ(chromatogram->extractions.size(), 1U);
  const FakeChromatogramPane::Extraction& extraction = chromatogram->extractions.front();
  EXPECT_EQ(extraction.fromX, extraction.toX) << "a click takes one m/z";
  // The tolerance allows for the pixel position and its conversion back to m/z.
  EXPECT_NEAR(extraction.fromX, 401.5, 0.1);
  EXPECT_EQ(extraction.aroundTimePoint, spectrum.startX2());

  optionCommandClick();
  // grid_.added was not cleared after the first click, so a size still at 1 means that the second
  // click opened nothing.
  EXPECT_EQ(grid_.added.size(), 1U) << "the linked pane is reused";
  EXPECT_EQ(chromatogram->extractions.size(), 2U);
  // The empty trace is shown once, when the pane is opened; the second click only adds an
  // extraction.
  EXPECT_EQ(chromatogram->emptyTraces, 1);
}

TEST_F(FragSpectrumPaneTest, TheSelectedPrecursorsFragmentSpectrumNeedsExactlyOneRangeWithPoints) {
  const ParallelFragmentationRun parallel = parallelRun();
  Spectrum& spectrum = *parallel.spectra[30];
  auto& pane = placedPane(spectrum, Spectrum_DisplayManager::spectrumViewNib, 0, 0);
  // Reads the alert and dismisses it, so that the next case does not find the old sheet. Without
  // an alert the text is empty, which fails the comparison with the expected message.
  const auto alertText = [&pane]() -> QString {
    auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(&pane).currentSheet());
    if (alert == nullptr) return {};
    const QString text = alert->informativeText();
    alert->reject();
    QApplication::processEvents();
    return text;
  };
  const QString onePrecursor = "Precisely one precursor has to be selected.";
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> selections;
  };
  // The third case has exactly one selection, but with no data points in it there is no precursor
  // to take, so it gets the same alert as none or two.
  for (const Case& c : {Case{"no selection", {}}, Case{"two selections", {{410.0, 413.0}, {420.0, 421.0}}},
                        Case{"a range without points", {{1300.0, 1301.0}}}}) {
    // The pane is shared by the cases, so selections left from the previous one would change the
    // count.
    pane.selections().removeAllSelections();
    for (const auto& [from, to] : c.selections) pane.selections().addSelectionFromXToX(from, to);
    pane.performAction("displayFragmentSpectrumForSelectedPrecursor:", nullptr);
    EXPECT_EQ(alertText(), onePrecursor) << c.what;
    EXPECT_TRUE(grid_.added.empty()) << c.what;
  }

  pane.selections().removeAllSelections();
  // One range with points in it; the spectrum it leads to must belong to the first isolation
  // window.
  pane.selections().addSelectionFromXToX(410.0, 415.0);
  pane.performAction("displayFragmentSpectrumForSelectedPrecursor:", nullptr);
  // The fragment pane goes in above, so it is now at row 0 and the spectrum pane is at row 1.
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"row before 0"}));
  auto* fragmentPane = dynamic_cast<FragSpectrum_Display*>(grid_.managerAt(0, 0)->view());
  ASSERT_NE(fragmentPane, nullptr);
  const FragmentSpectrum* shown = fragmentPane->shownFragmentSpectrum();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->precursorSelections(), std::vector<PrecursorSelection*>{parallel.windows[0]});

  // The same time's fragment spectrum goes to the same linked pane.
  pane.performAction("displayCorrespondingFragmentSpectrum:", nullptr);
  // The list still holds the one entry from before, so no second pane was opened.
  EXPECT_EQ(grid_.added.size(), 1U);

  // Without parallel fragmentation nothing happens.
  const SyntheticRun selectedIon = selectedIonRun();
  auto& selectedIonPane = placedPane(*selectedIon.spectra[3], Spectrum_DisplayManager::spectrumViewNib, 0, 2);
  // Called directly, past the menu's enabling. placedPane has just emptied grid_.added, so an
  // empty list afterwards means that this call opened nothing.
  selectedIonPane.displayCorrespondingFragmentSpectrum();
  EXPECT_TRUE(grid_.added.empty());
}

TEST_F(FragSpectrumPaneTest, TheViewMenuLeadsFromAParallelRunsSpectrumToItsFragmentSpectra) {
  const ParallelFragmentationRun parallel = parallelRun();
  const SyntheticRun selectedIon = selectedIonRun();
  auto& pane = placedPane(*parallel.spectra[30], Spectrum_DisplayManager::spectrumViewNib, 0, 0);
  auto& selectedIonPane = placedPane(*selectedIon.spectra[3], Spectrum_DisplayManager::spectrumViewNib, 0, 1);
  auto& fragmentPane =
      placedPane<FragSpectrum_Display>(*parallel.fragmentSpectra[0].front(), Spectrum_DisplayManager::fragSpectrumViewNib, 0, 2);
  constexpr std::string_view sameTime = "displayCorrespondingFragmentSpectrum:";
  constexpr std::string_view selectedPrecursor = "displayFragmentSpectrumForSelectedPrecursor:";
  struct Case {
    const char* what;
    Spectrum_Display* pane;
    bool enabled;
  };
  // Enabling depends on the kind of spectrum and run only: nothing is selected yet, and still both
  // items are enabled for the parallel run. A missing selection is answered by an alert when the
  // item is used.
  for (const Case& c : {Case{"an MS1 spectrum of a parallel run", &pane, true},
                        Case{"an MS1 spectrum of a selected-ion run", &selectedIonPane, false},
                        Case{"a fragment spectrum", &fragmentPane, false}})
    for (std::string_view selector : {sameTime, selectedPrecursor}) {
      QAction* item = viewMenuItem(*c.pane, selector);
      ASSERT_NE(item, nullptr) << selector;
      EXPECT_EQ(item->isEnabled(), c.enabled) << c.what << " " << selector;
    }

  // Added only after the enabling checks, so that they see the pane without a selection.
  pane.selections().addSelectionFromXToX(410.0, 415.0);
  viewMenuItem(pane, selectedPrecursor)->trigger();
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"row before 0"}));
  auto* shownIn = dynamic_cast<FragSpectrum_Display*>(grid_.managerAt(0, 0)->view());
  ASSERT_NE(shownIn, nullptr);
  ASSERT_NE(shownIn->shownFragmentSpectrum(), nullptr);
  // The menu item has to reach the same result as the action called by name: the first window's
  // fragment spectrum.
  EXPECT_EQ(shownIn->shownFragmentSpectrum()->precursorSelections(), std::vector<PrecursorSelection*>{parallel.windows[0]});
  viewMenuItem(pane, sameTime)->trigger();
  EXPECT_EQ(grid_.added.size(), 1U) << "the linked fragment pane is reused";
  EXPECT_NE(shownIn->shownFragmentSpectrum(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
