// The chromatograms of a molecular marker pane: a marker's ion chromatogram with its fragments' laid
// over it, the plain marker and fragment chromatograms with the chooser of runs, a retention-time
// cell, the characterisation a drop starts, the quantitative chromatograms of the quantity cells
// with storing and excluding, and the "MarkerChromatogram" link the pane keeps.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <set>

#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/CorrelatedPrecursor.h"
#include "stored/groups/IonVolume.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerChromatogramWorld.h"
#include "tessivane/displays/markers/rules/MarkerColumnRules.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"

namespace tessivane::testing {
namespace {

// Checks which chromatogram panes a molecular marker pane opens, reuses or leaves alone when its
// cells, menus, drops and script calls are used. SetUp has the pane open on the group "Serum"
// before a test body runs. A typical test calls the manager, or its chromatograms() or
// quantities() part, and then fetches the result with linkedPane, which also lets the
// reconstruction finish; once the pane is known, runMainQueue is enough before overlays are read.
// Correlations and overlays arrive under the IonChromatogram link, plain and quantitative traces
// under MarkerChromatogram. The tests share one user default, the choice between quantification by
// MS and by fragments, so it has to be cleared after each of them.
class MarkerChromatograms : public MarkerChromatogramWorld {
protected:
  // The default is written before openPane, so the pane is already built under quantification by
  // MS. Tests that need quantification by fragments switch the key themselves later on.
  void SetUp() override {
    MarkerChromatogramWorld::SetUp();
    ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(true)).has_value());
    openPane();
  }
  // Some tests end with the key at false, and a failed ASSERT can leave a test early, so the key
  // is removed here and not in the test bodies. Otherwise the setting would reach whatever reads
  // the standard defaults next.
  void TearDown() override {
    (void)UserDefaults::standard().removeObjectForKey(MolecularMarker::quantificationByMSKey);
    MarkerChromatogramWorld::TearDown();
  }
  // Being a set, the result is as large as the number of overlays only if no two traces share a
  // file. Overlays without a trace are skipped, and traces without a path all fall together under
  // the empty string, so a missing path also makes the count too small.
  static std::set<std::string> overlayFiles(const ChromSpectrum_Display& shown) {
    std::set<std::string> files;
    for (const auto& overlay : shown.spectrumDisplayManager().overlays())
      if (const SpectrumSingle* trace = overlay->spectrum()) files.insert(trace->dataFileRelativePath().value_or(""));
    return files;
  }
  // The links are kept under the string form of their kind. A kind that was never linked has no
  // entry and counts as 0, so a test can ask for it without linking anything first.
  std::size_t linkCount(LinkKind kind) const {
    const auto found = manager->viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    return found == manager->viewLinks().end() ? 0 : found->second.size();
  }
  // A run's columns are identified by the kind of column together with the run's URI, so the same
  // kind has a different identifier for another run.
  std::string runColumn(MarkerColumnRules::Kind kind) const { return MarkerColumnRules::identifierOf(kind, uriOfObject(*run)); }
};

