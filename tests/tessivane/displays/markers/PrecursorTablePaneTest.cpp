// The precursor table pane: its rows and cells, its filters (the slow ones evaluated in the
// background agreeing with the spectra's own answers), its archive, its linked displays, its drops,
// its window state and its export.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <fstream>
#include <sstream>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/ProteinID.h"
#include "stored/Sequence.h"
#include "stored/SpectrumView.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/markers/PrecursorTableWorld.h"
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

using Filter = PrecursorTableRules::FragmentSpectrumFilter;

// Opens a precursor table on a run with six fragment spectra, then changes its filter, selection,
// run or links and compares the listed rows with the spectra expected. Filters by intensity or
// marker fragments are evaluated in the background, so waitForFilter has to run before their rows
// are read, while the identified filter takes effect within the call. Rows 1 and 3 hold the
// identified spectra, which is why many expectations rest on those two. Panes opened by the table
// are found through its links, and state is checked by passing the result of archiveOf to
// restored.
class PrecursorTablePane : public PrecursorTableWorld {
protected:
  // The manager's archive read back into a new manager.
  std::shared_ptr<Precursor_DisplayManager> restored(const Data& archive) {
    Expected<KeyedUnarchiver> reader = KeyedUnarchiver::create(archive);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(reader.has_value());
    // The state is decoded into a fresh manager directly, so the open pane and its manager stay
    // untouched and can be compared with the copy.
    auto copy = makeManager<Precursor_DisplayManager>(paneEnvironment);
    EXPECT_TRUE(copy->decodeState(*reader).has_value());
    return copy;
  }
  Data archiveOf(const Precursor_DisplayManager& shown) {
    KeyedArchiver writer;
    shown.encodeState(writer);
    return writer.encodedData();
  }
  // The focus has to arrive before the row is selected, because the manager shows a spectrum only
  // for a selection in the focused table. The first round of events delivers the focus, the second
  // what follows from the selection.
  void selectRowWithFocus(std::size_t row) {
    pane->precursorTable()->setFocus();
    QApplication::processEvents();
    pane->precursorTable()->selectRow(static_cast<int>(row));
    QApplication::processEvents();
  }
};

TEST_F(PrecursorTablePane, ListsTheSpectraByPrecursorMZWithTheirIdentificationsAsTextButtonOrPullDown) {
  openPane();
  ASSERT_EQ(listed(), spectra);  // selections were stored from the last to the first
  // The kind of cell follows the number of identifications: none gives plain text, one gives a
  // button, and the two of row 3 give a pull-down.
  EXPECT_EQ(manager->precursorCellKind(0), CellKind::text);
  EXPECT_EQ(manager->precursorCellKind(1), CellKind::button);
  EXPECT_EQ(manager->precursorCellKind(3), CellKind::pullDown);
  ArrayControllerModel& model = *pane->tableModel();
  const int column = model.columnIndex(Precursor_DisplayManager::precursorSelectionColumn);
  ASSERT_GE(column, 0);
  EXPECT_EQ(model.index(1, column).data(Qt::ForegroundRole).value<QColor>(), QColor::fromRgbF(0.0f, 0.478f, 1.0f));
  // A text cell supplies no foreground at all. The empty variant converts to a default QColor,
  // which is invalid, so the table's own colour applies.
  EXPECT_FALSE(model.index(0, column).data(Qt::ForegroundRole).value<QColor>().isValid());
  // The pull-down lists the two sequences in storage order.
  const ColumnDescriptor selections = manager->columns()[2];
  const std::vector<CellMenuItem> items = selections.menu(3);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, QStringLiteral("SAMPLER"));
  EXPECT_EQ(items[1].title, QStringLiteral("ELVISK"));
  // Row 1 has a single identification and is a button, so there is nothing to choose from and its
  // menu is empty.
  EXPECT_TRUE(selections.menu(1).empty());
  // The test of the parallel strip sets parallel fragmentation on its run before opening the pane
  // and expects the opposite answer.
  EXPECT_FALSE(manager->hasMSMSChromatogramMenu());
}

