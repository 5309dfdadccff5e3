// The precursor list group pane: its tables after the lists' maxima, the detection discs, the
// window state's selections, its archive, its exports and the chromatograms behind its m/z links.
#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtWidgets/QFileDialog>

#include <filesystem>
#include <fstream>

#include "platform/archive/KeyedArchiver.h"
#include "stored/ChromatogramSpectrum.h"
#include "support/TemporaryFolder.h"
#include "tessivane/displays/markers/DetectionDisc.h"
#include "tessivane/displays/markers/PrecursorListGroupWorld.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

using Detection = FragmentOverlayRules::Detection;
using Manager = PrecursorListGroup_DisplayManager;

// Drives a precursor list group pane through its manager, controllers, models and actions, and
// compares what they report with the known fragments and candidates of the base world. Each test
// opens its pane with openPane, which returns once no maxima are pending, so counts and row orders
// are settled when they are read. Candidates belong to the selected list, so a list has to be
// selected before candidate rows can be looked up. The helpers read the controllers in arranged
// order, which makes each expected vector a check of the sorting as well as of the contents.
class PrecursorListGroupPane : public PrecursorListGroupWorld {
protected:
  // A list without a retention time is reported as -1.0, which matches none of the times used
  // here, so it shows up as a mismatch instead of being dropped.
  std::vector<double> listTimes() const {
    std::vector<double> times;
    for (std::size_t row = 0; row < manager->precursorListsController().count(); ++row)
      times.push_back(manager->listAtRow(row)->retentionTime().value_or(-1.0));
    return times;
  }
  std::vector<double> candidateMzs() const {
    std::vector<double> mzs;
    for (const auto& shown : manager->precusorIonsController().arrangedObjects()) mzs.push_back(shown->precursorMZ());
    return mzs;
  }
  // Position i belongs to the i-th fragment by m/z, so the expected vectors below read as 100.5,
  // 101.0, 101.5, 102.0.
  std::vector<Detection> detections() const {
    std::vector<Detection> found;
    for (const auto& fragment : manager->markerFragmentController().arrangedObjects()) found.push_back(manager->detectionOf(*fragment));
    return found;
  }
  // Whether the detection cell of the fragment row shows a disc.
  bool showsDisc(std::size_t row) const {
    // The model is asked for the decoration instead of the painted cell. An empty variant does not
    // convert to QIcon, so a cell without a disc gives false.
    ArrayControllerModel& model = *pane->fragmentsModel();
    const int column = model.columnIndex(Manager::detectionColumn);
    return model.data(model.index(static_cast<int>(row), column), Qt::DecorationRole).canConvert<QIcon>();
  }
  // Null both when the window has no sheet and when the current sheet is of another kind, such as
  // the file panel.
  Alert* shownAlert() const { return dynamic_cast<Alert*>(SheetQueue::forWindow(pane->window()).currentSheet()); }

  TemporaryFolder folder_;
};

TEST_F(PrecursorListGroupPane, ShowsTheListsByTimeAndReloadsOnceAfterTheLastListsMaxima) {
  openPane(group);
  // The group was built with its lists at 1.2, 0.5 and 0.8, so this order comes from sorting and
  // not from insertion.
  EXPECT_EQ(listTimes(), (std::vector<double>{apexTime, 0.8, 1.2}));
  // Three lists are measured but the tables reload a single time. The count is final here because
  // openPane has waited for the pending maxima to reach zero.
  EXPECT_EQ(manager->maximaReloadCount(), 1U);
  // The candidates' intensities were measured, and the lists' score factor set from them.
  selectList(apexTime);
  // Highest intensity first: the world measures 10 × m/z, so the rows hold 4040, 4030, 4020 and
  // 4010.
  EXPECT_EQ(candidateMzs(), (std::vector<double>{lonelyMz, 403.0, 402.0, 401.0}));
  EXPECT_DOUBLE_EQ(manager->selectedPrecursorList()->scoreNormFactor(), 100.0 * 0.01);
  EXPECT_DOUBLE_EQ(manager->precusorIonsController().objectAtArrangedIndex(1)->precursorIntensity(), 4030.0);
  // Fragments stand by m/z whichever candidate is selected.
  std::vector<double> mzs;
  for (const auto& fragment : manager->markerFragmentController().arrangedObjects()) mzs.push_back(fragment->mzValue());
  EXPECT_EQ(mzs, (std::vector<double>{100.5, 101.0, 101.5, 102.0}));
  // A list without candidates shows none.
  selectList(1.2);
  // makeGroup gives candidates to the list at the apex time alone, so the one at 1.2 has nothing
  // to show.
  EXPECT_TRUE(manager->precusorIonsController().isEmpty());
}

