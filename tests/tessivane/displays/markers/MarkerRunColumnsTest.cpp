// The per-run columns of the molecular marker pane: made for the group's runs in their order, read
// through the run they name (a run gone shows "-"), coloured by quantity and quality, sorted with
// rows without a value last, and removed with the run's quantities or when all runs are unlinked.
#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include "platform/settings/UserDefaults.h"
#include "support/gui/MenuProbes.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/groups/IonVolume.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerPaneWorld.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

// Checks the columns that a marker group's runs add to the marker and fragment tables. The fixture
// stores two runs, one with a reference group, gives two markers and one fragment their values,
// and saves, so a test starts without pending changes. Tests open the pane over the group and read
// its models by column identifier: the run's URI, alone for the quantity or with an ending for
// time, reference or detection. Rows are looked up through the manager each time, because sorting
// moves them. A derived fixture grabs the window and counts coloured pixels inside cells.
class MarkerRunColumnsTest : public MarkerPaneWorld {
protected:
  void SetUp() override {
    MarkerPaneWorld::SetUp();
    // Turned on before a pane opens, so marker quantities come from the marker's own volumes. The
    // setting outlives a test, which is why TearDown puts it back to off.
    ASSERT_TRUE(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(true)).has_value());
    reference = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    reference->setName("Ref");
    run1 = insert<Chromatogram>("Chromatogram");
    run1->setChromatogramName("Run 1");
    // Only run1 gets a reference group, so it has four columns in the marker table and run2 has
    // three.
    run1->setMolecularReferenceGroup(reference);
    run2 = insert<Chromatogram>("Chromatogram");
    run2->setChromatogramName("Run 2");
    for (Chromatogram* run : {run1, run2}) ASSERT_TRUE(serum->mutableChromatograms().insert(run).has_value());
    // Marker A gets a large quantity, marker B a negative one and marker C none, which gives the
    // sorting test three distinct places to check.
    quantity(*markerA, 1000000.0, true);
    markerA->setCorrelationBasedTimeInChromatogram(12.34567, run1);
    // The reference's object ID keeps this 0.5 apart from the 1000000 stored for the same marker
    // and run. Its false quality is what turns the reference cell red.
    quantity(*markerA, 0.5, false, reference->objectID());
    quantity(*markerB, -500.0, true);
    // One fragment alone gets a volume and a time. The fragment in the next row stays without both
    // and is the red counterpart in the detection column.
    const std::shared_ptr<MarkerFragment> fragment = markerA->markerFragmentGroup()->fragmentList().front();
    Expected<std::shared_ptr<IonVolume>> volume = fragment->setIonVolume(2500.0, 1, *run1);
    ASSERT_TRUE(volume.has_value() && *volume != nullptr);
    (*volume)->setAcceptableQuality(true);
    fragment->setCorrelationBasedTimeIn(12.3, run1);
    // The unlinking test later reads hasChanges(), so the fixture's own inserts must be saved
    // before it starts.
    ASSERT_TRUE(context().save().has_value());
  }
  void TearDown() override {
    ASSERT_TRUE(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(false)).has_value());
    MarkerPaneWorld::TearDown();
  }
  // Stores a volume for marker in run1. Without of it is the marker's own quantity; with a
  // reference group's ID it is the quantity shown in the column of run and reference. It returns
  // void because ASSERT_TRUE can only be used in such functions.
  void quantity(MolecularMarker& marker, double value, bool acceptable, std::optional<ManagedObjectID> of = std::nullopt) {
    Expected<std::shared_ptr<IonVolume>> volume = marker.setIonVolumeValueWithTypeOfQuantificationInChromatogram(value, 1, *run1, of);
    ASSERT_TRUE(volume.has_value() && *volume != nullptr);
    (*volume)->setAcceptableQuality(acceptable);
  }

  std::string uri(const ManagedObject& object) const { return uriOfObject(object); }
  // Picks the run columns by the URI prefix their identifiers start with, so fixed columns such as
  // "name" and "fragmentMZ" are not counted. The order of the model is kept.
  std::vector<std::string> runColumns(const ArrayControllerModel& model) const {
    std::vector<std::string> identifiers;
    for (const ColumnDescriptor& column : model.columns())
      if (column.identifier.starts_with("tessivane-store:")) identifiers.push_back(column.identifier);
    return identifiers;
  }
  QString text(ArrayControllerModel& model, std::size_t row, const std::string& identifier) const {
    return model.data(model.index(static_cast<int>(row), model.columnIndex(identifier)), Qt::DisplayRole).toString();
  }
  QColor colour(ArrayControllerModel& model, std::size_t row, const std::string& identifier) const {
    return model.data(model.index(static_cast<int>(row), model.columnIndex(identifier)), Qt::ForegroundRole).value<QColor>();
  }
  // The detection picture of a cell at its own size; a null image without one.
  QImage image(ArrayControllerModel& model, std::size_t row, const std::string& identifier) const {
    // The decoration is an icon, so it is rendered at 50 by 50 to give the tests a known centre at
    // (25, 25) for reading the disc's colour.
    const QVariant picture = model.data(model.index(static_cast<int>(row), model.columnIndex(identifier)), Qt::DecorationRole);
    return picture.isValid() ? picture.value<QIcon>().pixmap(QSize(50, 50)).toImage() : QImage();
  }
  // The marker must be a row at the time of the call, since the optional is dereferenced
  // unchecked. Don't keep the result across a sort.
  std::size_t rowOf(MolecularMarker* marker) const { return *markerManager->rowOfMarker(marker); }

  MolecularReferenceGroup* reference = nullptr;
  Chromatogram* run1 = nullptr;
  Chromatogram* run2 = nullptr;
};