TEST_F(PrecursorTablePane, TheIdentifiedFilterTogglesAndTheSameFilterChangesNothing) {
  openPane();
  manager->toggleIdentifiedFilter();
  EXPECT_EQ(listed(), (std::vector<FragmentSpectrum*>{spectra[1], spectra[3]}));
  // The toggle above may have set the flag. Clearing it makes the next check tell whether setting
  // an equal filter counts as a change.
  manager->setHasChanges(false);
  manager->setFragmentSpectrumFilter(Filter::identified());
  EXPECT_FALSE(manager->hasChanges());
  // With the identified filter already set, toggling removes it, which lists all six spectra again
  // and does count as a change.
  manager->toggleIdentifiedFilter();
  EXPECT_EQ(listed().size(), 6u);
  EXPECT_TRUE(manager->hasChanges());
}

TEST_F(PrecursorTablePane, TheIntensityFilterRunsInTheBackgroundAndKeepsWhatTheSpectraThemselvesAnswer) {
  openPane();
  std::vector<double> sums;
  for (FragmentSpectrum* spectrum : spectra) sums.push_back(intensityBeyondPrecursor(*spectrum));
  std::vector<double> sorted = sums;
  std::sort(sorted.begin(), sorted.end());
  // Two equal sums in the middle would leave no gap for the threshold, and the split into three
  // and three would fail for that reason alone.
  ASSERT_LT(sorted[2], sorted[3]);
  // Halfway between the third and fourth smallest sums, so three spectra lie on each side. Sums of
  // 1, 2, 3, 5, 6 and 7 would give 0.5 × (3 + 5) = 4.
  const double threshold = 0.5 * (sorted[2] + sorted[3]);
  for (std::int64_t quality : {0, 1}) {
    manager->setFragmentSpectrumFilter(PrecursorTableRules::intensityFilter(threshold, quality));
    // Has to be read before the main queue runs, since waitForFilter below lets the evaluation
    // finish and clears the state.
    EXPECT_TRUE(manager->isFiltering());
    ASSERT_NE(pane->activityIndicator(), nullptr);
    EXPECT_TRUE(pane->activityIndicator()->isVisible());
    waitForFilter();
    EXPECT_FALSE(pane->activityIndicator()->isVisible());
    std::vector<FragmentSpectrum*> expected;
    for (FragmentSpectrum* spectrum : spectra) {
      const bool smaller = spectrum->intensityBeyondPrecursorIsSmallerThan(threshold);
      // Quality 1 keeps the spectra that are not smaller than the threshold, 0 keeps the smaller
      // ones. The two passes therefore list complementary halves of the run.
      if (quality == 1 ? !smaller : smaller) expected.push_back(spectrum);
    }
    EXPECT_EQ(expected.size(), 3u) << quality;
    EXPECT_EQ(listed(), expected) << quality;
  }
  // A newer filter makes the older evaluation void.
  manager->setFragmentSpectrumFilter(PrecursorTableRules::intensityFilter(threshold, 0));
  manager->setFragmentSpectrumFilter(Filter::identified());
  // The identified filter needs no background work, so replacing the running filter ends the
  // filtering state at once.
  EXPECT_FALSE(manager->isFiltering());
  // Gives a late result of the replaced intensity filter the chance to arrive. The rows must still
  // be the two identified spectra, not the three it would have listed.
  runMainQueue();
  EXPECT_EQ(listed().size(), 2u);
}

TEST_F(PrecursorTablePane, TheMarkerFragmentFilterNeedsEveryIonAndAnEmptyGroupChangesNothing) {
  openPane();
  const auto group = [this](const std::vector<double>& mzs) {
    auto* made = context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup").value_or(nullptr);
    for (double mz : mzs)
      made->addMarkerFragment(std::make_shared<MarkerFragment>(mz, &context(), Uuid::random(), made->objectID()));
    return made;
  };
  // A filter is set first so that a refused group can be told apart from one that clears the
  // filter: the identified filter has to be still there afterwards.
  manager->setFragmentSpectrumFilter(Filter::identified());
  std::string message;
  // An empty group is refused with false and a message for the user, and no evaluation is started.
  EXPECT_FALSE(manager->setMarkerFragmentFilter(*group({}), &message));
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(manager->fragmentSpectrumFilter(), Filter::identified());

  ASSERT_TRUE(manager->setMarkerFragmentFilter(*group({100.5, 101.0, 101.5, 102.0})));
  waitForFilter();
  const std::size_t withAll = listed().size();
  EXPECT_GT(withAll, 0u);
  // The fragment at 100.5 has an ion, but one missing ion is enough to leave a spectrum out, so no
  // row remains.
  ASSERT_TRUE(manager->setMarkerFragmentFilter(*group({100.5, 101.25})));  // no ion at 101.25
  waitForFilter();
  EXPECT_TRUE(listed().empty());
  // The marker fragment filter is never archived.
  EXPECT_TRUE(restored(archiveOf(*manager))->fragmentSpectrumFilter().isNone());
}

