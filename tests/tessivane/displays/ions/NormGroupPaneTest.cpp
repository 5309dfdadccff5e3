// The normalisation pane's manager over a normalised ion group of three reference ions quantified
// in the two runs of IonGroupWorld: norm values, their archive, hand edits, the reference quantity
// taken from a run, application and reset of a run's normalisation, and the text export.
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtCore/QMimeData>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTableView>

#include <fstream>
#include <map>
#include <sstream>

#include "IonGroupWorld.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ProteinID.h"
#include "stored/NormIonGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/ions/IonQuantification.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/ions/NormGroup_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/displays/graph/DataGraphLinkWiring.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// A quantification that leaves the stored quantities as they are.
class KeptQuantification final : public IonQuantification {
public:
  // Hands the request on unchanged; the base class keeps what it needs of it.
  explicit KeptQuantification(IonQuantificationRequest request) : IonQuantification(std::move(request)) {}
  // A fixed number that matches the three reference ions of the fixture.
  std::int64_t numberOfQuantifiedIons() const override { return 3; }

protected:
  // Does no work, so the quantities stored by the fixture are still there when the operation
  // finishes and the norm values can be predicted from them.
  void main() override {}
};

// Adds a group of reference ions to the runs of IonGroupWorld and opens the normalisation pane on
// it. A norm value comes from reference quantity over measured quantity, and the stored numbers
// are picked to give short ratios: 2, 3 and 2 in the first run, 4 in the second. The plain ion
// group pane is not opened here, so display() works only after a test calls showGroup().
class NormGroupPaneTest : public IonGroupWorld {
protected:
  void SetUp() override {
    IonGroupWorld::SetUp();
    // An assertion that fails in the base set-up returns only from that function. Without this
    // check the lines below would go on with null runs.
    if (HasFatalFailure()) return;
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // The built-in folder is only a default; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    // With a resolution of 0.5, the ions at 0.5 and 0.6 minutes share one time point, while the
    // one at 1.2 gets its own. Most expected values below rest on this, and TearDown() removes the
    // setting again.
    ASSERT_TRUE(UserDefaults::standard().setObject(normCurveTimeResolutionKey, Value(0.5)).has_value());
    norms = context().insertNewObject<NormIonGroup>("NormIonGroup").value_or(nullptr);
    ASSERT_NE(norms, nullptr);
    norms->setIonGroupName("Norms");
    early = normIon(401.0, 0.5, 2000.0);
    middle = normIon(450.5, 0.6, 300.0);
    late = normIon(520.0, 1.2, 500.0);
    norms->addIons({early, middle, late});
    norms->refreshMembersCount();
    norms->setChromatogram(run);
    norms->setChromatogramGroup(runs);
    storeQuantity(*early, *run, 1000.0);   // 2
    storeQuantity(*middle, *run, 100.0);   // 3
    storeQuantity(*late, *run, 250.0);     // 2
    storeQuantity(*early, *run2, 500.0);   // 4
    // A quantity of zero gives no usable ratio, so at 0.5 minutes the second run has only the
    // early ion, 2000 / 500 = 4. The late ion gets no quantity in this run at all, which leaves
    // its second time point without a value.
    storeQuantity(*middle, *run2, 0.0);    // left out
    // The length matters for late time points: 0.8 of 2.0 is 1.6 minutes, the limit that the test
    // with a point at 1.9 relies on.
    run->setDuration(2.0);
    run2->setDuration(2.0);
    ASSERT_TRUE(context().save().has_value());

    manager = std::dynamic_pointer_cast<NormGroup_DisplayManager>(
        arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = norms}, {}));
    ASSERT_NE(manager, nullptr);
    QApplication::processEvents();
  }
  // Sheets are closed while the window still exists, and the manager is let go before the base
  // takes its world down. The resolution is removed from the shared defaults so that it does not
  // reach other tests.
  void TearDown() override {
    closeSheets();
    manager.reset();
    (void)UserDefaults::standard().removeObjectForKey(normCurveTimeResolutionKey);
    IonGroupWorld::TearDown();
  }

  // The charge is always 2. The ion belongs to no group until the caller adds it, and quantities
  // are stored separately.
  std::shared_ptr<ChromatographicNormIon> normIon(double mz, double time, double normQuantity) {
    auto ion = std::make_shared<ChromatographicNormIon>(mz, 2, time);
    ion->setNormQuantity(normQuantity);
    return ion;
  }
  QDialog* paneSheet() const { return window != nullptr ? SheetQueue::forWindow(window.get()).currentSheet() : nullptr; }
  // Sheets without a window have a queue of their own, reached with a null window.
  static QDialog* appModalSheet() { return SheetQueue::forWindow(nullptr).currentSheet(); }
  // Gives an empty string for null as well as for a sheet that is not an alert, since the cast
  // yields null in both cases.
  static QString messageOf(QDialog* sheet) {
    auto* alert = dynamic_cast<Alert*>(sheet);
    return alert != nullptr ? alert->messageText() : QString();
  }
  // The window's own sheet takes precedence; the queue without a window is asked only when the
  // window shows none.
  QString sheetMessage() const { return messageOf(paneSheet() != nullptr ? paneSheet() : appModalSheet()); }
  // Answers every sheet with its first button, first those without a window and then the window's,
  // with at most 10 in each queue so that the loops end.
  void closeSheets() {
    for (int guard = 0; guard < 10 && appModalSheet() != nullptr; ++guard) appModalSheet()->done(Alert::firstButtonReturn);
    for (int guard = 0; guard < 10 && paneSheet() != nullptr; ++guard) paneSheet()->done(Alert::firstButtonReturn);
    QApplication::processEvents();
  }
  NormGroup_Display& normDisplay() { return *manager->normGroupDisplay(); }
  QString normCell(int row, int column) {
    ArrayControllerModel* model = normDisplay().normValuesModel();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
  }
  // Works like rowOf() but on this pane's manager; it matches by address and falls back to row 0
  // after recording a failure.
  std::size_t normRowOf(const ChromatographicIon& ion) const {
    const auto& rows = manager->ionTableController();
    for (std::size_t row = 0; row < rows.count(); ++row)
      if (rows.objectAtArrangedIndex(row).get() == &ion) return row;
    ADD_FAILURE() << "no row for the ion";
    return 0;
  }
  // Finds the column by identifier, so checks hold for any of the norm tables whatever the
  // column's position.
  static QString cellOf(ArrayControllerModel& model, int row, std::string_view column) {
    return model.data(model.index(row, model.columnIndex(column)), Qt::DisplayRole).toString();
  }
  static std::vector<std::string> identifiersOf(const ArrayControllerModel& model) {
    std::vector<std::string> identifiers;
    for (const ColumnDescriptor& column : model.columns()) identifiers.push_back(column.identifier);
    return identifiers;
  }
  // Gives no value both for a row past the end and for a run without an entry in that row, so a
  // test can compare either case with nullopt.
  std::optional<double> valueAt(std::size_t row, const Chromatogram& in) const {
    const NormValueRows& rows = manager->normValues();
    if (row >= rows.size()) return std::nullopt;
    const auto found = rows[row].values.find(NormGroup_DisplayManager::runKeyOf(in));
    return found != rows[row].values.end() ? std::optional<double>(found->second) : std::nullopt;
  }

  NormIonGroup* norms = nullptr;
  std::shared_ptr<ChromatographicNormIon> early;
  std::shared_ptr<ChromatographicNormIon> middle;
  std::shared_ptr<ChromatographicNormIon> late;
  std::shared_ptr<NormGroup_DisplayManager> manager;
};

