// The work flow panel and the select-and-scale sheet as widgets over a fake pane: the calibration
// from the table's edit to the stored model and its undo, the info text area sized by the panel's
// rules, closing and the dropped panel, and the sheet's Cancel and OK through the sheet queue.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <cmath>
#include <memory>

#include "FakeSpectrumPane.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/windows/panels/CalibrationWorkFlow.h"
#include "tessivane/windows/panels/SelectAndScaleWindowController.h"
#include "tessivane/windows/panels/SpectrumPanels.h"
#include "tessivane/windows/panels/WorkFlowViewController.h"
#include "tessivane/windows/panels/WorkFlowWindowController.h"
#include "tessivane/windows/panels/rules/WorkFlowViewLayout.h"

namespace tessivane {
namespace {

// Drives the calibration panel and the select-and-scale sheet through SpectrumPanels against a
// fake pane. A test sets the pane's selection or magnifiers, opens a controller with resolver(),
// works its widgets and reads the outcome back from the pane. The resolver looks at paneAlive when
// it is called, so a test can make the pane vanish by clearing the flag. Closing clears the
// controller from SpectrumPanels at once, but the objects behind it may go only when events are
// processed, which is what dropReleasedControllers() is for.
struct PanelFixture {
  FakeSpectrumPane pane;
  bool paneAlive = true;
  SpectrumPanels panels{[] { return true; }};
  QWidget paneWindow;

  PanelFixture() {
    pane.window = &paneWindow;
    pane.model = std::make_shared<SpectrumModel>();
    // The pane holds its model as const, and the cast is allowed because the object was made
    // non-const just above. The coefficients give m/z = 290 + 0.004 x index, so m/z 500 lies at
    // index 52500.
    std::const_pointer_cast<SpectrumModel>(pane.model)->setXAxisModelCoefficients({290.0, 0.004});
  }
  SpectrumPanelOpener::PaneResolver resolver() {
    return [this]() -> SpectrumPaneAccess* { return paneAlive ? &pane : nullptr; };
  }
  // Needs an open panel, as the controller is null otherwise. The button is looked up anew on each
  // call, so no pointer is kept from one level or panel to the next.
  QPushButton* button(const char* name) {
    return panels.workFlowWindowController()->window()->findChild<QPushButton*>(name);
  }
};

void dropReleasedControllers() {
  QCoreApplication::sendPostedEvents();
  // Besides running pending events, qWait() delivers deferred deletions, so objects released
  // through deleteLater() go here too.
  QTest::qWait(0);
}

TEST(WorkFlowPanel, ContinueFromTheTableCalibratesAndUndoRestoresTheModel) {
  PanelFixture f;
  // Two ranges 0.2 wide, centred on m/z 500 and 900; they become the two rows of the table.
  f.pane.selection = {Rect{499.9, 0.0, 0.2, 100.0}, Rect{899.9, 0.0, 0.2, 100.0}};
  f.panels.startCalibrationWorkFlow(f.resolver());
  WorkFlowWindowController* panel = f.panels.workFlowWindowController();
  ASSERT_NE(panel, nullptr);
  // Qt::Tool is made of several bits, some shared with other window types, so the masked value is
  // compared with the whole of it and not just with zero.
  EXPECT_EQ(panel->window()->windowFlags() & Qt::Tool, Qt::Tool);
  // Qt keeps a window's opacity in coarse steps, so it may not come back exactly as set.
  EXPECT_NEAR(panel->window()->windowOpacity(), WorkFlowWindowController::panelOpacity, 0.01);
  WorkFlowViewController& viewController = panel->workFlowViewController();
  EXPECT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationPeakSelection);

  // The same button leads from level to level: here from the peak selection to the values, further
  // down from the values to the finished calibration.
  f.button("doWorkFlowLevelAction")->click();
  ASSERT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationValues);
  auto* table = viewController.flowLevelView()->findChild<QTableView*>("calibrationValuesTable");
  ASSERT_NE(table, nullptr);
  // Attached before the edits, so it also watches the signals setData() sends; a breach of the
  // model's rules ends the test run.
  QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(table->model()->rowCount(), 2);
  EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Desired m/z Value");
  EXPECT_TRUE(table->model()->flags(table->model()->index(0, 1)) & Qt::ItemIsEditable);
  ASSERT_TRUE(table->model()->setData(table->model()->index(0, 1), "500.1", Qt::EditRole));
  ASSERT_TRUE(table->model()->setData(table->model()->index(1, 1), "900.2", Qt::EditRole));

  // Holding the old model keeps its address from being used again, so comparing pointers shows
  // truly whether the pane got another model.
  const std::shared_ptr<const SpectrumModel> before = f.pane.model;
  f.button("doWorkFlowLevelAction")->click();
  EXPECT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationDone);
  ASSERT_NE(f.pane.model, before);
  // The index of the old m/z 500, (500 - 290) / 0.004 = 52500, must now read 500.1, the value
  // typed in the first row. Rounding guards against a quotient just below the whole number.
  EXPECT_NEAR(f.pane.model->xForIndex(std::llround((500.0 - 290.0) / 0.004)), 500.1, 1e-6);
  f.pane.undoManager.undo();
  // Undo must put back the very same object, not an equal copy.
  EXPECT_EQ(f.pane.model, before);
}