TEST_F(PrecursorTablePane, ArchivesTheRunAndTheFilterRecordAndMarksAGoneRunAsNotRestored) {
  openPane();
  manager->setFragmentSpectrumFilter(PrecursorTableRules::intensityFilter(1234.5, 1));
  waitForFilter();
  auto copy = restored(archiveOf(*manager));
  EXPECT_EQ(copy->chromatogram(), run);
  EXPECT_EQ(copy->fragmentSpectrumFilter(), PrecursorTableRules::intensityFilter(1234.5, 1));
  EXPECT_FALSE(copy->couldNotBeRestored());
  // Reading an archive sets the run and the filter but must not count as an edit, or a pane would
  // be marked as changed right after it was restored.
  EXPECT_FALSE(copy->hasChanges());
  // The pane of a restored filter opens its strip with the filter's values.
  auto* copyPane = dynamic_cast<Precursor_Display*>(copy->view());
  ASSERT_NE(copyPane, nullptr);
  ASSERT_NE(copy->filterViewController(), nullptr);
  EXPECT_EQ(copy->filterViewController()->intensityThreshold(), 1234.5);
  EXPECT_EQ(copy->filterViewController()->thresholdQuality(), 1);
  // isHidden looks at the strip's own state. isVisible would also need the pane around it to be on
  // screen.
  EXPECT_FALSE(copyPane->filterView()->isHidden());

  // A filter of an unknown kind reads back as none; a run that is gone leaves the pane unrestored.
  KeyedArchiver odd;
  // An archive written by hand with two bad entries: a reference to a run that does not exist and
  // a filter record of a foreign kind. Decoding still has to succeed, since restored expects a
  // value from decodeState.
  odd.encodeUrl(Precursor_DisplayManager::chromatogramURIKey, Url{"x-tessivane://nowhere/Chromatogram/p999"});
  odd.encodeValue(
      Precursor_DisplayManager::filterKey,
      ArchiveValue(ArchiveValue::Dictionary{{"kind", ArchiveValue("predicate")}, {"format", ArchiveValue("1 == 1")}}));
  auto gone = restored(odd.encodedData());
  EXPECT_TRUE(gone->couldNotBeRestored());
  EXPECT_TRUE(gone->fragmentSpectrumFilter().isNone());
}

TEST_F(PrecursorTablePane, ARowSelectedInTheFocusedTableShowsItsSpectrumAndSequenceInOneLinkedPane) {
  openPane();
  // Without the focus the table only selects.
  manager->precursorTableController().setSelectionIndexes({2});
  QApplication::processEvents();
  EXPECT_EQ(linkedPane(LinkKind::PrecursorLink), nullptr);

  selectRowWithFocus(1);
  auto* spectrumPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(LinkKind::PrecursorLink));
  ASSERT_NE(spectrumPane, nullptr);
  auto* spectrumManager = dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager());
  EXPECT_EQ(spectrumManager->spectrumView()->spectrum(), spectra[1]);
  EXPECT_EQ(window->grid()->viewLocation(*spectrumPane).y, 0.0);  // a new first row
  // The sequence pane is linked to the spectrum pane and not to the table, so it is looked for
  // among the links of the spectrum's manager.
  const auto sequences = spectrumManager->viewLinks().find("SequenceLink");
  ASSERT_NE(sequences, spectrumManager->viewLinks().end());
  ASSERT_FALSE(sequences->second.empty());
  auto* sequencePane = dynamic_cast<Sequence_DisplayManager*>(sequences->second.front()->sourceOfLinkManager());
  ASSERT_NE(sequencePane, nullptr);
  EXPECT_EQ(sequencePane->representedObject().storedObject.as<Sequence>()->value(),
            std::optional<std::string>("PEPTIDEK"));
  // Showing a spectrum starts the focus timer, because opening or changing other panes can take
  // the focus away from the table.
  EXPECT_TRUE(manager->focusTimerIsRunning());

  // The next selection reuses the pane; a pull-down row waits for its menu.
  selectRowWithFocus(4);
  EXPECT_EQ(linkedPane(LinkKind::PrecursorLink), spectrumPane);
  // Row 4 has no identification. Its spectrum is still shown, in the pane opened for row 1.
  EXPECT_EQ(spectrumManager->spectrumView()->spectrum(), spectra[4]);
  selectRowWithFocus(3);
  // Row 3 has two sequences, and selecting it does not say which one is meant, so the spectrum of
  // row 4 stays until a menu item is chosen.
  EXPECT_EQ(spectrumManager->spectrumView()->spectrum(), spectra[4]);
  // Item 1 is ELVISK, the second in storage order. Its action shows the spectrum and puts that
  // sequence into the sequence pane already open.
  manager->columns()[2].menu(3)[1].action();
  EXPECT_EQ(spectrumManager->spectrumView()->spectrum(), spectra[3]);
  EXPECT_EQ(sequencePane->representedObject().storedObject.as<Sequence>()->value(),
            std::optional<std::string>("ELVISK"));
}

