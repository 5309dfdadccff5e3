// The isotope distribution window over a store: its columns following the container, the bar
// pictures of the cells, sorting by the ions' (m/z - 1) x charge (a deleted ion as a missing one),
// the quality box, the cluster button with its error, copying, and one window per container.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <cmath>
#include <limits>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "support/TemporaryFolder.h"
#include "support/stored/StoredTestSupport.h"
#include "tessivane/displays/framework/IsotopeClusterDisplay.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindowController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"

namespace tessivane::testing {
namespace {

using Row = IsotopeDistributionViewController::Row;

// Three plainly different colours, so that one pixel is enough to tell which band of a bar it lies
// in. The controller and the window set both receive them through a function.
const std::vector<QColor> colourStack{Qt::red, Qt::green, Qt::blue};

// Records what the controller asks of its opener and answers with success or a chosen error. The
// pointers kept in a call are not owned, so they may be followed only while their objects exist.
class RecordingClusterDisplay final : public IsotopeClusterDisplay {
public:
  bool isShownInWindow() const override { return shown; }
  Expected<void> displayIsotopicDistribution(ManagedObject& ion, MolecularReferenceGroup* group,
                                             Chromatogram& chromatogram) override {
    // The request is recorded before the failure is looked at, so a refused request counts in
    // calls as well.
    calls.push_back({&ion, group, &chromatogram});
    if (failure) return std::unexpected(*failure);
    return {};
  }
  struct Call {
    ManagedObject* ion;
    MolecularReferenceGroup* group;
    Chromatogram* chromatogram;
  };
  bool shown = true;
  // Stays in force until it is reset: while it is set, each request returns a copy of it.
  std::optional<Error> failure;
  std::vector<Call> calls;
};

// Each test gets its own store in its own folder. Members are destroyed in reverse order, so the
// model tester goes before the controller it watches, the controller before the container, and the
// container before the folder with its file.
class IsotopeDistributionWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    // A fatal failure in SetUp keeps the test body from running, so the tests use the context
    // without checking it.
    ASSERT_NE(container_, nullptr);
    plain = insert<Chromatogram>("Chromatogram");
    plain->setChromatogramName("Run A");
    referenced = insert<Chromatogram>("Chromatogram");
    referenced->setChromatogramName("Run B");
    references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    references->setName("Heavy");
    // Only this chromatogram has a reference group, so it alone brings a second column.
    referenced->setMolecularReferenceGroup(references);
    markers = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    ASSERT_TRUE(markers->mutableChromatograms().insert(plain).has_value());
    ASSERT_TRUE(markers->mutableChromatograms().insert(referenced).has_value());
    // (m/z - 1) x z: 1000, 999 and, with the charge 0 taken as 1, 1200.
    addMarker("light", 501.0, 2);
    // Without the 1 taken off, this ion would tie with the first one: 334 x 3 and 501 x 2 are both
    // 1002.
    addMarker("triple", 334.0, 3);
    addMarker("uncharged", 1201.0, 0);
    ASSERT_TRUE(context().save().has_value());
  }

  // A failed insertion throws from value(), so callers use the pointer without a null check.
  template <typename T> T* insert(std::string_view entity) { return context().insertNewObject<T>(entity).value(); }
  ManagedObjectContext& context() { return container_->viewContext(); }
  std::string uriOf(const ManagedObject* object) { return object->objectID().uriRepresentation(); }
  // Identifier of a reference column: the URI of the chromatogram, a separator and the URI of its
  // reference group. The rows must use the same key as the columns for a cell to be found.
  std::string referenceKey() { return uriOf(referenced) + "-@@-" + uriOf(references); }

  // Also appends to ions, whose order gives the row numbers used in the tests: 0 is "light", 1
  // "triple" and 2 "uncharged".
  void addMarker(const std::string& name, double mz, std::int32_t charge) {
    auto* marker = insert<MolecularMarker>("MolecularMarker");
    marker->setName(name);
    marker->setMzValue(mz);
    marker->setCharge(charge);
    marker->setMolecularMarkerGroup(markers);
    ions.push_back(marker);
  }