TEST_F(NormGroupPaneTest, NormValuesAreComputedPerRunAndTravelWithThePaneArchive) {
  EXPECT_TRUE(manager->normValues().empty());  // nothing is computed on opening
  manager->updateNormValuesForChromatogram(run);
  manager->updateNormValuesForChromatogram(run2);
  // Three ions give two rows: 0.5 and 0.6 fall together under the earlier time, 1.2 stands alone.
  ASSERT_EQ(manager->normValues().size(), 2u);
  EXPECT_EQ(manager->normValues()[0].retentionTime, 0.5);
  EXPECT_EQ(manager->normValues()[1].retentionTime, 1.2);
  // The two ratios at this point are 2000 / 1000 = 2 and 300 / 100 = 3, and the value lies midway
  // between them.
  EXPECT_EQ(valueAt(0, *run), 2.5);
  EXPECT_EQ(valueAt(1, *run), 2.0);
  EXPECT_EQ(valueAt(0, *run2), 4.0);
  EXPECT_EQ(valueAt(1, *run2), std::nullopt);  // no quantity of the late ion there
  EXPECT_TRUE(manager->hasChanges());

  KeyedArchiver archiver;
  manager->encodeState(archiver);
  // A fresh manager in the same environment, so anything it holds after decoding must have come
  // from the archive.
  auto copy = makeManager<NormGroup_DisplayManager>(paneEnvironment);
  const Data bytes = archiver.encodedData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(unarchiver.has_value());
  ASSERT_TRUE(copy->decodeState(*unarchiver).has_value());
  // The archive leads back to the same stored group, not to a second copy of it.
  EXPECT_EQ(copy->normIonGroup(), norms);
  EXPECT_EQ(copy->normValues(), manager->normValues());
  // Restoring a pane does not count as a change, although the original it was encoded from has
  // changes.
  EXPECT_FALSE(copy->hasChanges());
}