TEST_F(MarkerRunColumnsTest, EachRunGetsItsColumnsOnceWithTheReferenceAfterItsQuantity) {
  openMarkerPane(serum);
  ArrayControllerModel& markers = *markerPane->markerModel();
  const std::string u1 = uri(*run1);
  const std::string u2 = uri(*run2);
  const std::vector<std::string> columns = markerPane->markerColumnIdentifiers();
  std::vector<std::string> perRun;
  for (const std::string& identifier : columns)
    if (identifier.starts_with("tessivane-store:")) perRun.push_back(identifier);
  // Run1 has time, quantity, reference and detection, run2 the same without a reference: 4 + 3 =
  // 7.
  ASSERT_EQ(perRun.size(), 7U);
  // Gives the place among the run columns, or perRun.size() for an identifier that is absent. The
  // checks below chain neighbours, so they fix the order within a run but not which run comes
  // first.
  const auto at = [&perRun](const std::string& identifier) { return std::find(perRun.begin(), perRun.end(), identifier) - perRun.begin(); };
  const std::string referenceColumn = u1 + "-@@-" + uri(*reference);
  EXPECT_EQ(at(u1 + "-RetTime") + 1, at(u1));
  EXPECT_EQ(at(u1) + 1, at(referenceColumn));
  EXPECT_EQ(at(referenceColumn) + 1, at(u1 + "-Detection"));
  EXPECT_EQ(at(u2 + "-RetTime") + 1, at(u2));
  EXPECT_EQ(at(u2) + 1, at(u2 + "-Detection"));
  // The fragment table has two columns for each run, quantity and detection, and so 2 x 2 = 4.
  EXPECT_EQ(runColumns(*markerPane->fragmentModel()).size(), 4U);
  // Headers.
  EXPECT_EQ(markers.headerData(markers.columnIndex(u1 + "-RetTime"), Qt::Horizontal, Qt::DisplayRole).toString(), "Retention Time (Run 1)");
  EXPECT_EQ(markers.headerData(markers.columnIndex(referenceColumn), Qt::Horizontal, Qt::DisplayRole).toString(), "Run 1 (Ref)");
  EXPECT_EQ(markers.headerData(markers.columnIndex(u2 + "-Detection"), Qt::Horizontal, Qt::DisplayRole).toString(), "Detection (Run 2)");
  // Nothing is added twice.
  EXPECT_EQ(markerManager->addTableColumnForChromatogram(run1), std::nullopt);
  // The pair of run and reference is checked for an existing column too, so asking for it
  // directly, even at another index, adds nothing.
  EXPECT_EQ(markerManager->columns().addIonTableColumnForChromatogramAndMolecularReferenceGroupAtColumnIndex(run1, reference, 0), std::nullopt);
  EXPECT_EQ(markerManager->addTableColumnForChromatogram(nullptr), std::nullopt);
  EXPECT_EQ(runColumns(markers).size(), 7U);
}