  // A row per marker: ratios in both chromatograms and the reference column, with the marker's
  // ion volume in the plain chromatogram.
  std::vector<Row> rows() {
    std::vector<Row> made;
    for (MolecularMarker* marker : ions) {
      Row row{marker->objectID(), marker->name(), marker->mzValue(), marker->charge(), {}};
      // Building rows also writes to the context, which therefore has unsaved changes afterwards.
      // A test that checks hasChanges() has to save first. The markers are read here too, so this
      // must not run after one of them was deleted.
      auto volume = marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(100.0, 1, *plain);
      EXPECT_TRUE(volume.has_value());
      row.chromatograms[uriOf(plain)] = {volume.value_or(nullptr), {0.6, 0.3, 0.1}};
      // This cell has neither a volume nor ratios and serves as the case of an empty picture and a
      // box that is off.
      row.chromatograms[uriOf(referenced)] = {nullptr, {}};
      // Ratios without an ion volume: this column has something to draw but no volume to sort by.
      row.chromatograms[referenceKey()] = {nullptr, {1.0, 1.0}};
      made.push_back(std::move(row));
    }
    return made;
  }

  // Setting the container makes the columns, and the rows come last, with their cells keyed by the
  // identifiers of those columns. It may be called again on the same controller.
  IsotopeDistributionViewController& openOn(ManagedObject* container) {
    content.setRepresentedObject(container);
    content.setIonGroupViewController(display);
    content.setIons(rows());
    return content;
  }

  // Reads the rows in the order the controller arranges them, so a sort shows here while ions
  // keeps its own order.
  std::vector<std::string> names() {
    std::vector<std::string> shown;
    for (std::size_t row = 0; row < content.ionsController().count(); ++row)
      shown.push_back(content.ionsController().objectAtArrangedIndex(row).name.value_or("-"));
    return shown;
  }