TEST_F(NormGroupPaneTest, AFinishedQuantificationComputesTheRunsNormValues) {
  services().registry<RunOperationRegistry>().registerIonQuantifier(
      [](IonQuantificationRequest request) { return std::make_shared<KeptQuantification>(std::move(request)); });
  ASSERT_TRUE(manager->linkToChromatogram(run, false));
  // The outcome arrives through the main queue, so the test has to run that queue itself. It stops
  // as soon as values appear and gives up after 20 seconds.
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return !manager->normValues().empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(valueAt(0, *run), 2.5);
  // Only the linked run is computed; the other run of the group stays without values.
  EXPECT_EQ(valueAt(0, *run2), std::nullopt);
  // Takes the quantifier out again so that later work does not pick up the one that does nothing.
  services().registry<RunOperationRegistry>().registerIonQuantifier(nullptr);
}

TEST_F(NormGroupPaneTest, NewTimePointsRecomputeEveryRunThatHadValuesAndEditsStayOtherwise) {
  manager->updateNormValuesForChromatogram(run);
  manager->calculateNormValuesForChromatograms({run2});
  // The computed value at 1.2 is 2.0. An edit to 7.0 cannot come out of the calculation, so it
  // shows whether a recalculation took place.
  ASSERT_TRUE(manager->writeBackCurvePoint(NormGroup_DisplayManager::runKeyOf(*run), 1.2, 7.0));
  EXPECT_EQ(valueAt(1, *run), 7.0);
  manager->updateNormValuesTimePoints();  // the same time points: the edit stays
  EXPECT_EQ(valueAt(1, *run), 7.0);

  // At 1.9 minutes the ion lies 0.7 after the last time point, more than the resolution, so it
  // opens a third row.
  auto later = normIon(600.0, 1.9, 900.0);
  norms->addIon(later);
  // Its own ratio would be 900 / 300 = 3. That differs from the 2.0 of the row before, so the last
  // check on this run can tell a value carried over from one computed.
  storeQuantity(*later, *run, 300.0);
  manager->updateNormValuesTimePoints();  // points 0.5, 1.2, 1.9: both runs computed anew
  ASSERT_EQ(manager->normValues().size(), 3u);
  // The edited 7.0 has given way to the computed 500 / 250 = 2.
  EXPECT_EQ(valueAt(1, *run), 2.0);
  EXPECT_EQ(valueAt(0, *run2), 4.0);
  // The last row lies past 0.8 of the run's length with one ion: it takes the value before.
  EXPECT_EQ(valueAt(2, *run), 2.0);

  const auto curves = manager->normalizationCurves();
  ASSERT_EQ(curves.size(), 2u);
  for (const auto& curve : curves) {
    // There is one entry for each of the four ions, even in the second run, where only the early
    // ion has a quantity above zero. The curve has one point for each time point.
    EXPECT_EQ(curve.series.ionRatios.size(), 4u);
    ASSERT_EQ(curve.series.normCurve.size(), 3u);
    EXPECT_LT(curve.series.normCurve[0].x, curve.series.normCurve[2].x);
  }
}

TEST_F(NormGroupPaneTest, TheSelectedIonsTakeTheirQuantityInARunAsReference) {
  manager->ionTableController().setSelectionIndexes({normRowOf(*early), normRowOf(*late)});
  // Both selected ions are overwritten. The late ion loses its 500 and gets 0, because it has no
  // quantity in this run, while the unselected middle ion keeps its value.
  manager->takeQuantityValueAsNorm(run2);
  EXPECT_EQ(early->normQuantity(), 500.0);
  EXPECT_EQ(late->normQuantity(), 0.0);  // no quantity there
  EXPECT_EQ(middle->normQuantity(), 300.0);
  manager->ionTableController().setSelectionIndexes({normRowOf(*middle)});
  // With no run given, the group's linked run is used, where the middle ion was stored with 100.
  manager->takeQuantityValueAsNorm(nullptr);  // the group's own run
  EXPECT_EQ(middle->normQuantity(), 100.0);
}