TEST_F(PrecursorListGroupPane, AGroupWithoutListsShowsEmptyTablesAndStartsNoMaxima) {
  PrecursorListGroup* empty = makeGroup(std::nullopt, {});
  openPane(empty);
  EXPECT_TRUE(manager->precursorListsController().isEmpty());
  // With no list there is nothing to measure, so the wait in openPane ends without a reload.
  EXPECT_EQ(manager->maximaReloadCount(), 0U);
  EXPECT_EQ(pane->creationInfo().dataObject.storedObject.get(), empty);
}

TEST_F(PrecursorListGroupPane, DiscsTellWhichFragmentsTheSelectedCandidateCorrelatesWith) {
  openPane(group);
  selectList(apexTime);
  // Without a selected candidate the answer is none, which differs from notCorrelated: the cell
  // stays empty instead of showing a red disc.
  EXPECT_EQ(detections(), std::vector<Detection>(4, Detection::none));
  EXPECT_FALSE(showsDisc(0));

  struct Case {
    double candidate;
    std::vector<Detection> expected;
  };
  const Detection yes = Detection::correlated;
  const Detection no = Detection::notCorrelated;
  // Candidate 401 correlates with 100.5 and 101.5, hence yes at positions 0 and 2. Candidate 402
  // correlates with nothing and still gets four red discs, so showsDisc holds for it too.
  for (const Case& test : {Case{401.0, {yes, no, yes, no}}, Case{402.0, {no, no, no, no}},
                           Case{403.0, {yes, yes, yes, yes}}}) {
    // The row is looked up by m/z because the table is ordered by intensity: 401.0 stands in row
    // 3, not row 0.
    manager->precusorIonsController().setSelectionIndexes({candidateRow(test.candidate)});
    EXPECT_EQ(detections(), test.expected) << test.candidate;
    EXPECT_TRUE(showsDisc(0));
  }
  // The disc: 50 points square, green or red at its centre, clear in its corners.
  const QImage green = DetectionDisc::image(Detection::correlated);
  const QImage red = DetectionDisc::image(Detection::notCorrelated);
  ASSERT_EQ(green.size(), QSize(50, 50));
  EXPECT_GT(green.pixelColor(25, 25).green(), 150);
  EXPECT_LT(green.pixelColor(25, 25).red(), 120);
  EXPECT_EQ(red.pixelColor(25, 25).rgb(), QColor::fromRgbF(0.8F, 0.08F, 0.0F).rgb());
  // The point (2, 2) lies about 32.5 from the centre (23 × √2), beyond the 25 that a circle
  // fitting in the square can reach.
  EXPECT_EQ(red.pixelColor(2, 2).alpha(), 0);
  EXPECT_TRUE(DetectionDisc::image(Detection::none).isNull());
}

TEST_F(PrecursorListGroupPane, RestoresItsSelectionsOnALaterTurnAndIgnoresOnesPastTheRows) {
  openPane(group);
  // Builds a selection the way the window state stores it, as an array of integer row indexes.
  const auto rows = [](std::initializer_list<std::int64_t> indexes) {
    Value::Array array;
    for (std::int64_t index : indexes) array.emplace_back(index);
    return Value(std::move(array));
  };
  pane->restoreState(Value::Dictionary{{std::string(PrecursorListGroup_Display::listsSelectionKey), rows({0})},
                                       {std::string(PrecursorListGroup_Display::candidatesSelectionKey), rows({2})},
                                       {std::string(PrecursorListGroup_Display::fragmentsSelectionKey), rows({1, 9})}});
  EXPECT_TRUE(manager->precursorListsController().selectionIndexes().empty()) << "nothing before the main queue's turn";
  runMainQueue();
  // List row 0 is the one at 0.5, and candidate row 2 is 402.0 in the order 404, 403, 402, 401.
  // The candidate can be found only if the list's selection is applied first.
  EXPECT_EQ(manager->selectedPrecursorList()->retentionTime(), apexTime);
  EXPECT_EQ(manager->selectedCandidate()->precursorMZ(), 402.0);
  // There are four fragment rows, 0 to 3. Index 9 is past them, and the whole stored selection is
  // dropped, row 1 included.
  EXPECT_TRUE(manager->markerFragmentController().selectionIndexes().empty());
  const Value::Dictionary state = pane->encodeRestorableState();
  EXPECT_EQ(state.at(std::string(PrecursorListGroup_Display::candidatesSelectionKey)), rows({2}));

  // The keys for lists and fragments are left out, so whatever happens to the candidate's
  // selection comes from the empty array.
  pane->restoreState(Value::Dictionary{{std::string(PrecursorListGroup_Display::candidatesSelectionKey), rows({})}});
  runMainQueue();
  EXPECT_EQ(manager->selectedCandidate()->precursorMZ(), 402.0) << "an empty selection selects nothing";
}

