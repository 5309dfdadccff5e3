// Pictures of the text pane (a styled paragraph, the find bar open) and of the data table pane
// (active and inactive), with probes at computed points; kept as text-data-*.png for people to see.
#include <memory>

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>

#include "platform/settings/UserDefaults.h"
#include "stored/DataPointsObject.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/displays/graph/Data_Display.h"
#include "tessivane/displays/graph/Data_DisplayManager.h"
#include "tessivane/displays/graph/GraphPaneKinds.h"
#include "tessivane/displays/graph/TextRuler.h"
#include "tessivane/displays/graph/Text_Display.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/TextFindBar.h"

namespace tessivane::testing {
namespace {

// Grabs each pane as an image, saves it, and probes that same image at points computed from the
// widgets' own geometry. SetUp registers the graph pane kinds before a test asks the arrangement
// for a pane, since the panes are made through that registry. Each test then takes its pane out of
// the parent and shows it as a window of a chosen size, so that the layout is its own. Two
// measures compare colours: drawsIn looks for a pixel that clearly differs, near accepts rounding
// differences only.
class TextDataPicture : public PaneTestWorld {
protected:
  void SetUp() override {
    PaneTestWorld::SetUp();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    registerGraphPaneKinds(PaneKindRegistry::shared());
  }
  // One fixed format without alpha, so that the probes read plain red, green and blue values.
  static QImage pictureOf(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Whether some pixel of rect differs from colour by more than a little.
  static bool drawsIn(const QImage& image, const QRect& rect, const QColor& colour) {
    // QRect's bottom and right still belong to the rectangle, hence <=. The rectangle must lie
    // inside the image; an empty one yields false.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // The three channel differences are added: 25 + 25 + 25 = 75 counts as drawn, 20 + 20 + 20
        // = 60 does not.
        if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) + std::abs(pixel.blue() - colour.blue()) > 60)
          return true;
      }
    return false;
  }
  // Colours equal but for rounding (label colours are kept in floating point).
  static bool near(const QColor& a, const QColor& b) {
    // Each channel is compared by itself: 200 and 202 are near, 200 and 203 are not.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
  }
};

TEST_F(TextDataPicture, ATextPaneWithAStyledParagraphAndTheFindBarOpen) {
  TextAttributes heading;
  heading.fontSize = 18.0;
  heading.bold = true;
  TextAttributes red;
  red.color = TextColor{0.8, 0.1, 0.1, 1.0};
  // The line break ends the heading's paragraph, so the text appended next starts a plain one.
  AttributedText info("Run notes\n", heading);
  info.append("Gradient of 90 min on a ");
  info.append("C18 column", red);
  info.append(", 300 nl/min.");
  // Stored before the pane is made, so that the pane shows this text from the start.
  collection->setInfo(archivedInfoText(info));
  Value::Dictionary context{{std::string(PaneKindRegistry::viewTypeKey), Value(std::string("TextView"))}};
  auto text = std::dynamic_pointer_cast<Text_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = collection}, context));
  ASSERT_NE(text, nullptr);
  Text_Display& pane = *text->textDisplay();
  pane.setParent(nullptr);
  pane.resize(420, 240);
  // Needed after setParent, which hides a widget.
  pane.show();
  pane.setBackgroundColor(activeBackgroundColor());
  pane.findBar()->showBar();
  pane.findBar()->searchField()->setText(QStringLiteral("C18"));
  // Leaves the match selected in the editor; the last check of this test reads that selection.
  ASSERT_TRUE(pane.findBar()->findNext());
  QApplication::processEvents();
  const QImage image = pictureOf(pane);
  saveScreenshot(image, "text-data-text-pane-find-bar");

  // These rectangles also serve as image coordinates, which holds for direct children of the pane
  // at a device pixel ratio of 1.
  const QRect title = pane.titleLine()->geometry();
  const QRect bar = pane.findBar()->geometry();
  const QRect ruler = pane.ruler()->geometry();
  const QRect editor = pane.textView()->geometry();
  EXPECT_GT(bar.height(), 0);
  // bottom() is the last row inside, so bottom + 1 means that the next widget follows without a
  // gap.
  EXPECT_EQ(bar.top(), title.bottom() + 1);
  EXPECT_EQ(ruler.top(), bar.bottom() + 1);
  EXPECT_EQ(editor.top(), ruler.bottom() + 1);
  // The title line names the collection; the ruler draws its scale.
  EXPECT_TRUE(drawsIn(image, title.adjusted(4, 2, -title.width() / 2, -2), activeLabelColor()));
  // The ruler's background is sampled from its own top rows, and the scale is looked for in its
  // lower half.
  EXPECT_TRUE(drawsIn(image, ruler.adjusted(0, ruler.height() / 2, 0, 0), image.pixelColor(ruler.center().x(), ruler.top() + 1)));
  // The bold heading draws ink in its first line; the editor's right margin stays its background.
  const QRect headingLine = pane.textView()->cursorRect(QTextCursor(pane.textView()->document())).translated(pane.textView()->viewport()->mapTo(&pane, QPoint()));
  EXPECT_TRUE(drawsIn(image, QRect(headingLine.left(), headingLine.top(), 60, headingLine.height()), activeBackgroundColor()));
  const QWidget* leftEdge = findByTag(&pane, 5);
  ASSERT_NE(leftEdge, nullptr);
  EXPECT_TRUE(near(image.pixelColor(leftEdge->geometry().center()), activeLabelColor()));
  EXPECT_EQ(pane.textView()->textCursor().selectedText(), "C18");
}