TEST_F(NormGroupPaneTest, ApplyStoresTheRunsNormalisationWithItsIonCountFactorAndResetDeletesIt) {
  // One setting of the switch and the two ion counts, with the factor expected from them. The
  // factor is group count over run count, 2.0e6 / 1.0e6 = 2, only when the switch is on, both
  // counts are there and the run's count is not zero; otherwise it is 1.
  struct Case {
    std::optional<bool> switchOn;
    std::optional<double> groupCount;
    std::optional<double> runCount;
    double factor;
  };
  const Case cases[] = {
      {true, 2.0e6, 1.0e6, 2.0},
      {false, 2.0e6, 1.0e6, 1.0},
      {true, std::nullopt, 1.0e6, 1.0},
      {true, 2.0e6, 0.0, 1.0},
  };
  // Values have to exist before the loop, because applying a run without any stores nothing.
  manager->updateNormValuesForChromatogram(run);
  for (const Case& c : cases) {
    norms->setTotalIonCountNormalization(c.switchOn);
    norms->setNormTotalIonCount(c.groupCount);
    run->setIntegratedIonCount(c.runCount);
    // Each case applies to the same run again, so the loop also exercises the update of a
    // normalisation that is already stored.
    ASSERT_TRUE(manager->applyNormValuesForChromatogram(run, runs).has_value());
    ChromatogramNormalization* normalization = norms->chromatogramNormalizationForChromatogram(run, runs);
    ASSERT_NE(normalization, nullptr);
    EXPECT_EQ(normalization->chromatogramIonCountNormalization(), c.factor);
    EXPECT_EQ(normalization->chromatogram(), run);
    EXPECT_EQ(normalization->normIonGroup(), norms);
  }
  EXPECT_EQ(norms->chromatogramNormalizations().size(), 1u);  // updated, not made anew

  // A run without values has nothing applied; reset deletes the stored one.
  ASSERT_TRUE(manager->applyNormValuesForChromatogram(run2, runs).has_value());
  // Applying succeeded two lines up, so having nothing to apply is not reported as an error.
  EXPECT_EQ(norms->chromatogramNormalizationForChromatogram(run2, runs), nullptr);
  ASSERT_TRUE(manager->resetNormValuesForChromatogram(run, runs).has_value());
  EXPECT_EQ(norms->chromatogramNormalizationForChromatogram(run, runs), nullptr);
}

TEST_F(NormGroupPaneTest, ApplyAndResetQuantifyTheProteinsOfResultsAndProteinGroupsOverTheRunAnew) {
  auto* proteins = context().insertNewObject<ProteinGroup>("ProteinGroup").value_or(nullptr);
  ASSERT_NE(proteins, nullptr);
  proteins->setChromatogramGroup(runs);
  auto* protein = context().insertNewObject<Protein>("Protein").value_or(nullptr);
  ASSERT_NE(protein, nullptr);
  protein->setProteinGroup(proteins);
  // Nothing is there beforehand, so a volume found later must come from applying the
  // normalisation.
  ASSERT_EQ(protein->ionVolumeInChromatogram(run2, nullptr), std::nullopt);
  // A result over the runs' group and one over the first run alone.
  auto* overGroup = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
  auto* overRun = context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult").value_or(nullptr);
  auto* grouped = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  auto* single = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
  ASSERT_TRUE(overGroup != nullptr && overRun != nullptr && grouped != nullptr && single != nullptr);
  overGroup->setChromatogramGroup(runs);
  overRun->setChromatogram(run);
  grouped->setDatabaseSearchResult(overGroup);
  single->setDatabaseSearchResult(overRun);
  // This run yields a single value, 4.0 at 0.5 minutes, because the late ion was not quantified in
  // it.
  manager->updateNormValuesForChromatogram(run2);
  // One value is too few for a curve: the error, and no normalisation is left behind.
  EXPECT_FALSE(manager->applyNormValuesForChromatogram(run2, runs).has_value());
  // Pending changes are processed first so that the lookup below sees the state after the failed
  // attempt has been cleared away.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_EQ(norms->chromatogramNormalizationForChromatogram(run2, runs), nullptr);
  // A hand-set value at 1.2 gives the second point that a curve needs, and the same call now
  // succeeds.
  ASSERT_TRUE(manager->writeBackCurvePoint(NormGroup_DisplayManager::runKeyOf(*run2), 1.2, 3.0));
  ASSERT_TRUE(manager->applyNormValuesForChromatogram(run2, runs).has_value());
  EXPECT_NE(protein->ionVolumeInChromatogram(run2, nullptr), std::nullopt);
  EXPECT_NE(grouped->ionVolumeInChromatogram(run2, nullptr), std::nullopt);
  EXPECT_EQ(single->ionVolumeInChromatogram(run2, nullptr), std::nullopt) << "a result over another run";
  // Clears what applying had stored. A volume found after the reset then shows that the reset
  // quantified the protein again.
  protein->setQuantity(std::nullopt);
  ASSERT_TRUE(manager->resetNormValuesForChromatogram(run2, runs).has_value());
  EXPECT_NE(protein->ionVolumeInChromatogram(run2, nullptr), std::nullopt);
  EXPECT_EQ(protein->ionVolumeInChromatogram(run, nullptr), std::nullopt);  // only the run acted on
}