// Runs one correlation three times on the same pane: first fresh, then adding to the overlays,
// then replacing them, which gives 3, 6 and again 3 overlays.
TEST_F(MarkerChromatograms, ACorrelationLaysTheFragmentsOverTheMarkerAtFallingHeightsZoomedToItsTime) {
  ChromSpectrum_Display* shown = manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, run, true);
  ASSERT_NE(shown, nullptr);
  // This does more than compare pointers: linkedPane processes events and waits for the
  // reconstruction, so the trace, the overlays and the zoom may only be read after it.
  ASSERT_EQ(linkedPane(LinkKind::IonChromatogram), shown);
  const ChromatogramSpectrum* trace = shown->shownTrace();
  ASSERT_NE(trace, nullptr);
  // startX2 and endX2 bound the m/z window of the trace, and their middle has to be the marker's
  // 401.0. A missing bound counts as 0.0 and would pull the middle down to about 200.5, so it
  // fails here too.
  EXPECT_NEAR((trace->startX2().value_or(0.0) + trace->endX2().value_or(0.0)) / 2, ionMz, 0.01);
  const std::vector<double> heights = overlayHeights(*shown);
  ASSERT_EQ(heights.size(), 3U);
  EXPECT_NEAR(heights[0], 0.9, 1e-9);
  EXPECT_NEAR(heights[1], 0.7, 1e-9);
  EXPECT_NEAR(heights[2], 0.5, 1e-9);
  EXPECT_EQ(overlayFiles(*shown).size(), 3U) << "each trace has a file of its own";
  const Rect zoomed = shown->spectrumDisplayManager().displayedDataBounds();
  // The zoom reaches 0.75 minutes to either side of the marker's time: 10.0 - 0.75 = 9.25 and 10.0
  // + 0.75 = 10.75.
  EXPECT_NEAR(zoomed.x, 9.25, 1e-6);
  EXPECT_NEAR(zoomed.maxX(), 10.75, 1e-6);

  // The same marker again, keeping the overlays: the marker's trace is kept and three more are laid.
  manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, run, false);
  // Has to be asked before the main queue runs, since a reconstruction that had wrongly been
  // started could be over afterwards and go unnoticed.
  EXPECT_FALSE(shown->isReconstructing());
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown).size(), 6U);
  // The second three traces cover the same fragment windows as the first three, so six different
  // paths show that a file name does not depend on the window alone.
  EXPECT_EQ(overlayFiles(*shown).size(), 6U);
  // Replacing them: the three new traces keep files of their own though the windows are the same.
  manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, run, true);
  runMainQueue();
  ASSERT_EQ(overlayHeights(*shown).size(), 3U);
  // Looks at the traces themselves after the replacement: removing the old overlays must not have
  // deleted the new traces. The flag is compared with true as an optional, so an unset flag fails
  // as well.
  for (const auto& overlay : shown->spectrumDisplayManager().overlays()) {
    const auto* fragmentTrace = dynamic_cast<const ChromatogramSpectrum*>(overlay->spectrum());
    ASSERT_NE(fragmentTrace, nullptr);
    EXPECT_FALSE(fragmentTrace->isDeleted());
    EXPECT_EQ(fragmentTrace->isFragmentChromatogram(), true);
  }
}

// The fragment grid starts at 100.0 and has 250 steps of 0.01, so it ends near 102.5 and 99.0 is
// outside it. Had 99.0 used up the first step, the covered fragments would start at 0.7 and not at
// 0.9.
TEST_F(MarkerChromatograms, AFragmentNoSelectionCoversTakesNoStepAndAMarkerWithoutTimeIsNotZoomed) {
  // 99.0 lies below the fragment spectra: no overlay, and 100.5 still gets the first height.
  m1->markerFragmentGroup()->addMarkerFragment(
      std::make_shared<MarkerFragment>(99.0, &context(), Uuid::random(), m1->markerFragmentGroup()->objectID()));
  ChromSpectrum_Display* shown = manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, run, true);
  ASSERT_EQ(linkedPane(LinkKind::IonChromatogram), shown);
  const std::vector<double> heights = overlayHeights(*shown);
  ASSERT_EQ(heights.size(), 3U);
  EXPECT_NEAR(heights[0], 0.9, 1e-9);
  EXPECT_NEAR(heights[2], 0.5, 1e-9);  // four fragments step by 0.2 as well

  // Taken while the pane is still zoomed around M1's 10.0 minutes. M2 has a single fragment and no
  // time, so its correlation must swap three overlays for one and leave this range of 9.25 to
  // 10.75 as it is.
  const Rect before = shown->spectrumDisplayManager().displayedDataBounds();
  manager->chromatograms().displayMarkerFragmentCorrelationFor(m2, run, true);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown).size(), 1U);
  const Rect after = shown->spectrumDisplayManager().displayedDataBounds();
  EXPECT_NEAR(after.x, before.x, 1e-9) << "no time, no zoom to the run's start";
  EXPECT_NEAR(after.width, before.width, 1e-9);

  // Both the marker and the run are required; with either one null the call returns null and no
  // pane.
  EXPECT_EQ(manager->chromatograms().displayMarkerFragmentCorrelationFor(nullptr, run, true), nullptr);
  EXPECT_EQ(manager->chromatograms().displayMarkerFragmentCorrelationFor(m1, nullptr, true), nullptr);
}

