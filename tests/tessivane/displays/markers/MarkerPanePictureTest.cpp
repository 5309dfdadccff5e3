// A picture of the molecular marker pane beside the marker fragment group pane: three markers with
// two, zero and four fragments, the first selected, so that the fragment table shows two rows; after
// a fragment is added with the fragment table focused it shows three. Probes find text in the rows
// shown and none below them, and the title's text. Kept as marker-pane.png and
// marker-pane-added.png for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/markers/MarkerPaneWorld.h"

namespace tessivane::testing {
namespace {

class MarkerPanePicture : public MarkerPaneWorld {
protected:
  void SetUp() override {
    MarkerPaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The text pixels of rect (window coordinates): those far in grey from the background at the
  // rect's right end, dark text on a plain row as light text on a selected one.
  static int inkIn(const QImage& image, const QRect& rect) {
    int ink = 0;
    const QRect inside = rect.intersected(image.rect());
    if (inside.isEmpty()) return 0;
    const int background = qGray(image.pixel(inside.right(), inside.center().y()));
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (std::abs(qGray(image.pixel(x, y)) - background) > 80) ++ink;
    return ink;
  }
  // The cell of row in column 0 of table, in window coordinates (the row's place when it is empty).
  QRect cellInWindow(RestorableTableView& table, int row) const {
    const int height = table.verticalHeader()->defaultSectionSize();
    const QRect cell(table.columnViewportPosition(0), row * height, table.columnWidth(0), height);
    return QRect(table.viewport()->mapTo(window.get(), cell.topLeft()), cell.size()).adjusted(2, 2, -2, -2);
  }
};

TEST_F(MarkerPanePicture, ThreeMarkersTheFirstSelectedWithTwoFragmentsThenThree) {
  openFragmentPane(ions);
  openMarkerPane(serum);
  QApplication::processEvents();
  RestorableTableView& fragments = *markerPane->fragmentIonTable();
  RestorableTableView& markers = *markerPane->molecularMarkerTable();
  ASSERT_EQ(markerManager->molecularMarkersController().count(), 3U);
  ASSERT_EQ(markerManager->firstSelectedMarker(), markerA);
  ASSERT_EQ(fragments.model()->rowCount(), 2);
  const QImage before = picture();
  saveScreenshot(before, "marker-pane");
  for (int row = 0; row < 3; ++row) EXPECT_GT(inkIn(before, cellInWindow(markers, row)), 20) << "marker row " << row;
  EXPECT_GT(inkIn(before, cellInWindow(fragments, 0)), 20);
  EXPECT_GT(inkIn(before, cellInWindow(fragments, 1)), 20);
  EXPECT_EQ(inkIn(before, cellInWindow(fragments, 2)), 0);
  // The first marker's row shows in the highlight colour.
  EXPECT_GT(before.pixelColor(cellInWindow(markers, 0).topRight()).hsvSaturation(), 100);
  const QRect title(markerPane->titleLabel()->mapTo(window.get(), QPoint(0, 0)), markerPane->titleLabel()->size());
  EXPECT_GT(inkIn(before, title), 100);
  EXPECT_EQ(markerPane->titleLabel()->text(), "Molecular Marker Group: Serum A (3 markers, 6 fragments) ");
  EXPECT_EQ(fragmentPane->titleLabel()->text(), "Fragment Ion Group (3)");

  markerPane->add(&fragments);
  ASSERT_EQ(fragments.model()->rowCount(), 3);
  const QImage after = picture();
  saveScreenshot(after, "marker-pane-added");
  // The new fragment (m/z 0) sorts first and is selected (its row in the highlight colour); the old
  // two follow.
  const QColor highlight = after.pixelColor(cellInWindow(fragments, 0).topRight());
  EXPECT_GT(highlight.hsvSaturation(), 100);
  for (int row = 0; row < 3; ++row) EXPECT_GT(inkIn(after, cellInWindow(fragments, row)), 20) << "fragment row " << row;
  EXPECT_EQ(markerPane->titleLabel()->text(), "Molecular Marker Group: Serum A (3 markers, 7 fragments) ");
}

}  // namespace
}  // namespace tessivane::testing