TEST_F(MarkerRunColumnsTest, CellsShowTimesQuantitiesAndDetectionsInTheirColours) {
  openMarkerPane(serum);
  ArrayControllerModel& markers = *markerPane->markerModel();
  const std::string u1 = uri(*run1);
  const QColor blue = NamedColors::color(NamedColor::systemBlue);
  const QColor red = NamedColors::color(NamedColor::systemRed);
  const QColor plain = NamedColors::color(NamedColor::textColor);
  EXPECT_EQ(text(markers, rowOf(markerA), u1), "1 000 000");
  EXPECT_EQ(colour(markers, rowOf(markerA), u1), blue);
  // The stored 12.34567 is rounded to three decimals, giving 12.346.
  EXPECT_EQ(text(markers, rowOf(markerA), u1 + "-RetTime"), "12.346");
  EXPECT_EQ(colour(markers, rowOf(markerA), u1 + "-RetTime"), blue);
  // Marker B's volume was stored with acceptable quality, so the red here comes from the negative
  // value and not from the quality.
  EXPECT_EQ(text(markers, rowOf(markerB), u1), "-500");
  EXPECT_EQ(colour(markers, rowOf(markerB), u1), red);
  EXPECT_EQ(text(markers, rowOf(markerC), u1 + "-RetTime"), "-");
  EXPECT_EQ(colour(markers, rowOf(markerC), u1 + "-RetTime"), plain);
  const std::string referenceColumn = u1 + "-@@-" + uri(*reference);
  EXPECT_EQ(colour(markers, rowOf(markerA), referenceColumn), red);  // of unacceptable quality
  EXPECT_EQ(text(markers, rowOf(markerC), referenceColumn), "-");
  EXPECT_EQ(image(markers, rowOf(markerA), u1 + "-Detection").size(), QSize(50, 50));
  // Off, a marker's quantity comes from its fragments and is not coloured by the marker ion's.
  ASSERT_TRUE(UserDefaults::standard().setObject("molecularMarkerQuantificationByMS", Value(false)).has_value());
  // The pane stays open and is not reloaded: the cell follows the changed setting when it is next
  // read. The text becomes 2 500, the volume of marker A's fragment.
  EXPECT_EQ(colour(markers, rowOf(markerA), u1), plain);
  EXPECT_EQ(text(markers, rowOf(markerA), u1), "2 500");
  // The quantity cells carry the four items, the second with Option.
  const std::vector<CellMenuItem> menu = markers.cellMenu(markers.index(0, markers.columnIndex(u1)));
  ASSERT_EQ(menu.size(), 4U);
  EXPECT_EQ(menu[0].title, "Quantitative Ion Chromatogram");
  EXPECT_EQ(menu[1].title, "Alternative Quantitative Ion Chromatogram");
  EXPECT_EQ(menu[1].alternateModifiers, Qt::AltModifier);
  EXPECT_EQ(menu[3].title, "Include in Quantity-Calculation");
  // The fragment table: the quantity in blue and a green disc for a correlated fragment.
  ArrayControllerModel& fragments = *markerPane->fragmentModel();
  EXPECT_EQ(text(fragments, 0, u1), "2 500");
  EXPECT_EQ(colour(fragments, 0, u1), blue);
  EXPECT_EQ(image(fragments, 0, u1 + "-Detection").pixelColor(25, 25), NamedColors::color(NamedColor::systemGreen));
  // The second fragment has no time in run1, so its disc is red where the first one's is green.
  EXPECT_EQ(image(fragments, 1, u1 + "-Detection").pixelColor(25, 25), red);
  EXPECT_EQ(fragments.cellMenu(fragments.index(0, fragments.columnIndex(u1))).size(), 4U);
  // While the group has runs the fragments' m/z values are blue; a marker with a fragment spectrum
  // shows its name in blue.
  EXPECT_EQ(colour(fragments, 0, "fragmentMZ"), blue);
  // The spectrum is attached while the pane is open, so the name's colour has to be worked out
  // from the marker when the cell is read.
  markerB->setFragmentSpectrum(&storedSpectrum<FragmentSpectrum>("FragmentSpectrum", {{200.0, 10.0}, {300.0, 40.0}}));
  EXPECT_EQ(colour(markers, rowOf(markerB), "name"), blue);
  EXPECT_EQ(colour(markers, rowOf(markerA), "name"), plain);
}