// Goes from the click on the cell to the overlays: the column under the click carries the run, and
// the row gives the marker. A click in the "name" column has no run to offer and opens no link.
TEST_F(MarkerChromatograms, ARetentionTimeCellShowsTheCorrelationOfItsRunAndOtherClicksDoNothing) {
  selectMarker(m1);
  manager->cellClicked(MolecularMarker_DisplayManager::Table::markers, "name", false);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 0U);
  // A click on M1's time in the table.
  RestorableTableView& table = *pane->molecularMarkerTable();
  const QModelIndex cell = pane->markerModel()->index(static_cast<int>(*manager->rowOfMarker(m1)),
                                                      pane->markerModel()->columnIndex(runColumn(MarkerColumnRules::Kind::markerTime)));
  // visualRect is relative to the viewport, so a cell that is scrolled out of sight would give a
  // point outside it and the click would miss the cell.
  table.scrollTo(cell);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, table.visualRect(cell).center());
  ChromSpectrum_Display* shown = linkedPane(LinkKind::IonChromatogram);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(overlayHeights(*shown).size(), 3U);
  // A column whose run is gone does nothing.
  manager->setClickedColumn(MolecularMarker_DisplayManager::Table::markers, "x-store://gone/Chromatogram/p1-RetTime");
  // The overlay command takes its run from the clicked column set just before. That URI leads to
  // no stored run, so the three overlays from the click must still be there.
  manager->overlayAllFragmentChromatograms();
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown).size(), 3U);
}

// With one linked run the commands act at once; from the second run on they first offer a chooser,
// and the chromatogram appears only after chooseChromatogram is called with a position in it.
TEST_F(MarkerChromatograms, MarkerAndFragmentChromatogramsShareOnePaneAndTwoRunsAskWhichFirst) {
  selectMarker(m1);
  manager->displayMarkerMZChromatogram();
  ChromSpectrum_Display* shown = linkedPane(LinkKind::MarkerChromatogram);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->shownTrace(), nullptr);
  EXPECT_FALSE(shown->shownTrace()->isFragmentChromatogram().value_or(false));
  EXPECT_NEAR((shown->shownTrace()->startX2().value_or(0.0) + shown->shownTrace()->endX2().value_or(0.0)) / 2, ionMz, 0.01);

  // Position 1 is the fragment at 101.0, which the middle of the shown window confirms below. The
  // pane that held the marker's trace is reused, so there is still one link afterwards.
  manager->markerFragmentsController().setSelectionIndexes({1});
  manager->displayFragmentChromatogram();
  ASSERT_EQ(linkedPane(LinkKind::MarkerChromatogram), shown);
  EXPECT_TRUE(shown->shownTrace()->isFragmentChromatogram().value_or(false));
  EXPECT_NEAR((shown->shownTrace()->startX2().value_or(0.0) + shown->shownTrace()->endX2().value_or(0.0)) / 2, 101.0, 0.01);
  EXPECT_EQ(linkCount(LinkKind::MarkerChromatogram), 1U);

  // A second run: the chooser lists both, and a choice shows the chromatogram there.
  auto* second = insert<Chromatogram>("Chromatogram");
  second->setChromatogramName("Run 0");
  ASSERT_TRUE(group->mutableChromatograms().insert(second).has_value());
  manager->displayMarkerMZChromatogram();
  QMenu* chooser = manager->chromatograms().chromatogramSelectorView();
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->actions().size(), 2);
  // "Run 0" was linked after "Run 1" and is still listed first, so positions follow the list and
  // not the order of linking. Position 1 in the choices below is therefore "Run 1", the run that
  // has spectra.
  EXPECT_EQ(chooser->actions()[0]->text(), "Run 0");
  EXPECT_EQ(chooser->actions()[1]->text(), "Run 1");
  manager->chromatograms().chooseChromatogram(MolecularMarker_DisplayManager::ChooserPurpose::markerChromatogram, 1, false);
  ASSERT_EQ(linkedPane(LinkKind::MarkerChromatogram), shown);
  EXPECT_FALSE(shown->shownTrace()->isFragmentChromatogram().value_or(false));

  // A fragment's overlay asks too; chosen with Option it joins the overlays shown.
  manager->overlayFragmentChromatogram();
  ASSERT_NE(manager->chromatograms().chromatogramSelectorView(), nullptr);
  manager->chromatograms().chooseChromatogram(MolecularMarker_DisplayManager::ChooserPurpose::fragmentOverlay, 1, false);
  ChromSpectrum_Display* overlaid = linkedPane(LinkKind::IonChromatogram);
  ASSERT_NE(overlaid, nullptr);
  // The last argument stands for the Option key. The same fragment is chosen a second time, and
  // with true it is added beside the first overlay instead of replacing it, which makes two.
  manager->chromatograms().chooseChromatogram(MolecularMarker_DisplayManager::ChooserPurpose::fragmentOverlay, 1, true);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*overlaid).size(), 2U);
  manager->chromatograms().chooseChromatogram(MolecularMarker_DisplayManager::ChooserPurpose::fragmentOverlay, std::nullopt, true);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*overlaid).size(), 2U) << "no choice, nothing";
}