  // Emits the header's signal directly, so no window has to be shown. The order passed is the same
  // each time, yet repeated clicks alternate: the controller keeps the direction itself.
  void clickHeader(const std::string& identifier) {
    QHeaderView& header = *content.isotopesTableView().horizontalHeader();
    emit header.sortIndicatorChanged(content.model().columnIndex(identifier), Qt::AscendingOrder);
  }

  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
  Chromatogram* plain = nullptr;
  Chromatogram* referenced = nullptr;
  MolecularReferenceGroup* references = nullptr;
  MolecularMarkerGroup* markers = nullptr;
  std::vector<MolecularMarker*> ions;
  std::shared_ptr<RecordingClusterDisplay> display = std::make_shared<RecordingClusterDisplay>();
  IsotopeDistributionViewController content{[] { return colourStack; }};
  // Watches the model through every test, and in Fatal mode an inconsistent row or column
  // notification aborts the run at the spot. It is attached before any column or row is set, so
  // the first fill is watched as well.
  QAbstractItemModelTester tester{&content.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(IsotopeDistributionWindowTest, ColumnsFollowTheContainerWithTheReferenceColumnAfterItsChromatogram) {
  openOn(markers);
  std::vector<std::string> columns = content.columnIdentifiersInOrder();
  // Three fixed columns, one for each of the two chromatograms and one for the reference group.
  ASSERT_EQ(columns.size(), 6u);
  EXPECT_EQ((std::vector<std::string>(columns.begin(), columns.begin() + 3)),
            (std::vector<std::string>{"name", "mzValue", "charge"}));
  const auto at = [&columns](const std::string& identifier) {
    return std::find(columns.begin(), columns.end(), identifier) - columns.begin();
  };
  // Only the neighbourhood is checked, not which of the two chromatograms comes first.
  EXPECT_EQ(at(referenceKey()), at(uriOf(referenced)) + 1);
  const int reference = content.model().columnIndex(referenceKey());
  EXPECT_EQ(content.model().headerData(reference, Qt::Horizontal, Qt::DisplayRole).toString(), "Run B (Heavy)");
  EXPECT_EQ(content.model().headerData(reference, Qt::Horizontal, Qt::ToolTipRole).toString(), "Run B (Heavy)");
  EXPECT_EQ(content.isotopesTableView().columnWidth(reference), IsotopeDistributionViewController::columnWidth);

  // The same container again changes nothing; a search result whose chromatogram is also in its
  // group gets that chromatogram once, and the marker columns go.
  openOn(markers);
  EXPECT_EQ(content.columnIdentifiersInOrder(), columns);
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult");
  auto* group = insert<ChromatogramGroup>("ChromatogramGroup");
  group->addChromatogramsObject(plain);
  result->setChromatogram(plain);
  result->setChromatogramGroup(group);
  // Only the container changes here. The opener and the rows stay, so the columns alone must
  // follow.
  content.setRepresentedObject(result);
  EXPECT_EQ(content.columnIdentifiersInOrder(), (std::vector<std::string>{"name", "mzValue", "charge", uriOf(plain)}));
  content.removeTableColumnsForChromatogram(*plain);
  EXPECT_EQ(content.columnIdentifiersInOrder(), (std::vector<std::string>{"name", "mzValue", "charge"}));
}

TEST_F(IsotopeDistributionWindowTest, BarsStackTheRatiosDownFromTheTopInTheStacksColoursFromItsEnd) {
  openOn(markers);
  // ARGB32 gives plain colour and alpha values, whatever format the picture was painted in.
  const QImage bars = content.barPicture(0, uriOf(plain)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(bars.size(), QSize(10, 30));
  // 0.6, 0.3, 0.1 of 30 points: rows 0-17 blue (the last colour), 18-26 green, 27-29 red.
  for (const auto& [y, colour] : std::vector<std::pair<int, QColor>>{
           {0, Qt::blue}, {17, Qt::blue}, {18, Qt::green}, {26, Qt::green}, {27, Qt::red}, {29, Qt::red}}) {
    // The probes are the first and last row of each band, so a border moved by a single row fails.
    EXPECT_EQ(bars.pixelColor(5, y), colour) << "y " << y;
  }
  // No ratios, or ratios that cannot be pictured, give an empty picture.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Row> bad = rows();
  // Each row is bad in its own way: a sum that is not a number, a sum of 0 that cannot be divided
  // by, and below a negative ratio whose sum, -1 + 2 = 1, looks usable.
  bad[0].chromatograms[uriOf(plain)].isotopeRatios = {nan, 1.0};
  bad[1].chromatograms[uriOf(plain)].isotopeRatios = {0.0, 0.0};
  bad[2].chromatograms[uriOf(plain)].isotopeRatios = {-1.0, 2.0};
  content.setIons(std::move(bad));
  for (std::size_t row = 0; row < 3; ++row) {
    const QImage empty = content.barPicture(row, uriOf(plain)).convertToFormat(QImage::Format_ARGB32);
    // Alpha 0 means that nothing was painted at the top, middle or bottom of the picture.
    for (int y : {0, 15, 29}) EXPECT_EQ(qAlpha(empty.pixel(5, y)), 0) << "row " << row;
  }
  const QImage none = content.barPicture(0, uriOf(referenced)).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(none.pixel(5, 0)), 0);
}

TEST_F(IsotopeDistributionWindowTest, AChromatogramHeaderSortsByTheIonsValueAndADeletedIonSortsAsAMissingOne) {
  openOn(markers);
  clickHeader(uriOf(plain));  // descending first
  // The values are 1200, 1000 and 999. Were the charge 0 used as it stands, "uncharged" would have
  // the value 0 and come last instead of first.
  EXPECT_EQ(names(), (std::vector<std::string>{"uncharged", "light", "triple"}));
  clickHeader(uriOf(plain));
  EXPECT_EQ(names(), (std::vector<std::string>{"triple", "light", "uncharged"}));

  // The reference column sorts by its chromatogram's column, where the rows have no ion volume:
  // all compare as missing and keep their order.
  clickHeader(referenceKey());
  ASSERT_FALSE(content.ionsController().sortDescriptors().empty());
  // The sort key is the URI of the chromatogram alone, not the joined identifier of the clicked
  // column.
  EXPECT_EQ(content.ionsController().sortDescriptors().front().key, uriOf(referenced));

  // The row holds its own copy of the name, so names() can still tell where the row of the deleted
  // ion went.
  ASSERT_TRUE(context().deleteObject(ions[2]).has_value());  // "uncharged"
  ASSERT_TRUE(context().save().has_value());
  // The column sorted last was another one, so this column starts with descending again and needs
  // the second click for ascending.
  clickHeader(uriOf(plain));
  clickHeader(uriOf(plain));
  const std::vector<std::string> ascending = names();
  EXPECT_EQ(ascending.back(), "uncharged") << "missing ions gather at the end of an ascending sort";
}

TEST_F(IsotopeDistributionWindowTest, TheQualityBoxSetsTheCellsIonVolumeAndIsSaved) {
  openOn(markers);
  const int column = content.model().columnIndex(uriOf(plain));
  const QModelIndex cell = content.model().index(0, column);
  // A newly made ion volume counts as acceptable, so its box starts checked.
  EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked);
  ASSERT_TRUE(content.model().setData(cell, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // Saves the volumes made by rows() together with the changed quality. This leaves the context
  // without changes, which the last check of the test relies on.
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(context().hasChanges());
  // Read back from the store file by a second container.
  const ManagedObjectID markerID = content.ionsController().objectAtArrangedIndex(0).objectID;
  // The IDs are taken from the first context and looked up in the second. The objects themselves
  // belong to their own context and cannot be shared.
  const ManagedObjectID runID = plain->objectID();
  auto reader = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
  ASSERT_NE(reader, nullptr);
  auto* marker = dynamic_cast<MolecularMarker*>(reader->viewContext().existingObjectWithID(markerID).value_or(nullptr));
  auto* run = dynamic_cast<Chromatogram*>(reader->viewContext().existingObjectWithID(runID).value_or(nullptr));
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->ionVolumeFor(run), nullptr);
  EXPECT_EQ(marker->ionVolumeFor(run)->acceptableQuality(), false);

  // A cell without an ion volume shows its box off, and a click changes nothing stored.
  const QModelIndex empty = content.model().index(0, content.model().columnIndex(uriOf(referenced)));
  EXPECT_EQ(empty.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // The edit is reported as handled although there is no volume to change, so the unchanged
  // context is the real check.
  EXPECT_TRUE(content.model().setData(empty, Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(context().hasChanges());
}

TEST_F(IsotopeDistributionWindowTest, ClicksOnACellsPictureAndBoxReachTheOpenerAndTheIonVolume) {
  openOn(markers);
  // The table needs a size and must be shown before its cells have rectangles that a mouse click
  // can hit.
  content.resize(500, 300);
  content.show();
  RestorableTableView& table = content.isotopesTableView();
  const QModelIndex cell = content.model().index(0, content.model().columnIndex(uriOf(plain)));
  const QRect rect = table.visualRect(cell);
  // The delegate places picture and box from this size, so it has to equal the size of the bar
  // pictures, 10 by 30.
  const QSize picture(10, 30);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CellDelegate::pictureRect(rect, picture).center());
  ASSERT_EQ(display->calls.size(), 1u);
  EXPECT_EQ(display->calls[0].chromatogram, plain);
  // The click on the box must not count as one on the picture, hence the unchanged number of calls
  // below.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CellDelegate::checkBoxRect(rect, picture).center());
  EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(display->calls.size(), 1u);
}

TEST_F(IsotopeDistributionWindowTest, TheClusterButtonAsksTheOpenerAndShowsItsFailureAsError116) {
  openOn(markers);
  std::vector<Error> presented;
  content.setErrorPresenter([&presented](const Error& error) { presented.push_back(error); });
  // A reference column asks with both halves of its identifier, the chromatogram and the group. A
  // plain column, as in the second request, passes a null group.
  content.displayIsotopicDistribution(0, referenceKey());
  ASSERT_EQ(display->calls.size(), 1u);
  EXPECT_EQ(display->calls[0].ion->objectID(), content.ionsController().objectAtArrangedIndex(0).objectID);
  EXPECT_EQ(display->calls[0].group, references);
  EXPECT_EQ(display->calls[0].chromatogram, referenced);
  content.displayIsotopicDistribution(1, uriOf(plain));
  ASSERT_EQ(display->calls.size(), 2u);
  EXPECT_EQ(display->calls[1].group, nullptr);

  // Nothing for a row or column out of reach, a fixed column or an opener in no window.
  content.displayIsotopicDistribution(9, uriOf(plain));
  content.displayIsotopicDistribution(0, "name");
  display->shown = false;
  content.displayIsotopicDistribution(0, uriOf(plain));
  EXPECT_EQ(display->calls.size(), 2u);
  display->shown = true;

  // The controller wraps this error: its own code 116 replaces the 7, and the message given here
  // becomes the reason.
  display->failure = Error("Tessivane_Error", 7, "no cluster pane");
  content.displayIsotopicDistribution(0, uriOf(plain));
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].code(), 116);
  EXPECT_EQ(presented[0].message(),
            "Error when displaying the isotopic distribution of an ion.\rReason: no cluster pane");

  // A chromatogram deleted since its column was made: nothing is asked.
  ASSERT_TRUE(context().deleteObject(plain).has_value());
  ASSERT_TRUE(context().save().has_value());
  display->failure.reset();
  // The columns are taken by position because the order of the chromatograms is not fixed. Three
  // requests were recorded so far, the failed one included. Of these three columns the two of "Run
  // B" still ask, which makes five.
  content.displayIsotopicDistribution(0, content.model().columns()[3].identifier);
  content.displayIsotopicDistribution(0, content.model().columns()[4].identifier);
  content.displayIsotopicDistribution(0, content.model().columns()[5].identifier);
  EXPECT_EQ(display->calls.size(), 3u + 2u) << "only the columns of the remaining chromatogram answer";
}

TEST_F(IsotopeDistributionWindowTest, CopyPutsPdfAndPngOnTheClipboardAndKeepsTheSelection) {
  openOn(markers);
  content.resize(400, 200);
  QItemSelectionModel& selection = *content.isotopesTableView().selectionModel();
  // Selects the whole row, so the selection holds one index per column.
  selection.select(content.model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QModelIndexList before = selection.selectedIndexes();
  ASSERT_FALSE(before.isEmpty());
  content.performAction("copy:", nullptr);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->data("application/pdf").startsWith("%PDF"));
  EXPECT_TRUE(copied->hasFormat("image/png"));
  // Compares the number of selected cells, not which cells they are.
  EXPECT_EQ(selection.selectedIndexes().size(), before.size());
}

TEST_F(IsotopeDistributionWindowTest, OneWindowPerContainerLeavingTheSetOnCloseAndClosingWhenItsContainerIsDeleted) {
  IsotopeDistributionWindows windows([] { return colourStack; });
  windows.showIsotopeDistributions(*markers, display, rows());
  IsotopeDistributionWindowController* first = windows.windowControllerFor(markers);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->window()->windowFlags().testFlag(Qt::Tool));
  // A second request for the same container must fill the existing window: its controller stays
  // the same and its rows drop from three to two.
  std::vector<Row> fewer = rows();
  fewer.pop_back();
  windows.showIsotopeDistributions(*markers, display, std::move(fewer));
  ASSERT_EQ(windows.windowControllers().size(), 1u);
  EXPECT_EQ(first->isotopeDistributionViewController().ionsController().count(), 2u);

  auto* other = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  ASSERT_TRUE(context().save().has_value());
  // A container without chromatograms and without rows still gets a window.
  windows.showIsotopeDistributions(*other, display, {});
  ASSERT_EQ(windows.windowControllers().size(), 2u);

  // Closing takes the controller out of the set, so it is looked up in place and no pointer to it
  // is kept.
  windows.windowControllerFor(other)->close();
  EXPECT_EQ(windows.windowControllers().size(), 1u);
  // Nobody closes this window: deleting the container and saving has to be enough. The pointer in
  // first must not be used from here on.
  ASSERT_TRUE(context().deleteObject(markers).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_TRUE(windows.windowControllers().empty()) << "the deleted container's window closed";
  // Lets queued events run while the window set still exists.
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace tessivane::testing
