// Pictures of the marker set pane (two sets over two runs: quantities and detection discs in the set
// table) and of the molecular reference pane (two references, the residue pop-up open on the second
// row). Probes find the discs' colours and the quantities' ink at the cells' places, the colour
// swatch of each reference, and "Terminus" as the pop-up's last item. Kept as marker-set-pane.png
// and reference-pane.png for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/markers/MarkerSetPaneWorld.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

class MarkerSetPanePicture : public MarkerSetPaneWorld {
protected:
  void SetUp() override {
    MarkerSetPaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The cell of row and column in window coordinates.
  QRect cellInWindow(RestorableTableView& table, int row, int column) const {
    const QRect cell = table.visualRect(table.model()->index(row, column));
    return QRect(table.viewport()->mapTo(window.get(), cell.topLeft()), cell.size());
  }
  // Pixels of rect far in grey from the colour at its right end.
  static int inkIn(const QImage& image, const QRect& rect) {
    int ink = 0;
    const QRect inside = rect.adjusted(2, 2, -2, -2).intersected(image.rect());
    if (inside.isEmpty()) return 0;
    const int background = qGray(image.pixel(inside.right(), inside.center().y()));
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (std::abs(qGray(image.pixel(x, y)) - background) > 80) ++ink;
    return ink;
  }
  // Whether rect holds a pixel near colour.
  static bool holds(const QImage& image, const QRect& rect, const QColor& colour) {
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QColor seen = image.pixelColor(x, y);
        if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) + std::abs(seen.blue() - colour.blue()) < 30)
          return true;
      }
    return false;
  }
};

TEST_F(MarkerSetPanePicture, TwoSetsOverTwoRunsWithTheirQuantitiesAndDiscs) {
  openSetPane();
  window->resize(1100, 700);
  QApplication::processEvents();
  RestorableTableView& table = *setPane->markerSetTable();
  ArrayControllerModel& sets = *setPane->markerSetModel();
  // No set selected: the current set is the last, Beta.
  const QImage shot = picture();
  saveScreenshot(shot, "marker-set-pane");
  const int betaRow = static_cast<int>(*setManager->rowOfMarkerSet(beta));
  const int alphaRow = static_cast<int>(*setManager->rowOfMarkerSet(alpha));
  const std::string u1 = uri(*run1);
  const std::string u2 = uri(*run2);
  EXPECT_GT(inkIn(shot, cellInWindow(table, alphaRow, sets.columnIndex(u1))), 10);
  EXPECT_GT(inkIn(shot, cellInWindow(table, alphaRow, sets.columnIndex("name"))), 20);
  struct Disc {
    int row;
    std::string column;
    NamedColor colour;
  };
  for (const Disc& disc : {Disc{alphaRow, u1 + "-Detection", NamedColor::systemRed}, Disc{alphaRow, u2 + "-Detection", NamedColor::systemRed},
                           Disc{betaRow, u1 + "-Detection", NamedColor::systemOrange}, Disc{betaRow, u2 + "-Detection", NamedColor::systemGreen}})
    EXPECT_TRUE(holds(shot, cellInWindow(table, disc.row, sets.columnIndex(disc.column)), NamedColors::color(disc.colour)))
        << "row " << disc.row << " " << disc.column;
  // The marker table shows the current set's two markers.
  EXPECT_EQ(setPane->markerModel()->rowCount(), 2);
  EXPECT_EQ(setPane->titleLabel()->text(), "Molecular Marker Group: Serum A (2 marker sets with 3 markers and 6 fragments) ");
  // The pane control sits in the set table's top right corner.
  const QRect controls = setPane->paneControls().view()->geometry();
  const QRect tableInPane(table.mapTo(setPane, QPoint(0, 0)), table.size());
  EXPECT_TRUE(tableInPane.contains(controls.center()));
  EXPECT_GT(controls.center().x(), tableInPane.center().x());
}

TEST_F(MarkerSetPanePicture, TwoReferencesWithTheResiduePopUpOpenOnTheSecondRow) {
  openReferencePane();
  arg10->setColor(Color::sRGB(0.9, 0.1, 0.1));
  lys8->setColor(Color::sRGB(0.1, 0.3, 0.9));
  RestorableTableView& table = *referencePane->molecularReferencesTable();
  ArrayControllerModel& model = *referencePane->referenceModel();
  model.reloadData();
  const QModelIndex residue = model.index(1, model.columnIndex("basedUpon"));
  table.setCurrentIndex(residue);
  table.edit(residue);
  QApplication::processEvents();
  auto* popUp = table.findChild<QComboBox*>();
  ASSERT_NE(popUp, nullptr);
  ASSERT_GT(popUp->count(), 20);
  EXPECT_EQ(popUp->itemText(popUp->count() - 1), "Terminus");
  EXPECT_EQ(popUp->currentText(), "K");  // Lys8 is the second row by name
  popUp->showPopup();
  QApplication::processEvents();
  // The open list is a window of its own: drawn onto the pane's picture where it stands.
  QImage shot = picture();
  QWidget* list = popUp->view()->window();
  ASSERT_TRUE(list->isVisible());
  {
    QPainter painter(&shot);
    painter.drawImage(window->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab().toImage());
  }
  saveScreenshot(shot, "reference-pane");
  const int colourColumn = model.columnIndex("color");
  EXPECT_TRUE(holds(shot, cellInWindow(table, 0, colourColumn), NamedColors::resolve(arg10->color())));
  EXPECT_TRUE(holds(shot, cellInWindow(table, 1, colourColumn), NamedColors::resolve(lys8->color())));
  EXPECT_FALSE(holds(shot, cellInWindow(table, 0, colourColumn), NamedColors::resolve(lys8->color())));
  EXPECT_EQ(referencePane->titleLabel()->text(), "Molecular References (2)");
  popUp->hidePopup();
}

}  // namespace
}  // namespace tessivane::testing