// The run still has its fragment spectra; only its flag is cleared, and that alone must stop the
// fragment chromatogram. The marker chromatogram does not depend on the flag.
TEST_F(MarkerChromatograms, AFragmentChromatogramOfARunWithoutParallelFragmentationDoesNothing) {
  run->setParallelFragmentation(false);
  selectMarker(m1);
  manager->markerFragmentsController().setSelectionIndexes({0});
  int invalidated = 0;
  // Counts how often the pane reports that its state to restore has changed. The refused fragment
  // call must leave it at 0; the marker call then raises it to 1, which also proves that the
  // counter is connected.
  pane->setRestorableStateInvalidator([&invalidated] { ++invalidated; });
  manager->chromatograms().displayFragmentChromatogramForChromatogram(run);
  EXPECT_EQ(linkCount(LinkKind::MarkerChromatogram), 0U);
  EXPECT_EQ(invalidated, 0);
  manager->chromatograms().displayMarkerChromatogramForChromatogram(run);
  EXPECT_EQ(invalidated, 1);
}

// Overlays single fragments chosen by selection, so the selection has to be set before each change
// of fragment. The last argument decides between replacing, true, and adding, false: the overlays
// go from 1 to 2 and back to 1.
TEST_F(MarkerChromatograms, AFragmentOverlayReplacesOrAddsAndZoomsOnlyToAStoredTime) {
  selectMarker(m1);
  manager->markerFragmentsController().setSelectionIndexes({0});
  manager->chromatograms().displayFragmentIonOverlayFromChromatogram(run, true);
  ChromSpectrum_Display* shown = linkedPane(LinkKind::IonChromatogram);
  ASSERT_NE(shown, nullptr);
  // A fragment laid over the trace on its own is drawn at 0.8, not at the 0.9 with which a whole
  // correlation begins.
  ASSERT_EQ(overlayHeights(*shown), std::vector<double>{0.8});
  const Rect unzoomed = shown->spectrumDisplayManager().displayedDataBounds();
  // A zoom to a time would be 1.5 minutes wide, from 0.75 before to 0.75 after, so a width above
  // 1.6 rules it out. M1 has a time, but the fragment has none of its own.
  EXPECT_GT(unzoomed.width, 1.6) << "a fragment without a correlation time is not zoomed to";

  manager->markerFragmentsController().setSelectionIndexes({1});
  manager->chromatograms().displayFragmentIonOverlayFromChromatogram(run, false);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown).size(), 2U);
  EXPECT_EQ(overlayFiles(*shown).size(), 2U);
  manager->chromatograms().displayFragmentIonOverlayFromChromatogram(run, true);
  runMainQueue();
  EXPECT_EQ(overlayHeights(*shown).size(), 1U);
}

// The columns for a run are added before the characterisation is attempted, so they are there even
// for a run the group then refuses. An empty list of runs must leave the column identifiers the
// same, order included.
TEST_F(MarkerChromatograms, ACharacterisationWidensTheTablesFirstAndNoRunsChangeNothing) {
  auto* second = insert<Chromatogram>("Chromatogram");
  second->setChromatogramName("Run 2");
  const std::vector<std::string> before = pane->markerColumnIdentifiers();
  manager->characterizeMarkersInChromatograms({}, false);
  EXPECT_EQ(pane->markerColumnIdentifiers(), before);
  // A run without parallel fragmentation: the group starts nothing (and says so), the columns stay.
  manager->characterizeMarkersInChromatograms({second}, false);
  EXPECT_TRUE(pane->hasMarkerColumn(uriOfObject(*second)));
  EXPECT_TRUE(pane->hasFragmentColumn(uriOfObject(*second)));
}