TEST_F(PrecursorTablePane, AMapsMarkerClickFindsTheListedSpectraAndShowsAndSelectsTheOneHit) {
  openPane();
  // The calls go through the interface a map uses, so the test relies on nothing else of the
  // table's manager.
  MapMarkerClickTarget& target = *manager;
  manager->setFragmentSpectrumFilter(Filter::identified());
  const std::vector<FragmentSpectrum*> shown = listed();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(target.listedFragmentSpectra(), shown);  // the table's rows, filtered, in its order

  // The map shows the hit with any one of its identifications, the focus staying on the map.
  target.displayFragmentSpectrum(*shown[1], shown[1]->peptideIDs().front(), nullptr);
  auto* spectrumPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(LinkKind::PrecursorLink));
  ASSERT_NE(spectrumPane, nullptr);
  EXPECT_EQ(dynamic_cast<Spectrum_DisplayManager*>(spectrumPane->displayManager())->spectrumView()->spectrum(), shown[1]);
  target.selectListedFragmentSpectrum(*shown[1]);
  // The selection counts filtered rows: spectra[3] is the second identified spectrum and stands in
  // row 1, not row 3.
  EXPECT_EQ(manager->precursorTableController().selectionIndexes(), (std::set<std::size_t>{1}));
  // A spectrum the filter left out selects nothing.
  target.selectListedFragmentSpectrum(*spectra[0]);
  // The earlier selection is kept and not cleared when the spectrum is not listed.
  EXPECT_EQ(manager->precursorTableController().selectionIndexes(), (std::set<std::size_t>{1}));
}

TEST_F(PrecursorTablePane, SharesTheShownSearchResultsSpectrumPaneAndSelectsTheProteinAndPeptideThere) {
  PeptideID* peptide = spectra[1]->peptideIDs().front();
  auto* protein = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  ASSERT_NE(protein, nullptr);
  // The protein has to belong to the same search result as the pane opened below, and the peptide
  // has to name it, for the protein table there to have a row to select.
  protein->setDatabaseSearchResult(result);
  ASSERT_TRUE(peptide->mutableProteinID().insert(protein).has_value());
  auto search = std::dynamic_pointer_cast<DatabaseSearch_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = result}, {}));
  ASSERT_NE(search, nullptr);
  // The search result shows an unidentified spectrum in a fragment spectrum pane of its own.
  ASSERT_TRUE(search->displayFragmentSpectrum(spectra[0], spectra[3]->peptideIDs().front(), nullptr));
  const auto searchLinks = search->viewLinks().find("PrecursorLink");
  ASSERT_NE(searchLinks, search->viewLinks().end());
  ASSERT_FALSE(searchLinks->second.empty());
  // Clears what showing the spectrum may have selected, so that the protein found selected at the
  // end was selected by the table's row.
  search->proteinTableController().setSelectionIndexes({});
  // The table is opened after the search pane already has its spectrum pane. Its first selected
  // row should then take over that pane instead of opening another.
  openPane();

  selectRowWithFocus(1);
  DisplayPane* shared = linkedPane(LinkKind::PrecursorLink);
  ASSERT_NE(shared, nullptr);
  const Link& searchLink = *searchLinks->second.front();
  // A link has two ends and the test does not depend on which of them the spectrum pane is, so
  // either is accepted.
  EXPECT_TRUE(shared == searchLink.sourceOfLink() || shared == searchLink.targetOfLink());
  EXPECT_EQ(dynamic_cast<Spectrum_DisplayManager*>(shared->displayManager())->spectrumView()->spectrum(), spectra[1]);
  const auto& proteins = search->proteinTableController();
  ASSERT_EQ(proteins.selectionIndexes().size(), 1u);
  EXPECT_EQ(proteins.objectAtArrangedIndex(*proteins.selectionIndexes().begin()).get(), protein);
  const auto& peptides = search->peptideTableController();
  ASSERT_EQ(peptides.selectionIndexes().size(), 1u);
  EXPECT_EQ(peptides.objectAtArrangedIndex(*peptides.selectionIndexes().begin()).get(), peptide);
}