TEST_F(NormGroupPaneTest, DroppedPastedAndAddedIonsAreReferenceIons) {
  // The third number of the drop point ends up as the reference quantity of the new ion.
  manager->addIonFromDataPoint(LabelDropPoint{500.25, 12.5, 1000.0});
  // An ion with zero m/z and time is added as well; it counts towards the total of eight below.
  manager->addIonWithMzAndTime(0.0, 0.0);
  // One text item of three lines: the clipboard keeps a line an item, the fourth field is the
  // reference quantity.
  auto text = std::make_unique<QMimeData>();
  // Fields are separated by tabs and lines by carriage returns. The second line has no fourth
  // field and the third has a dash there, and both give a reference quantity of 0.
  text->setData(pasteboardType("public.utf8-plain-text"), QByteArray("610.5\t20\t2\t750\r620.5\t21\t2\r630.5\t22\t3\t-"));
  ASSERT_NE(manager->normGroupDisplay(), nullptr);
  // The paste goes to the table that has the focus, so the ion table must have it first.
  normDisplay().ionTable()->setFocus();
  normDisplay().paste(text.get());
  EXPECT_EQ(PasteboardItems(QGuiApplication::clipboard()->mimeData()).count(), 3u);
  // Three ions from the fixture, one dropped, one added by hand and three pasted make eight.
  ASSERT_EQ(norms->ionSet().size(), 8u);
  std::map<double, double> pastedQuantities;
  // The limit of 600 picks out the pasted ions, as every other ion of the group has a smaller m/z.
  for (const auto& ion : norms->ionSet())
    if (const auto normIon = std::dynamic_pointer_cast<ChromatographicNormIon>(ion); normIon != nullptr && normIon->mz() > 600.0)
      pastedQuantities[normIon->mz()] = normIon->normQuantity();
  EXPECT_EQ(pastedQuantities, (std::map<double, double>{{610.5, 750.0}, {620.5, 0.0}, {630.5, 0.0}}));
  std::shared_ptr<ChromatographicNormIon> dropped;
  for (const auto& ion : norms->ionSet()) {
    auto normIon = std::dynamic_pointer_cast<ChromatographicNormIon>(ion);
    EXPECT_NE(normIon, nullptr) << "every ion of the group is a reference ion";
    if (normIon != nullptr && normIon->mz() == 500.25) dropped = normIon;
  }
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->retentionTime(), 12.5);
  EXPECT_EQ(dropped->normQuantity(), 1000.0);
}

TEST_F(NormGroupPaneTest, ExportWritesTheIonsWithTheirQuantitiesPerRun) {
  TemporaryFolder folder{"norm-pane-export"};
  const std::filesystem::path file = folder.path() / "norms.txt";
  NumberFormatter plain;
  const Expected<bool> written = manager->saveIonQuantitations(file, normIonExportFormatters(plain, plain));
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_TRUE(*written);
  EXPECT_EQ(normDisplay().proposedExportName(), QStringLiteral("Norms"));
  // Read in binary mode so that line ends reach the count below unconverted.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  // One heading line and one line for each of the three ions.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 4);
  EXPECT_NE(content.find("Normalization Intensity\t"), std::string::npos);
  EXPECT_NE(content.find("Run 1\t"), std::string::npos);
  EXPECT_NE(content.find("Run 2\t"), std::string::npos);
}