// Follows one quantity through its life: refused under quantification by fragments, stored by
// integration, overwritten by a chosen range, replaced by peak matching, then excluded and
// included. The steps build on each other, since the later ones need the volume stored earlier.
TEST_F(MarkerChromatograms, AQuantityCellRequantifiesStoresWithOptionAndIsExcludedAndIncluded) {
  selectMarker(m1);
  const std::string quantityColumn = runColumn(MarkerColumnRules::Kind::markerQuantity);
  // Quantified from the fragments: nothing is shown.
  ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(false)).has_value());
  // The last argument asks for storing, yet with quantification by fragments the call must return
  // no pane and also leave the marker without a volume.
  EXPECT_EQ(manager->quantities().displayQuantitativePrecursorChromatogramForMarker(m1, nullptr, 2, run, true), nullptr);
  EXPECT_EQ(m1->ionVolumeFor(run), nullptr);
  ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(true)).has_value());

  // Integration, stored (Option held): type 2 and the trace shown in the "MarkerChromatogram" pane.
  DisplayPane* shown = manager->quantities().displayQuantitativePrecursorChromatogramForMarker(m1, nullptr, 2, run, true);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(linkedPane(LinkKind::MarkerChromatogram), shown);
  const auto* chromatogramPane = dynamic_cast<ChromSpectrum_Display*>(shown);
  ASSERT_NE(chromatogramPane->shownTrace(), nullptr);
  EXPECT_TRUE(chromatogramPane->shownTrace()->dataFileRelativePath().value_or("").find("massChromatogram-40100") != std::string::npos)
      << chromatogramPane->shownTrace()->dataFileRelativePath().value_or("");
  const std::shared_ptr<IonVolume> stored = m1->ionVolumeFor(run);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->typeOfQuantification(), 2U);
  EXPECT_GT(stored->value().value_or(0.0), 0.0);
  EXPECT_TRUE(manager->focusHandBack().running());

  // A range chosen in the chromatogram pane stores its integral as type 2.
  ASSERT_TRUE(static_cast<bool>(chromatogramPane->quantityTransmitter()));
  // Calls the pane's callback directly, as if a range from 9.9 to 10.1 with an integral of 1234
  // had been chosen. The value is read through the marker again, so the check holds whether the
  // volume was changed or exchanged.
  chromatogramPane->quantityTransmitter()(1234.0F, 9.9, 10.1);
  EXPECT_NEAR(m1->ionVolumeFor(run)->value().value_or(0.0), 1234.0, 1e-6);

  // Peak matching, stored: type 1, and a range chosen then stores nothing.
  ASSERT_EQ(manager->quantities().displayQuantitativePrecursorChromatogramForMarker(m1, nullptr, 1, run, true), shown);
  EXPECT_EQ(m1->ionVolumeFor(run)->typeOfQuantification(), 1U);
  // The same pane was handed a callback for integration before, so peak matching has to clear it;
  // a callback left in place would let a chosen range overwrite the matched quantity.
  EXPECT_FALSE(static_cast<bool>(chromatogramPane->quantityTransmitter()));

  // Excluding and including flip the volume's flag; a marker without a volume stays as it is.
  manager->setClickedColumn(MolecularMarker_DisplayManager::Table::markers, quantityColumn);
  // The call names neither marker nor run: the marker comes from the selection and the run from
  // the clicked column. That is why the column is set first, and why selecting M2 below is enough
  // to aim the same call at M2.
  manager->quantities().setMarkerQuantityAcceptable(false);
  EXPECT_EQ(m1->ionVolumeFor(run)->acceptableQuality(), false);
  manager->quantities().setMarkerQuantityAcceptable(true);
  EXPECT_EQ(m1->ionVolumeFor(run)->acceptableQuality(), true);
  selectMarker(m2);
  manager->quantities().setMarkerQuantityAcceptable(false);
  EXPECT_EQ(m2->ionVolumeFor(run), nullptr);

  // A fragment is shown with quantification by fragments too; without a correlation time nothing.
  ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(false)).has_value());
  const std::shared_ptr<MarkerFragment> fragment = m1->markerFragmentGroup()->fragmentList().front();
  // M1's own time of 10.0 minutes does not stand in for the time the fragment lacks, so no pane is
  // returned.
  EXPECT_EQ(manager->quantities().displayQuantitativeFragmentChromatogramForFragment(fragment, 0, run, false), nullptr);
}