TEST_F(PrecursorTablePane, TheFocusTimerEndsAfterItsLastTickWhenTheFocusNeverSettles) {
  openPane();
  // Shows a spectrum without an identification directly, which starts the timer without a row
  // being selected in the table.
  manager->displayFragmentSpectrumWithPeptideID(spectra[0], nullptr, nullptr);
  ASSERT_TRUE(manager->focusTimerIsRunning());
  window->hide();  // the pane leaves the screen: the next tick ends the timer
  // The timer needs both the main queue and Qt's events to advance, so the condition processes Qt
  // events each time it is asked.
  ASSERT_TRUE(MainQueue::shared().runUntil(
      [this] {
        QApplication::processEvents();
        return !manager->focusTimerIsRunning();
      },
      std::chrono::seconds(10)));
  // The limit bounds the ticks however the timer came to its end, so a focus that never settles
  // cannot keep it running.
  EXPECT_LE(manager->focusTicks(), Precursor_DisplayManager::focusTickLimit);
}

TEST_F(PrecursorTablePane, RefusesDropsOfOtherRunsAndOfPanesThatAreNoFragmentSpectrumPane) {
  openPane();
  // A run without fragment spectra, shown in a chromatogram pane and in a map.
  SyntheticRunSpec spec;
  // The field for fragment spectra is not set in this description. The run therefore has nothing a
  // precursor table could list, which is the ground for refusing its chromatogram.
  spec.startTimes = evenStartTimes(3, 0.0, 0.1);
  spec.grid = {400.0, 0.01, 50};
  Expected<SyntheticRun> other = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(other.has_value());
  auto chromatogramPane =
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = other->spectra.front()}, {});
  ASSERT_NE(chromatogramPane, nullptr);
  struct Case {
    const char* name;
    std::string_view type;
    std::shared_ptr<DisplayPane_DisplayManager> source;
  };
  // All four cases drag the same chromatogram pane and differ in the type they claim, so a refusal
  // has to come from looking at the source and not from the type alone.
  const std::vector<Case> refused{
      {"chromatogram of a run without fragment spectra", Precursor_Display::chromatogramLinkageType, chromatogramPane},
      {"fragment linkage from a plain spectrum pane", Precursor_Display::fragmentLinkageType, chromatogramPane},
      {"map of another run", Precursor_Display::mapLinkageType, chromatogramPane},
      {"marker group from a pane of no group", Precursor_Display::markerFragmentGroupType, chromatogramPane},
  };
  for (const Case& test : refused) {
    QMimeData data;
    // The data under the type is empty: its presence names the kind of drag, while the pane
    // dragged is given by the source manager and source pane.
    data.setData(pasteboardType(test.type), QByteArray());
    DragInfo drag;
    drag.sourceManager = test.source.get();
    drag.sourcePane = test.source->view();
    drag.mimeData = &data;
    drag.sourceOperationMask = DragOperation::link;
    // A popover left from an earlier drag is put up first, so the check below shows that a refused
    // drag takes it down.
    pane->displayPopoverInfoWith(QStringLiteral("earlier"));
    EXPECT_EQ(pane->draggingEntered(drag), DragOperation::none) << test.name;
    EXPECT_TRUE(pane->infoPopover() == nullptr || !pane->infoPopover()->isVisible()) << test.name;
    // The drop is tried although entering was refused, because performDragOperation has to make
    // the decision for itself.
    EXPECT_FALSE(pane->performDragOperation(drag)) << test.name;
  }
  // After the four refused drops the table still shows its own run without a filter, so none of
  // them took partial effect.
  EXPECT_EQ(manager->chromatogram(), run);
  EXPECT_TRUE(manager->fragmentSpectrumFilter().isNone());
}