TEST_F(PrecursorListGroupPane, IsArchivedByItsGroupAndNotRestoredOnceTheGroupIsDeleted) {
  openPane(group);
  EXPECT_EQ(manager->linkageType(), "PrecursorListGroup");
  const Data archive = PaneKindRegistry::shared().encode(*manager);
  const auto restored = std::dynamic_pointer_cast<Manager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->couldNotBeRestored());
  // The same object is expected and not a copy: the archive refers to the group, which is found
  // again in the context.
  EXPECT_EQ(restored->precursorListGroup(), group);

  // The archive made above is decoded again unchanged, so the deleted group is the one difference
  // between the two outcomes.
  ASSERT_TRUE(context().deleteObject(group).has_value());
  ASSERT_TRUE(context().save().has_value());
  const auto lost = paneEnvironment.decodePane(archive);
  // Decoding still returns a pane for the lost group. The pane carries a mark instead of being
  // null, so callers have to ask couldNotBeRestored.
  EXPECT_TRUE(lost->couldNotBeRestored());
  EXPECT_EQ(lost->representedObject().storedObject.get(), nullptr);
}

TEST_F(PrecursorListGroupPane, ExportsInBothFormatsAndTellsTheOutcome) {
  openPane(group);
  EXPECT_EQ(pane->proposedExportName(), QStringLiteral("Precursor List Group-Correlation 1"));
  SheetQueue& sheets = SheetQueue::forWindow(pane->window());

  pane->performAction(PrecursorListGroup_Display::exportAsXMLSelector, nullptr);
  auto* panel = qobject_cast<QFileDialog*>(sheets.currentSheet());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("ruvXML"));
  // Rejecting stands for the user's Cancel. The sheet has to leave the queue within this call,
  // since no events are processed before the next check.
  panel->reject();
  EXPECT_TRUE(sheets.isEmpty()) << "a cancelled panel shows no alert";
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));

  struct Case {
    PrecursorListGroup_Display::ExportFormat format;
    const char* file;
    const char* success;
    const char* failure;
  };
  for (const Case& test : {Case{PrecursorListGroup_Display::ExportFormat::ruvXML, "group.ruvXML",
                                "Precursor List Group successfully exported as ruvXML-file.",
                                "An error occurred when trying to save a Precursor List Group as xml."},
                           Case{PrecursorListGroup_Display::ExportFormat::ruvTxt, "group.ruvTxt",
                                "Precursor List Group successfully exported as ruvTxt-file.",
                                "An error occurred when trying to save a Precursor List Group as ruvTxt."}}) {
    const std::filesystem::path file = folder_.path() / test.file;
    EXPECT_TRUE(pane->exportGroupTo(test.format, file));
    // Guards against an empty or nearly empty file; the exported contents are not compared.
    EXPECT_GT(std::filesystem::file_size(file), 100U);
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->alertStyle(), Alert::Style::informational);
    EXPECT_EQ(shownAlert()->messageText(), QString::fromUtf8(test.success));
    // The alert has to be closed before the next export, because shownAlert reads the window's
    // current sheet and would otherwise find this one again.
    shownAlert()->done(0);

    // The folder "missing" is never created, so the file cannot be opened for writing and the
    // export has to report failure.
    EXPECT_FALSE(pane->exportGroupTo(test.format, folder_.path() / "missing" / test.file));
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->alertStyle(), Alert::Style::warning);
    EXPECT_EQ(shownAlert()->messageText(), QString::fromUtf8(test.failure));
    EXPECT_TRUE(shownAlert()->informativeText().startsWith(QStringLiteral("Reason: ")));
    shownAlert()->done(0);
  }
}

TEST_F(PrecursorListGroupPane, AnUnnamedGroupIsProposedUnderItsKind) {
  openPane(makeGroup(std::nullopt, {1.0}));
  // The proposal is the kind, a hyphen and the group's name. Without a name the kind stands in for
  // it and so appears twice.
  EXPECT_EQ(pane->proposedExportName(), QStringLiteral("Precursor List Group-Precursor List Group"));
}

}  // namespace
}  // namespace tessivane::testing