TEST_F(MarkerRunColumnsTest, SortingByARunsQuantityPutsLargestFirstAndRowsWithoutAValueLast) {
  openMarkerPane(serum);
  const std::string u1 = uri(*run1);
  // Quantified on the marker ion, a marker without a volume counts 0.
  markerManager->sortMarkers(u1, false);
  // False puts the largest first: 1000000, then 0 for marker C, then -500. True gives the exact
  // reverse.
  EXPECT_EQ(markerNames(), (std::vector<std::string>{"Marker A", "Marker C", "Marker B"}));
  markerManager->sortMarkers(u1, true);
  EXPECT_EQ(markerNames(), (std::vector<std::string>{"Marker B", "Marker C", "Marker A"}));
  // Markers without a time come last at the first click, and first ascending.
  markerManager->sortMarkers(u1 + "-RetTime", false);
  // Only marker A has a time. The order of the other two among themselves is not fixed, so just
  // the end where A stands is checked.
  EXPECT_EQ(markerNames().front(), "Marker A");
  markerManager->sortMarkers(u1 + "-RetTime", true);
  EXPECT_EQ(markerNames().back(), "Marker A");
}

TEST_F(MarkerRunColumnsTest, ARunGoneShowsADashAndItsColumnsGoWithItsQuantities) {
  openMarkerPane(serum);
  ArrayControllerModel& markers = *markerPane->markerModel();
  const std::string u1 = uri(*run1);
  const std::string u2 = uri(*run2);
  // Deleting the run leaves its columns in place. Their identifiers still name it, but the lookup
  // finds no run, which the cells show as a dash and no picture.
  ASSERT_TRUE(context().deleteObject(run2).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(text(markers, rowOf(markerA), u2), "-");
  EXPECT_TRUE(image(markers, rowOf(markerA), u2 + "-Detection").isNull());
  markerManager->sortMarkers(u2, false);  // nothing to sort by: the rows keep an order
  EXPECT_EQ(markerNames().size(), 3U);

  // Removing the run's columns also deletes its stored quantities, as the ionVolumeFor check below
  // shows. The prefix test in the loop covers time, quantity, reference and detection, since their
  // identifiers begin with the run's URI.
  markerManager->removeTableColumnForChromatogram(run1);
  for (const std::string& identifier : runColumns(markers)) EXPECT_FALSE(identifier.starts_with(u1)) << identifier;
  EXPECT_EQ(markerA->ionVolumeFor(run1), nullptr);
  // Four columns less run1's two. The pair left belongs to run2, whose deletion alone removed no
  // column.
  EXPECT_EQ(runColumns(*markerPane->fragmentModel()).size(), 2U);
}

TEST_F(MarkerRunColumnsTest, UnlinkingFromTheMenuDeletesWhatTheRunsLeftAndSaves) {
  openMarkerPane(serum);
  ASSERT_TRUE(chooseMenuItem(*markerPane->fragmentTableMenu(), MolecularMarker_Display::unlinkMolecularMarkersSelector));
  EXPECT_TRUE(runColumns(*markerPane->markerModel()).empty());
  EXPECT_TRUE(runColumns(*markerPane->fragmentModel()).empty());
  EXPECT_TRUE(serum->chromatograms().empty());
  EXPECT_TRUE(serum->ionVolumeGroups().empty());
  for (MolecularMarker* marker : {markerA, markerB, markerC}) {
    // Unlinking leaves a marker's times as an empty optional, while a fragment's are an empty
    // collection, hence the two kinds of check.
    EXPECT_FALSE(marker->correlationBasedTimeInChromatograms().has_value());
    for (const std::shared_ptr<MarkerFragment>& fragment : marker->markerFragmentGroup()->fragmentList())
      EXPECT_TRUE(fragment->correlationBasedTimesInChromatograms().empty());
  }
  // Unlinking changed the store, so no pending changes here means that it also saved.
  EXPECT_FALSE(context().hasChanges());
  // A group without runs has nothing to unlink: the item is off, and nothing changes or is saved.
  markerA->setName("Renamed");
  EXPECT_FALSE(chooseMenuItem(*markerPane->markerTableMenu(), MolecularMarker_Display::unlinkMolecularMarkersSelector));
  markerManager->columns().unlinkAllChromatograms();
  // The rename is still pending. Had unlinking a group without runs saved anyway, it would have
  // been written along and this would be false.
  EXPECT_TRUE(context().hasChanges());
  EXPECT_EQ(frontSheet(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

// A picture of the pane over two runs, one with a reference group; then after unlinking. Kept as
// marker-run-columns.png and marker-run-columns-unlinked.png.
class MarkerRunColumnsPicture : public MarkerRunColumnsTest {
protected:
  void SetUp() override {
    MarkerRunColumnsTest::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    // Set only when empty, so a folder given from outside the program wins over the one compiled
    // in.
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    window->resize(1500, 600);
  }
  QImage picture() const {
    // Pending layout and paint events must run before the grab, or the picture could show the pane
    // as it was before the last change.
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QRect cellInWindow(std::size_t row, const std::string& identifier) const {
    RestorableTableView& table = *markerPane->molecularMarkerTable();
    ArrayControllerModel& model = *markerPane->markerModel();
    // visualRect answers in viewport coordinates, while the picture starts at the window's corner.
    // Without mapTo the header and the panes around the table would shift the probe off the cell.
    const QRect cell = table.visualRect(model.index(static_cast<int>(row), model.columnIndex(identifier)));
    return QRect(table.viewport()->mapTo(window.get(), cell.topLeft()), cell.size());
  }
  // The pixels of rect whose hue lies within hues and that are saturated.
  static int pixelsOfHue(const QImage& image, const QRect& rect, int lowHue, int highHue) {
    int count = 0;
    // Clipping keeps pixelColor within the image for a cell that is partly out of view. A cell
    // wholly outside leaves an empty rect, and the count is 0.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // The saturation limit drops grey, white and faint edge pixels. Both hue bounds are
        // inclusive and the range cannot wrap past 359.
        if (pixel.hsvSaturation() > 120 && pixel.hsvHue() >= lowHue && pixel.hsvHue() <= highHue) ++count;
      }
    return count;
  }
};

TEST_F(MarkerRunColumnsPicture, SevenRunColumnsWithBlueAndRedQuantitiesAndDiscsThenOnlyTheFixedOnes) {
  openMarkerPane(serum);
  markerManager->molecularMarkersController().setSelectionIndexes({rowOf(markerC)});  // A and B unhighlighted
  const std::string u1 = uri(*run1);
  ASSERT_EQ(runColumns(*markerPane->markerModel()).size(), 7U);
  // The column has to be scrolled into view before the grab, since a cell outside the window has
  // no pixels to count.
  markerPane->molecularMarkerTable()->scrollTo(markerPane->markerModel()->index(0, markerPane->markerModel()->columnIndex(u1)));
  const QImage image = picture();
  saveScreenshot(image, "marker-run-columns");
  EXPECT_GT(pixelsOfHue(image, cellInWindow(rowOf(markerA), u1), 200, 240), 10);              // blue 1 000 000
  // Red lies on both sides of hue 0, so it takes two ranges, 0 to 12 and 350 to 359, added
  // together.
  EXPECT_GT(pixelsOfHue(image, cellInWindow(rowOf(markerB), u1), 0, 12) +
                pixelsOfHue(image, cellInWindow(rowOf(markerB), u1), 350, 359), 10);          // red -500
  for (MolecularMarker* marker : {markerA, markerB})
    EXPECT_GT(pixelsOfHue(image, cellInWindow(rowOf(marker), u1 + "-Detection"), 0, 359), 20);  // a disc

  markerManager->columns().unlinkAllChromatograms();
  const QImage unlinked = picture();
  saveScreenshot(unlinked, "marker-run-columns-unlinked");
  // With the seven run columns gone four fixed ones remain here, and one in the fragment table.
  EXPECT_EQ(markerPane->markerModel()->columnCount(), 4);
  EXPECT_EQ(markerPane->fragmentModel()->columnCount(), 1);
  // The selected marker stays selected, and the fragment table shows its fragments.
  EXPECT_EQ(markerManager->firstSelectedMarker(), markerC);
  EXPECT_EQ(markerPane->fragmentModel()->rowCount(), 4);
  EXPECT_EQ(markerPane->molecularMarkerTable()->selectionModel()->selectedRows().size(), 1);
}

}  // namespace
}  // namespace tessivane::testing