TEST_F(PrecursorTablePane, AcceptsAFragmentSpectrumPaneToLinkAndAChromatogramPaneOfARunWithFragmentSpectra) {
  openPane();
  // Opened by itself and not from the table, so no link exists between the two until the drop
  // makes one.
  auto fragmentPane = arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = spectra[2]}, {});
  ASSERT_NE(fragmentPane, nullptr);
  ASSERT_NE(dynamic_cast<FragSpectrum_Display*>(fragmentPane->view()), nullptr);
  QMimeData data;
  data.setData(pasteboardType(Precursor_Display::fragmentLinkageType), QByteArray());
  DragInfo drag;
  drag.sourceManager = fragmentPane.get();
  drag.sourcePane = fragmentPane->view();
  drag.mimeData = &data;
  drag.sourceOperationMask = DragOperation::link;
  // The source offers link alone, and the pane answers with the same operation. The popover then
  // explains the drop while it is pending.
  EXPECT_EQ(pane->draggingEntered(drag), DragOperation::link);
  ASSERT_NE(pane->infoPopover(), nullptr);
  EXPECT_TRUE(pane->performDragOperation(drag));
  EXPECT_EQ(linkedPane(LinkKind::PrecursorLink), fragmentPane->view());
  // The table's next spectrum goes to the linked pane.
  selectRowWithFocus(4);
  EXPECT_EQ(dynamic_cast<Spectrum_DisplayManager*>(fragmentPane.get())->spectrumView()->spectrum(), spectra[4]);
}

TEST_F(PrecursorTablePane, TheParallelStripFiltersForTheNearestSelectionAndARunWithoutSelectionsKeepsTheFilter) {
  // Set before the pane and its strip are made, since the menu and the strip's nib asserted below
  // depend on it.
  run->setParallelFragmentation(true);
  openPane();
  EXPECT_TRUE(manager->hasMSMSChromatogramMenu());
  pane->createFilterView();
  Precursor_DisplayFilterManager* controls = manager->filterViewController();
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->nibName(), Precursor_DisplayFilterManager::parallelNib);
  ASSERT_NE(pane->filterView()->precursorSelectionField(), nullptr);
  controls->setPrecursorMZ(1.0e6);  // far beyond every selection: the nearest, at m/z 95
  controls->filterForPrecursorSelection();
  // The filter for a selection takes effect within the call, so the rows are read without
  // waitForFilter.
  EXPECT_EQ(listed(), std::vector<FragmentSpectrum*>{spectra[5]});
  // The record names the selection and survives the archive.
  EXPECT_EQ(restored(archiveOf(*manager))->fragmentSpectrumFilter(), manager->fragmentSpectrumFilter());

  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(3, 0.0, 0.1);
  spec.grid = {400.0, 0.01, 50};
  // The run gets fragment spectra but no precursor selections, so there are rows to list and no
  // selection that could be the nearest.
  spec.fragmentSpectra = true;
  spec.fragmentGrid = {100.0, 0.01, 20};
  Expected<SyntheticRun> bare = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(bare.has_value());
  const Filter before = manager->fragmentSpectrumFilter();
  manager->setChromatogram(bare->run);
  controls->setPrecursorMZ(500.0);
  controls->filterForPrecursorSelection();
  // With no selection to be found, the filter for m/z 500 is not built and the one from before the
  // change of run stays, though it names a selection of the other run.
  EXPECT_EQ(manager->fragmentSpectrumFilter(), before);
  controls->removePrecursorSelectionFilter();
  // Removing the filter also closes the strip, and every fragment spectrum of the new run is
  // listed.
  EXPECT_TRUE(manager->fragmentSpectrumFilter().isNone());
  EXPECT_TRUE(pane->filterView()->isHidden());
  EXPECT_EQ(listed().size(), bare->fragmentSpectra.size());
}