// The same click is made before and after a correlation trace is stored. The final check compares
// pointers: the pane has to show the stored object itself and not a trace built anew.
TEST_F(MarkerChromatograms, ADetectionDiscShowsTheStoredCorrelationChromatogramOfItsRun) {
  selectMarker(m1);
  const std::string detection = runColumn(MarkerColumnRules::Kind::markerDetection);
  // Nothing stored: nothing shown.
  manager->cellClicked(MolecularMarker_DisplayManager::Table::markers, detection, false);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 0U);
  ChromatogramSpectrum* stored = nullChromatogram(*run);
  ASSERT_NE(stored, nullptr);
  m1->setCorrelationSpectrumForChromatogram(stored, run);
  manager->cellClicked(MolecularMarker_DisplayManager::Table::markers, detection, false);
  ChromSpectrum_Display* shown = linkedPane(LinkKind::IonChromatogram);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->shownTrace(), stored);
}

// Takes the whole way of a drop: the source pane writes its drag data, the target pane accepts it,
// a dialog asks for the number of precursors, and the search then stores a PrecursorListGroup for
// the run, which is fetched to check the result.
TEST_F(MarkerChromatograms, AFragmentGroupPaneDroppedOnTheRunsChromatogramFindsThePrecursorOfItsFragments) {
  auto* fragments = insert<MarkerFragmentGroup>("MarkerFragmentGroup");
  fragments->setName("Fragments");
  for (double mz : fragmentMzs)
    fragments->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), fragments->objectID()));
  std::shared_ptr<DisplayPane_DisplayManager> fragmentPane =
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = fragments}, {});
  ASSERT_NE(fragmentPane, nullptr);
  std::shared_ptr<DisplayPane_DisplayManager> tracePane =
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = totalIonChromatogram(*run)}, {});
  ASSERT_NE(tracePane, nullptr);
  ChromSpectrum_Display* target = settledChromatogramPane(tracePane->view());
  ASSERT_NE(target, nullptr);

  // The drag of the fragment group pane's linker, dropped on the run's chromatogram.
  const std::unique_ptr<QMimeData> dragged = fragmentPane->pasteboardWriter();
  DragInfo drop;
  drop.sourcePane = fragmentPane->view();
  drop.sourceManager = fragmentPane.get();
  drop.mimeData = dragged.get();
  drop.sourceOperationMask = DragOperation::copy | DragOperation::link | DragOperation::move;
  EXPECT_NE(target->draggingEntered(drop), DragOperation::none);
  ASSERT_TRUE(target->performDragOperation(drop));
  DataEntryController* entry = nullptr;
  // The drop does not hand back its dialog, so it is looked for among the top-level windows. Only
  // a visible one counts, because a closed dialog may still be in the list.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* asked = dynamic_cast<DataEntryController*>(widget); asked != nullptr && asked->isVisible()) entry = asked;
  ASSERT_NE(entry, nullptr) << "the number of precursors is asked first";
  entry->ok();  // the 30 shown

  // A fetch that fails counts as an empty result, so the wait below simply goes on until a group
  // appears or the 60 seconds are over.
  const auto foundGroups = [this] {
    return context().executeFetchRequest({.entityName = "PrecursorListGroup"}).value_or(std::vector<ManagedObject*>{});
  };
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !foundGroups().empty(); }, std::chrono::seconds(60)));
  // The wait ends as soon as a group can be fetched. Work still queued in the background and on
  // the main queue is run to its end before the group's lists are read.
  drainDefaultQueue();
  runMainQueue();
  auto* found = dynamic_cast<PrecursorListGroup*>(foundGroups().front());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->chromatogram(), run);
  // One candidate within 0.05 of 401.0 in any of the lists is enough, since the search may propose
  // other precursors too. A list without stored candidates is treated as empty.
  bool ionFound = false;
  for (PrecursorList* list : found->precursorLists())
    for (const std::shared_ptr<CorrelatedPrecursor>& candidate : list->correlatedPrecursors().value_or(CorrelatedPrecursorArray{}))
      ionFound = ionFound || std::abs(candidate->precursorMZ() - ionMz) < 0.05;
  EXPECT_TRUE(ionFound) << "the ion the fragments follow is among the candidates";
}

