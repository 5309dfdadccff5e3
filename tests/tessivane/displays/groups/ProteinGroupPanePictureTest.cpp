// A picture of the protein group pane: two proteins over five peptides, quantified in two
// chromatograms. A protein row dragged onto a stand-in pane delivers "ProteinObjects"; a peptide
// quantity stored from the pane redraws its protein's cell, whose text pixels differ before and
// after. Kept as protein-group-pane.png for people to look at.
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>

#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/displays/groups/ProteinGroup_Display.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// A pane that takes drops and keeps the types of the last one.
class StandInPane : public QWidget {
public:
  StandInPane() { setAcceptDrops(true); }
  QStringList delivered;

  void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    delivered = event->mimeData()->formats();
    event->acceptProposedAction();
  }
};

class ProteinGroupPanePicture : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  // The dark (text) pixels of rect.
  static int inkIn(const QImage& image, const QRect& rect) {
    int ink = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x)
        if (qGray(image.pixel(x, y)) < 110) ++ink;
    return ink;
  }
};

TEST_F(ProteinGroupPanePicture, TwoProteinsOverFivePeptidesInTwoChromatograms) {
  auto* kin2 = insert<Protein>("Protein");
  kin2->setName("KIN2");
  kin2->setInfo("Second kinase");
  kin2->setProteinGroup(kinases);
  Peptide* lone = peptide("LONEK", 2, kin2);
  peptide("PAIREDR", 3, kin2);
  ASSERT_TRUE(lone->setIonVolumeValue(300.0, 1, *run2).has_value());
  kinases->setChromatogramGroup(runs);
  for (Protein* protein : kinases->proteins()) protein->recalculateAllProteinQuantities();
  ASSERT_TRUE(context().save().has_value());

  auto manager = show<ProteinGroup_DisplayManager>(kinases, "");
  ASSERT_NE(manager, nullptr);
  ProteinGroup_Display* pane = manager->proteinGroupDisplay();
  pane->setParent(nullptr);
  pane->resize(820, 420);
  pane->show();
  QApplication::processEvents();
  ASSERT_EQ(manager->proteinTableController().count(), 2u);
  ASSERT_EQ(manager->peptideTableController().count(), 5u);
  ASSERT_GE(pane->proteinTableModel()->columnIndex(plainColumn(run1)), 0);
  ASSERT_GE(pane->proteinTableModel()->columnIndex(plainColumn(run2)), 0);

  // A protein row onto a stand-in pane.
  StandInPane target;
  target.resize(100, 100);
  target.show();
  std::unique_ptr<QMimeData> drag = manager->pasteboardWriterForProteinRows({*manager->rowOfProtein(kin2)});
  ASSERT_NE(drag, nullptr);
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::LinkAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
  target.dropEvent(&drop);  // as the drag would end over it
  EXPECT_TRUE(target.delivered.contains(pasteboardType("ProteinObjects"))) << target.delivered.join(' ').toStdString();

  // The protein cell before and after a peptide quantity is stored.
  RestorableTableView* table = pane->proteinTable();
  const QModelIndex cell = pane->proteinTableModel()->index(static_cast<int>(*manager->rowOfProtein(kin2)),
                                                            pane->proteinTableModel()->columnIndex(plainColumn(run1)));
  const QRect inViewport = table->visualRect(cell);
  const QRect inPane(table->viewport()->mapTo(pane, inViewport.topLeft()), inViewport.size());
  const int before = inkIn(pane->grab().toImage().convertToFormat(QImage::Format_RGB32), inPane);
  manager->setIonVolumeValue(987654.0, *lone, 1, *run1, nullptr);
  QApplication::processEvents();
  const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "protein-group-pane");
  const int after = inkIn(picture, inPane);
  EXPECT_GT(before, 0) << "the formatted 0";
  EXPECT_GT(after, before) << "the longer number drawn after the change";
  pane->close();
}

}  // namespace
}  // namespace tessivane::testing