TEST_F(PrecursorTablePane, RestoresOnlyTheStoredRowsThatExist) {
  openPane();
  struct Case {
    Value::Array stored;
    std::set<std::size_t> selected;
  };
  // The cases run in order on one pane and build on each other. The rows are 0 to 5, so 2, 6 and
  // 40 leave row 2. Index 9 leaves nothing to select, and the selection {2} from the case before
  // stays.
  const std::vector<Case> cases{
      {{Value(1), Value(4)}, {1, 4}}, {{Value(2), Value(6), Value(40)}, {2}}, {{Value(9)}, {2}}};
  for (const Case& test : cases) {
    // The selection is read right after this call, so it has to be restored within it and not on a
    // later turn of the main queue.
    pane->restoreState(Value::Dictionary{{std::string(Precursor_Display::rowSelectionKey), Value(test.stored)}});
    EXPECT_EQ(manager->precursorTableController().selectionIndexes(), test.selected);
  }
  EXPECT_EQ(pane->encodeRestorableState().at(std::string(Precursor_Display::rowSelectionKey)),
            Value(Value::Array{Value(2)}));
}

TEST_F(PrecursorTablePane, ExportsTheListedIonsAndIsDisabledWithoutFragmentSpectra) {
  openPane();
  // Leaves rows 1 and 3, so the export can be checked for containing the listed precursors and for
  // leaving out the others.
  manager->toggleIdentifiedFilter();
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "precursors.txt";
  ASSERT_TRUE(pane->exportDisplayedPrecursorsTo(file));
  std::ifstream written(file);
  std::stringstream text;
  text << written.rdbuf();
  const std::string lines = text.str();
  EXPECT_NE(lines.find("91"), std::string::npos);
  EXPECT_NE(lines.find("93"), std::string::npos);
  // The return character ties the search to the start of a line, since the digits 90 could also
  // occur inside another number of a listed row.
  EXPECT_EQ(lines.find("\r90"), std::string::npos);
  EXPECT_TRUE(pane->validateAction(Precursor_Display::exportDisplayedPrecursorsSelector));

  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(3, 0.0, 0.1);
  spec.grid = {400.0, 0.01, 50};
  Expected<SyntheticRun> bare = buildSyntheticRun(context(), library(), spec);
  ASSERT_TRUE(bare.has_value());
  // Changing to a run without fragment spectra empties the table, and the export action has to be
  // disabled in the same step.
  manager->setChromatogram(bare->run);
  EXPECT_FALSE(pane->validateAction(Precursor_Display::exportDisplayedPrecursorsSelector));
  EXPECT_EQ(manager->precursorTableController().count(), 0u);
}

TEST_F(PrecursorTablePane, TheStripIsTwentyTwoPointsAboveTheTableAndTheContextMenuOpensItAndThePrecursorChromatogram) {
  openPane();
  pane->generateContextMenu();
  QMenu* menu = pane->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Precursor Chromatogram"));
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Filter"));
  menu->actions()[1]->trigger();
  ASSERT_NE(pane->filterView(), nullptr);
  EXPECT_EQ(pane->filterView()->height(), Precursor_DisplayFilter::stripHeight);
  EXPECT_EQ(pane->filterView()->y(), 0);
  // The table moves down by exactly the strip's height, so the two neither overlap nor leave a
  // gap. Closing the strip takes the table back to 0.
  EXPECT_EQ(pane->precursorTable()->y(), Precursor_DisplayFilter::stripHeight);
  // Reopening reuses the strip; Done closes it and lists every spectrum again.
  Precursor_DisplayFilter* strip = pane->filterView();
  // A filter is set so that Done has something to undo: the list has to grow from two rows back to
  // six.
  manager->filterViewController()->filterForIdentifiedPrecursors();
  pane->createFilterView();
  EXPECT_EQ(pane->filterView(), strip);
  strip->doneButton()->click();
  EXPECT_TRUE(strip->isHidden());
  EXPECT_EQ(pane->precursorTable()->y(), 0);
  EXPECT_EQ(listed().size(), 6u);

  // The chromatogram action works on the selected row. Selecting through the controller, without
  // the focus, keeps a spectrum pane from opening and changing the grid.
  manager->precursorTableController().setSelectionIndexes({2});
  menu->actions()[0]->trigger();
  QApplication::processEvents();
  DisplayPane* chromatogram = linkedPane(LinkKind::PrecursorChrom);
  ASSERT_NE(chromatogram, nullptr);
  // Beside the table in its row of fewer than three panes.
  EXPECT_EQ(window->grid()->viewLocation(*chromatogram).y, window->grid()->viewLocation(*pane).y);
}

}  // namespace
}  // namespace tessivane::testing
