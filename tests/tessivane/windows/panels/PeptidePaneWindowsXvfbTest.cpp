// What a search result's peptide pane opens from its table's menu, on a real X server with the
// application's own windows and sheets: the isotope distribution window of the result, whose bar of a
// peptide shows its isotope pattern in a spectrum pane below the table, and the residue replacement
// sheet, which rewrites the result's sequences. Screenshot peptide-pane-isotope-window.png.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "platform/settings/UserDefaults.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/panels/AAReplacementController.h"
#include "tessivane/windows/panels/IsotopeDistributionViewController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindowController.h"
#include "tessivane/windows/panels/IsotopeDistributionWindows.h"
#include "tessivane/windows/panels/PaneSheets.h"
#include "tessivane/windows/panels/rules/IsotopeBarPicture.h"

namespace tessivane::testing {
namespace {

class PeptidePaneWindowsOnScreen : public PeptideQuantityWorld {
protected:
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
    paneEnvironment.windowServices->setIsotopeDistributionWindows(&windows);
    paneEnvironment.windowServices->setPaneSheets(&sheets);
  }
  void TearDown() override {
    for (const auto& controller : windows.windowControllers()) controller->close();
    QApplication::processEvents();
    PeptideQuantityWorld::TearDown();
  }

  // The item titled title of the peptide table's menu, enabled as when the menu opens.
  QAction* menuItem(const char* title) const {
    QMenu* menu = pane->contextMenu();
    if (menu == nullptr) return nullptr;
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
      if (action->text() == QString::fromUtf8(title)) return action;
    return nullptr;
  }

  ColorManager colours{UserDefaults::standard()};
  IsotopeDistributionWindows windows{[this] { return colours.colorStack(); }};
  PaneSheets sheets{[] { return true; }, [this]() -> QWidget* { return window.get(); }};
};

TEST_F(PeptidePaneWindowsOnScreen, TheTablesMenuOpensTheResultsIsotopeWindowAndResidueSheet) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), guiWaitLimitMs));
  QAction* isotopes = menuItem("Isotope Distribution");
  ASSERT_NE(isotopes, nullptr);
  ASSERT_TRUE(isotopes->isEnabled());
  isotopes->trigger();
  IsotopeDistributionWindowController* controller = windows.windowControllerFor(result);
  ASSERT_NE(controller, nullptr) << "the window of the result";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window(), guiWaitLimitMs));
  IsotopeDistributionViewController& content = controller->isotopeDistributionViewController();
  ASSERT_EQ(content.ionsController().count(), 2u) << "both peptides, none selected";
  std::size_t peptideRow = 0;
  while (peptideRow < 2 && content.ionsController().objectAtArrangedIndex(peptideRow).name != "PEPTIDEK") ++peptideRow;
  ASSERT_LT(peptideRow, 2u);
  const std::string runColumn = quantityColumn();
  ASSERT_NE(content.cellAt(peptideRow, runColumn), nullptr);
  EXPECT_FALSE(content.cellAt(peptideRow, runColumn)->isotopeRatios.empty()) << "measured in the run";

  // A click on the peptide's bar: its isotope pattern in a spectrum pane below the peptide pane.
  RestorableTableView& table = content.isotopesTableView();
  const QModelIndex bar = content.model().index(static_cast<int>(peptideRow), content.model().columnIndex(runColumn));
  const QRect cell = table.visualRect(bar);
  const QSize picture(IsotopeBarPicture::width, IsotopeBarPicture::height);
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, CellDelegate::pictureRect(cell, picture).center());
  QApplication::processEvents();
  auto* spectrum = dynamic_cast<Spectrum_Display*>(linkedPane(LinkKind::IonSpectrum));
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(grid->viewLocation(*spectrum).y, grid->viewLocation(*pane).y + 1.0);
  QApplication::processEvents();
  const QImage paneShot = window->grab().toImage();
  const QImage windowShot = controller->window()->grab().toImage();
  QImage both(paneShot.width() + windowShot.width() + 12, std::max(paneShot.height(), windowShot.height()),
              QImage::Format_ARGB32);
  both.fill(Qt::white);
  {
    QPainter painter(&both);
    painter.drawImage(0, 0, paneShot);
    painter.drawImage(paneShot.width() + 12, 0, windowShot);
  }
  saveScreenshot(both, "peptide-pane-isotope-window");

  // The residue replacement sheet on the pane's window: an acetylated N-terminus on every peptide.
  QAction* replace = menuItem("Replace Amino Acids\u2026");
  ASSERT_NE(replace, nullptr);
  replace->trigger();
  ASSERT_FALSE(sheets.aaReplacementControllers().empty());
  AAReplacementController& replacement = *sheets.aaReplacementControllers().back();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(replacement.window(), guiWaitLimitMs));
  replacement.window()->findChild<QComboBox*>("nTerminalResiduesController")->setCurrentText("Ace");
  replacement.window()->findChild<QPushButton*>("executeReplacement")->click();
  QApplication::processEvents();
  EXPECT_EQ(peptide->sequence(), "(Ace)PEPTIDEK");
  EXPECT_EQ(lonely->sequence(), "(Ace)LONELYK");
  const QModelIndex sequence =
      pane->tableModel()->index(static_cast<int>(rowOf(peptide)), pane->tableModel()->columnIndex("sequence"));
  EXPECT_EQ(sequence.data(Qt::DisplayRole).toString(), "(Ace)PEPTIDEK") << "the table shows the new sequences";
}

}  // namespace
}  // namespace tessivane::testing