TEST_F(NormGroupPaneTest, ThePaneShowsTheNormValuesAndAppliesOnlySelectedRunColumns) {
  norms->setTotalIonCountNormalization(true);
  manager->updateNormValuesForChromatogram(run);
  manager->updateNormValuesForChromatogram(run2);
  ASSERT_NE(manager->normGroupDisplay(), nullptr);
  NormGroup_Display& pane = normDisplay();
  QApplication::processEvents();
  ArrayControllerModel* model = pane.normValuesModel();
  ASSERT_EQ(model->columnCount(), 3);  // the time, then each run once
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Run 1"));
  EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Run 2"));
  // Times are shown with two decimals, while norm values drop trailing zeros: 2.5, but 2 and 4.
  EXPECT_EQ(normCell(0, 0), QStringLiteral("0.50"));
  EXPECT_EQ(normCell(0, 1), QStringLiteral("2.5"));
  EXPECT_EQ(normCell(1, 1), QStringLiteral("2"));
  EXPECT_EQ(normCell(0, 2), QStringLiteral("4"));
  // A missing value shows as empty text, not as 0, so it cannot be mistaken for a computed one.
  EXPECT_EQ(normCell(1, 2), QString());
  ArrayControllerModel* factors = pane.totalIonCountNormModel();
  EXPECT_EQ(factors->data(factors->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("on"));

  // An edited cell is the run's value at that time.
  ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral("1.5"), Qt::EditRole));
  // The cell was empty before, so an edit can create a value and not only change one. It also
  // gives this run the second point it needs for the apply further down.
  EXPECT_EQ(valueAt(1, *run2), 1.5);

  // A negative value is drawn in red.
  ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("-1"), Qt::EditRole));
  EXPECT_EQ(normCell(1, 1), QStringLiteral("-1"));
  QApplication::processEvents();
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(image, "norm-group-pane");
  // visualRect() answers in viewport coordinates, but the image shows the whole window, so the
  // rectangle is moved by the viewport's place in it.
  const QRect cell = pane.normValuesTable()->visualRect(model->index(1, 1))
                         .translated(pane.normValuesTable()->viewport()->mapTo(window.get(), QPoint(0, 0)));
  // A cell with a positive value in the same column serves as the control; red from a selection or
  // a frame would show up here too.
  const QRect plain = pane.normValuesTable()->visualRect(model->index(0, 1))
                          .translated(pane.normValuesTable()->viewport()->mapTo(window.get(), QPoint(0, 0)));
  const auto reddish = [&image](const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // The bounds are loose because smoothed glyph edges blend with the background and are not
        // pure red.
        if (pixel.red() > 150 && pixel.green() < 90 && pixel.blue() < 90) ++count;
      }
    return count;
  };
  EXPECT_GT(reddish(cell), 5) << "the negative value's glyphs";
  EXPECT_EQ(reddish(plain), 0);
  // Puts the computed value back, so the negative one plays no part in what is applied below.
  ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("2"), Qt::EditRole));

  // The time column alone: the warning, nothing applied.
  pane.normValuesTable()->selectColumn(0);
  // The selected columns decide which runs are applied, and the time column stands for no run.
  pane.applyNormValues();
  EXPECT_EQ(sheetMessage(), QString::fromUtf8(NormGroup_Display::noValuesAppliedMessage.data()));
  EXPECT_TRUE(norms->chromatogramNormalizations().empty());
  closeSheets();

  // A plain ion group pane beside it shows its quantities anew after an apply.
  showGroup();
  // The spy is attached after the pane has opened, so it counts only the reloads that follow.
  QSignalSpy reloaded(display().tableModel(), &QAbstractItemModel::dataChanged);
  // Column 2 is the second run, with values 4 and 1.5.
  pane.normValuesTable()->selectColumn(2);
  pane.applyNormValues();
  EXPECT_GT(reloaded.count(), 0);
  EXPECT_EQ(sheetMessage(), QString::fromUtf8(NormGroup_Display::appliedMessage.data()));
  EXPECT_NE(norms->chromatogramNormalizationForChromatogram(run2, norms->normalizedChromatogramGroup()), nullptr);
  // The first run has values too, but its column was not selected, so nothing is stored for it.
  EXPECT_EQ(norms->chromatogramNormalizationForChromatogram(run, norms->normalizedChromatogramGroup()), nullptr);
  closeSheets();

  // The switch: "off" turns it off, any other text on.
  ASSERT_TRUE(factors->setData(factors->index(0, 0), QStringLiteral("off"), Qt::EditRole));
  EXPECT_EQ(norms->totalIonCountNormalization(), false);
  ASSERT_TRUE(factors->setData(factors->index(0, 0), QStringLiteral("yes"), Qt::EditRole));
  EXPECT_EQ(norms->totalIonCountNormalization(), true);
}

TEST_F(NormGroupPaneTest, PaneActionsRecalculateAndExportWithAFailureAlert) {
  ASSERT_NE(manager->normGroupDisplay(), nullptr);
  NormGroup_Display& pane = normDisplay();
  // No values were computed before this, so both runs' values below come from the action alone.
  pane.performAction(NormGroup_Display::recalculateNormValuesSelector, nullptr);
  EXPECT_EQ(valueAt(0, *run), 2.5);  // every run of the group
  EXPECT_EQ(valueAt(0, *run2), 4.0);
  EXPECT_EQ(pane.normValuesModel()->rowCount(), 2);


  // The pane's help follows the linker's inherited entries and ends with the norm-values table's.
  const std::vector<AssistantEntry> help = pane.generateAssistantInfoText();
  const auto own = std::ranges::find_if(help, [](const AssistantEntry& entry) {
    return entry.infoText.starts_with("Determination of ion quantities");
  });
  // Both neighbours of the found entry are read below, so the test first makes sure that it is
  // neither missing nor the first one, and later that another follows it.
  ASSERT_NE(own, help.end());
  ASSERT_NE(own, help.begin());
  EXPECT_EQ((own - 1)->region, "View Linker");
  ASSERT_NE(own + 1, help.end());
  EXPECT_TRUE((own + 1)->infoText.starts_with("Dragging onto a data graph view"));
  EXPECT_EQ(std::count_if(own + 2, help.end(), [](const AssistantEntry& entry) { return entry.region == "View Linker"; }), 0);
  EXPECT_EQ(help.back().region, "Norm-values Table");

  TemporaryFolder folder{"norm-pane-export"};
  EXPECT_TRUE(pane.exportNormIonsTo(folder.path() / "norms.txt"));
  // The parent folder does not exist, so the write fails; the call returns false and leaves an
  // alert.
  EXPECT_FALSE(pane.exportNormIonsTo(folder.path() / "missing" / "norms.txt"));
  EXPECT_EQ(sheetMessage(), QString::fromUtf8(normIonsNotSavedMessage.data()));
}