TEST_F(MarkerChromatograms, ScriptsAreToldWhyNothingIsShownAndAMarkerOfALinkedRunIsShown) {
  auto* unlinked = insert<Chromatogram>("Chromatogram");
  unlinked->setChromatogramName("Elsewhere");
  struct Case {
    ManagedObject* ion;
    ManagedObject* chromatogram;
    std::string error;
  };
  // Shared by the last three cases only. The message for a missing marker is worded differently,
  // without "marker" before "correlation", and is therefore written out in full.
  const std::string lead = "No marker correlation spectrum could be displayed since ";
  for (const Case& c : {Case{nullptr, run, "No correlation spectrum could be displayed since no marker has been indicated."},
                        Case{group, run, lead + "the object whose quantity should be shown is not a molecular marker."},
                        Case{m1, group, lead + "no chromatogram has been indicated."},
                        Case{m1, unlinked, lead + "the marker group is not linked to the chromatogram \"Elsewhere\". Link the "
                                                  "marker group first to the chromatogram you want to display a correlation for."}}) {
    // A refusal must bring both halves of the outcome: no pane, and a text that tells the script
    // why. The successful call at the end of the test is the reverse, with a pane and no error.
    const MolecularMarker_DisplayManager::ScriptOutcome outcome = manager->showMarkerFragmentCorrelationChromatograms(c.ion, c.chromatogram);
    EXPECT_EQ(outcome.shown, nullptr);
    EXPECT_EQ(outcome.error.value_or(""), c.error);
  }
  ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(false)).has_value());
  EXPECT_NE(manager->showMarkerQuantificationChromatogram(m1, run).error.value_or("").find("from the quantities of their fragments"),
            std::string::npos);
  EXPECT_EQ(linkCount(LinkKind::MarkerChromatogram), 0U);

  const MolecularMarker_DisplayManager::ScriptOutcome shown = manager->showMarkerFragmentCorrelationChromatograms(m1, run);
  EXPECT_EQ(shown.error, std::nullopt);
  ASSERT_NE(shown.shown, nullptr);
  EXPECT_EQ(linkedPane(LinkKind::IonChromatogram), shown.shown);
}

// Two panes claim the same kind of link in turn, the second one from its own side. The count has
// to stay at 1, and the link that remains has to lead to the later pane.
TEST_F(MarkerChromatograms, TheMarkerPaneKeepsOnlyItsNewestMarkerChromatogramLink) {
  selectMarker(m1);
  manager->displayMarkerMZChromatogram();
  ASSERT_NE(linkedPane(LinkKind::MarkerChromatogram), nullptr);
  // A chromatogram pane linking itself to the marker pane: the marker pane's list keeps the newest.
  auto other = makeManager<Spectrum_DisplayManager>(
      paneEnvironment, std::string(Spectrum_DisplayManager::chromSpectrumViewNib), nullChromatogram(*run));
  // The second pane is given its parent and a place in the grid before the link is registered, so
  // that both ends of the link belong to the same arrangement by then.
  other->setParentViewController(manager->parentViewController());
  manager->parentViewController()->addViewOfViewControllerAsColumnBeforeColumnInRow(other, 1, 0);
  ASSERT_TRUE(Link::make(other.get(), manager.get())->registerForLink(LinkKinds::value(LinkKind::MarkerChromatogram), true));
  EXPECT_EQ(linkCount(LinkKind::MarkerChromatogram), 1U);
  EXPECT_EQ(linkedPane(LinkKind::MarkerChromatogram), other->view());
}

}  // namespace
}  // namespace tessivane::testing