TEST(WorkFlowPanel, TheInfoTextAreaHasTheHeightOfThePanelsRules) {
  PanelFixture f;
  f.panels.startCalibrationWorkFlow(f.resolver());
  WorkFlowViewController& viewController = f.panels.workFlowWindowController()->workFlowViewController();
  const WorkFlow& flow = *viewController.representedObject();
  const QSizeF oneLine = TextRunLayout(flow.currentInfoText()).size();
  // Measured from the flow's own text and the font of its last run, so the expected height follows
  // when the wording changes.
  const InfoTextMetrics metrics{
      false,
      {oneLine.width(), oneLine.height()},
      double(TextRunLayout::fontFor(flow.currentInfoText().runs().back().attributes).pixelSize())};
  const QWidget* levelView = viewController.flowLevelView();
  ASSERT_NE(levelView, nullptr);
  // The rules give a fractional height, and the widget's whole pixels are rounded up so the last
  // line is not cut.
  EXPECT_EQ(viewController.infoTextView()->height(),
            int(std::ceil(workFlowInfoTextHeight(metrics, levelView->width()))));
  EXPECT_EQ(viewController.infoTextView()->width(), levelView->width());
  EXPECT_EQ(viewController.flowLevelViewContainer()->size(), levelView->size());
}

TEST(WorkFlowPanel, CancelClosesThePanelWhichIsDroppedAndTheNextRequestMakesANewOne) {
  PanelFixture f;
  f.panels.startCalibrationWorkFlow(f.resolver());
  // A weak pointer, since a shared one would itself keep the flow alive and expired() could not
  // become true.
  std::weak_ptr<WorkFlow> flow = f.panels.workFlowWindowController()->workFlowViewController().representedObject();
  f.button("cancelWorkFlow")->click();
  EXPECT_EQ(f.panels.workFlowWindowController(), nullptr);
  dropReleasedControllers();
  EXPECT_TRUE(flow.expired());
  f.panels.startCalibrationWorkFlow(f.resolver());
  EXPECT_NE(f.panels.workFlowWindowController(), nullptr);

  // A pane that is gone opens nothing.
  f.panels.workFlowWindowController()->close();
  dropReleasedControllers();
  f.paneAlive = false;
  f.panels.startCalibrationWorkFlow(f.resolver());
  EXPECT_EQ(f.panels.workFlowWindowController(), nullptr);
}

TEST(SelectAndScaleSheet, CancelRestoresTheMagnifiersAndOkKeepsThem) {
  for (bool ok : {false, true}) {
    // A new fixture for each pass, so the magnifiers kept by OK cannot leak into another pass.
    PanelFixture f;
    const Rect opening{1000.0, 5.0, 20.0, 2.0};
    f.pane.shownMagnifiers = {opening};
    f.pane.selection = {Rect{810.0, 0.0, 10.0, 100.0}};
    f.panels.beginSelectAndScaleSheet(f.resolver());
    SelectAndScaleWindowController* sheet = f.panels.selectAndScaleWindowController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NEAR(sheet->window()->windowOpacity(), SelectAndScaleWindowController::sheetOpacity, 0.01);
    EXPECT_EQ(qobject_cast<QLineEdit*>(findByTag(sheet->window(), 1))->text(), "810");
    EXPECT_EQ(findByTag(sheet->window(), 6)->toolTip(), "Remove all y amplifications");
    auto* amplification = qobject_cast<QLineEdit*>(findByTag(sheet->window(), 3));
    amplification->setText("3");
    // setText() does not send editingFinished, so it is sent by hand to make the sheet take the
    // value.
    emit amplification->editingFinished();
    // The new magnifier shows in the pane while the sheet is still open, which gives Cancel
    // something to take back.
    EXPECT_EQ(f.pane.shownMagnifiers.size(), 2u);
    if (ok) {
      sheet->executeSelectScaleSheet();
    } else {
      sheet->cancelSelectScaleSheet();
    }
    EXPECT_EQ(f.panels.selectAndScaleWindowController(), nullptr) << ok;
    dropReleasedControllers();
    if (ok) {
      // The new magnifier comes first, with the position and width of the selection (810 and 10),
      // the pane's lowest intensity as its base and the typed 3 as its height.
      EXPECT_EQ(f.pane.shownMagnifiers.front(), (Rect{810.0, f.pane.lowestIntensity, 10.0, 3.0}));
    } else {
      EXPECT_EQ(f.pane.shownMagnifiers, std::vector<Rect>{opening});
    }
  }
}

TEST(SelectAndScaleSheet, TheNextSheetEndsTheOneBeforeAsCancelWould) {
  PanelFixture f;
  const Rect opening{1000.0, 5.0, 20.0, 2.0};
  f.pane.shownMagnifiers = {opening};
  f.pane.selection = {Rect{810.0, 0.0, 10.0, 100.0}};
  f.panels.beginSelectAndScaleSheet(f.resolver());
  SelectAndScaleWindowController* first = f.panels.selectAndScaleWindowController();
  auto* amplification = qobject_cast<QLineEdit*>(findByTag(first->window(), 3));
  amplification->setText("3");
  emit amplification->editingFinished();
  // Makes sure there is a change to take back; without it the check after the second sheet would
  // pass for nothing.
  ASSERT_EQ(f.pane.shownMagnifiers.size(), 2u);

  f.panels.beginSelectAndScaleSheet(f.resolver());
  SelectAndScaleWindowController* second = f.panels.selectAndScaleWindowController();
  ASSERT_NE(second, nullptr);
  // Lets the first sheet go while the second is open. Its late release must not clear the second,
  // as the check on the controller below shows; first must not be used from here on.
  dropReleasedControllers();
  EXPECT_EQ(f.pane.shownMagnifiers, std::vector<Rect>{opening});
  EXPECT_EQ(f.panels.selectAndScaleWindowController(), second);
  second->cancelSelectScaleSheet();
  EXPECT_EQ(f.panels.selectAndScaleWindowController(), nullptr);
}

}  // namespace
}  // namespace tessivane