TEST_F(NormGroupPaneTest, RunColumnsStayInStepAcrossTheNormTablesAndGoWithTheirRun) {
  ASSERT_NE(manager->normGroupDisplay(), nullptr);
  NormGroup_Display& pane = normDisplay();
  // The run's key is also the identifier of its column in all three norm tables, which is how they
  // are kept in step.
  const std::string key1 = NormGroup_DisplayManager::runKeyOf(*run);
  const std::string key2 = NormGroup_DisplayManager::runKeyOf(*run2);
  ArrayControllerModel& norm = *pane.normValuesModel();
  ArrayControllerModel& counts = *pane.totalIonCountModel();
  ArrayControllerModel& factors = *pane.totalIonCountNormModel();
  // Each table has its own first column, followed by the same runs in the same order.
  EXPECT_EQ(identifiersOf(norm), (std::vector<std::string>{"retentionTime", key1, key2}));
  EXPECT_EQ(identifiersOf(counts), (std::vector<std::string>{"normalizedTotalIonCount", key1, key2}));
  EXPECT_EQ(identifiersOf(factors), (std::vector<std::string>{"totalIonCountNormalization", key1, key2}));

  // A second add changes nothing; a run without a name is titled "Norm Values".
  manager->addIonTableColumnForChromatogram(run);
  EXPECT_EQ(norm.columnCount(), 3);
  auto* unnamed = context().insertNewObject<Chromatogram>("Chromatogram").value_or(nullptr);
  ASSERT_NE(unnamed, nullptr);
  // The run belongs to neither group of the pane at this point and still gets its column, since
  // adding one does not ask for membership.
  manager->addIonTableColumnForChromatogram(unnamed);
  ASSERT_EQ(norm.columnCount(), 4);
  EXPECT_EQ(norm.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Norm Values"));
  EXPECT_EQ(counts.columnCount(), 4);
  EXPECT_EQ(factors.columnCount(), 4);

  // Counts and factors in the "e" form; a run counted 0 has the factor 1.
  norms->setNormTotalIonCount(3.0e6);
  run->setIntegratedIonCount(1.5e6);
  // A count of 0 cannot be divided by, so the factor shown falls back to 1.
  run2->setIntegratedIonCount(0.0);
  // The counts were set on the stored objects, so the tables are asked to read them again before
  // the cells are compared.
  pane.reloadNormValues();
  EXPECT_EQ(cellOf(counts, 0, "normalizedTotalIonCount"), QStringLiteral("3.0e6"));
  EXPECT_EQ(cellOf(counts, 0, key1), QStringLiteral("1.5e6"));
  // 3.0e6 / 1.5e6 = 2. The table shows this ratio although the switch reads "off", whereas an
  // applied normalisation would take 1 in that case.
  EXPECT_EQ(cellOf(factors, 0, key1), QStringLiteral("2.0e0"));
  EXPECT_EQ(cellOf(factors, 0, key2), QStringLiteral("1.0e0"));
  EXPECT_EQ(cellOf(factors, 0, "totalIonCountNormalization"), QStringLiteral("off"));

  // A run of the normalised group about to be deleted loses its columns in every table.
  auto* normalized = context().insertNewObject<ChromatogramGroup>("ChromatogramGroup").value_or(nullptr);
  ASSERT_NE(normalized, nullptr);
  ASSERT_TRUE(normalized->mutableChromatograms().insert(unnamed).has_value());
  norms->setNormalizedChromatogramGroup(normalized);
  // Only the notice is sent and nothing is deleted, so the pointers used below stay valid.
  manager->dataLibraryObjectsWillBeDeleted({unnamed});
  EXPECT_EQ(identifiersOf(norm), (std::vector<std::string>{"retentionTime", key1, key2}));
  EXPECT_EQ(counts.columnCount(), 3);
  EXPECT_EQ(factors.columnCount(), 3);
  // This run is in the pane's own run group and not in the normalised one, and it loses its
  // columns just the same.
  manager->dataLibraryObjectsWillBeDeleted({run2});
  EXPECT_EQ(identifiersOf(norm), (std::vector<std::string>{"retentionTime", key1}));
}

TEST_F(NormGroupPaneTest, CopiedColumnsPasteIntoTheNormValuesAndTheSplitKeepsItsBounds) {
  // Only the first run gets values. That makes the two rows to paste on and leaves the second
  // run's column empty.
  manager->updateNormValuesForChromatogram(run);
  ASSERT_NE(manager->normGroupDisplay(), nullptr);
  NormGroup_Display& pane = normDisplay();
  // The reference quantities copied from the ion table, pasted onto the second run's norm values.
  manager->copyArrangedObjectValuesAtColumns({"normalizedQuantity"});
  // Focus and selected column together decide where a paste lands: here the norm values of one
  // run, further down the reference quantities of the ion table.
  pane.normValuesTable()->setFocus();
  pane.normValuesTable()->selectColumn(pane.normValuesModel()->columnIndex(NormGroup_DisplayManager::runKeyOf(*run2)));
  pane.performAction(IonGroup_Display::pasteSelector, nullptr);
  // Three values on two rows, in the ion table's order (by time): 2000 and 300.
  EXPECT_EQ(valueAt(0, *run2), 2000.0);
  // The 300 belongs to the ion at 0.6 minutes but lands in the row for 1.2. Values are placed by
  // position, not matched by time, and the late ion's 500 finds no row.
  EXPECT_EQ(valueAt(1, *run2), 300.0);
  EXPECT_EQ(valueAt(0, *run), 2.5) << "the other run keeps its values";

  // In the ion table the same paste sets the selected reference quantities.
  manager->copyArrangedObjectValuesAtColumns({"mz"});
  pane.ionTable()->setFocus();
  pane.selectColumns({"normalizedQuantity"});
  pane.performAction(IonGroup_Display::pasteSelector, nullptr);
  // The early ion comes first in time order, so it takes the first copied m/z in place of its
  // 2000.
  EXPECT_EQ(early->normQuantity(), 401.0);

  const int height = pane.height();
  ASSERT_GT(height, 0);
  // Asks for far more than is allowed. The split stays between 0.3 and 0.7 of the height, so a
  // pane 500 high would stop at 350 here and at 150 below.
  pane.moveSplitTo(height);
  EXPECT_EQ(pane.splitPosition(), static_cast<int>(std::lround(0.7 * height)));
  pane.moveSplitTo(0);
  EXPECT_EQ(pane.splitPosition(), static_cast<int>(std::lround(0.3 * height)));
  // The norm values table begins at or below the split, so it has moved along with it.
  EXPECT_GE(pane.normValuesTable()->mapTo(&pane, QPoint(0, 0)).y(), pane.splitPosition());
}

TEST_F(NormGroupPaneTest, ADraggedPaneCarriesItsNormValuesAndAGraphEditsThemThroughItsCurves) {
  manager->updateNormValuesForChromatogram(run);
  manager->updateNormValuesForChromatogram(run2);
  // Goes through the same bytes a drag would carry and makes a separate manager from them.
  std::shared_ptr<DisplayPane_DisplayManager> decoded = paneEnvironment.decodePane(manager->pasteboardData());
  auto* copy = dynamic_cast<NormGroup_DisplayManager*>(decoded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->normValues(), manager->normValues());

  // The graph learns how to take a norm group from this registration, so it has to come before the
  // drop.
  registerDataGraphLinkWiring(LinkWiring::shared());
  auto graph = makeManager<DataGraph_DisplayManager>(paneEnvironment, std::make_shared<DataGraphObjectsContainer>());
  DataGraph_Display& graphPane = *graph->dataGraphDisplay();
  QMimeData offered;
  // Only the type is offered, with empty data. The values reach the graph from the source manager
  // named in the drag info.
  offered.setData(pasteboardType("NormIonGroup"), QByteArray());
  const DragInfo drop{.sourceManager = manager.get(), .sourcePane = nullptr, .mimeData = &offered,
                      .sourceOperationMask = DragOperation::copy, .location = {}, .destinationWindow = nullptr};
  ASSERT_TRUE(graphPane.performDragOperation(drop));
  const auto& content = graph->container()->content();
  ASSERT_EQ(content.size(), 4u);  // per run the ion ratios, then the norm curve
  std::shared_ptr<DataGraphObject> curve;
  // The loop does not stop at the first match. The ratios come before the curve for each run, so
  // the last object with this run's key is the curve.
  for (const auto& object : content)
    if (object->linkInfo().contains(chromatogramURIStringKey) &&
        object->linkInfo().at(chromatogramURIStringKey) == NormGroup_DisplayManager::runKeyOf(*run2))
      curve = object;
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->label(), "Run 2");
  EXPECT_TRUE(curve->yValuesEditable());
  ASSERT_NE(curve->formerObject(), nullptr);
  // The object before the curve holds the ion ratios, one point for each of the three ions.
  EXPECT_EQ(curve->formerObject()->points().size(), 3u);
  // One point for each time point, although this run has no computed value at 1.2.
  ASSERT_EQ(curve->points().size(), 2u);
  EXPECT_LT(curve->points()[0].x, curve->points()[1].x);

  // A point moved up in the graph is the run's value at exactly that time.
  std::vector<XYPoint> edited(curve->points().begin(), curve->points().end());
  edited[1].y = 3.5;
  curve->setDataPoints(std::make_shared<const std::vector<XYPoint>>(edited));
  // The edit travels back through the curve's link to the pane, where it fills the value that was
  // missing at 1.2. The untouched point keeps its 4.0.
  EXPECT_EQ(valueAt(1, *run2), 3.5);
  EXPECT_EQ(valueAt(0, *run2), 4.0);
}

}  // namespace
}  // namespace tessivane::testing