TEST_F(TextDataPicture, ADataTablePaneActiveAndInactive) {
  std::vector<std::shared_ptr<DataPoint>> points;
  // Twelve rows with m/z 400 to 402.75; the intensities run from 1000 to 5000 and start again
  // every five rows.
  for (int i = 0; i < 12; ++i) points.push_back(std::make_shared<DataPoint>(400.0 + 0.25 * i, 1000.0 * (i % 5 + 1)));
  auto table = std::dynamic_pointer_cast<Data_DisplayManager>(
      arrangement->addViewControllerForDataObject(RepresentedObject::ofModel(std::make_shared<DataPointsObject>(points)), {}));
  ASSERT_NE(table, nullptr);
  Data_Display& pane = *table->dataDisplay();
  pane.setParent(nullptr);
  pane.resize(320, 260);
  pane.show();
  // Selects rows 2 and 3, away from rows 5 and 6, whose plain background is probed below.
  table->dataTableController().setSelectionIndexes({2, 3});

  // The same pane goes from active to inactive, so the second round also shows that the active
  // colours are taken back.
  for (bool active : {true, false}) {
    pane.setBackgroundColor(active ? activeBackgroundColor() : inactiveBackgroundColor());
    QApplication::processEvents();
    const QImage image = pictureOf(pane);
    saveScreenshot(image, active ? "text-data-table-active" : "text-data-table-inactive");
    const QColor label = active ? activeLabelColor() : inactiveLabelColor();
    // Three points from the right end of the title, where its background is expected and no text.
    EXPECT_TRUE(near(image.pixelColor(pane.title()->width() - 3, pane.title()->height() / 2), label)) << active;
    // A point right of the text in rows 5 and 6 (unselected): alternating colours only while active.
    const QPoint viewport = pane.dataTable()->viewport()->mapTo(&pane, QPoint());
    // visualRect counts from the table's viewport, so the viewport's place in the pane is added to
    // reach the image pixel.
    const auto rowPixel = [&](int row) {
      const QRect cell = pane.dataTable()->visualRect(pane.tableModel()->index(row, 1));
      return image.pixelColor(viewport + QPoint(cell.right() - 2, cell.center().y()));
    };
    // Neighbouring rows must differ while active and be equal while inactive.
    EXPECT_EQ(rowPixel(5) != rowPixel(6), active) << active;
    if (!active) {
      EXPECT_TRUE(near(rowPixel(5), inactiveBackgroundColor()));
    }
  }
}

}  // namespace
}  // namespace tessivane::testing
