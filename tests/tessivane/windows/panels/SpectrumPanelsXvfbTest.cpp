// The work flow panel and the select-and-scale sheet on a real X server over the application's
// store stack: a stored spectrum of a synthetic run with a known linear axis, shown by a stand-in
// pane. The panel at level 2 with two records calibrates on Continue (the saved model changes, undo
// restores it); the info text area has the height of the panel's rules; the sheet's Cancel restores
// the magnifiers. Screenshots calibration-work-flow.png and select-and-scale-sheet.png. The same
// calibration started from the View menu over a real spectrum pane, with its peaks selected in the pane:
// calibration-on-spectrum-pane.png; then its select-and-scale sheet: select-and-scale-on-spectrum-pane.png.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "FakeSpectrumPane.h"
#include "platform/core/UndoManager.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/windows/panels/SelectAndScaleWindowController.h"
#include "tessivane/windows/panels/SpectrumPanels.h"
#include "tessivane/windows/panels/WorkFlowViewController.h"
#include "tessivane/windows/panels/WorkFlowWindowController.h"
#include "tessivane/windows/panels/rules/WorkFlowViewLayout.h"

namespace tessivane::testing {
namespace {

// A pane over a stored spectrum of a run: its model is the run's model, and a changed one is stored
// with the run.
class StoredSpectrumPane final : public FakeSpectrumPane {
public:
  // Keeps a reference, so the spectrum has to outlive the pane.
  explicit StoredSpectrumPane(SpectrumSingle& spectrum) : spectrum_(spectrum) {}
  // Asks the spectrum anew on each call, so a model stored by saveChangedSpectrumModel is seen by
  // the next reader.
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return spectrum_.spectrumModel(); }
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> changed) override {
    // The run's model is replaced when the spectrum belongs to a run; a spectrum without one
    // receives the model itself.
    if (Chromatogram* run = spectrum_.chromatogram())
      run->setSpectrumModel(std::move(changed));
    else
      spectrum_.setMySpectrumModel(std::move(changed));
    ++modelSaves;
  }

private:
  SpectrumSingle& spectrum_;
};

// The grid of a pane window as far as the calibration asks: the window's undo manager.
class UndoOnlyGrid final : public PaneGridHost {
public:
  DataCollection* representedCollection() const override { return nullptr; }
  // There is no arrangement to return a reference to, so an unexpected call ends the test program
  // at once.
  PaneArrangement& arrangement() const override { std::abort(); }
  UndoManager& undoManager() const override { return undo; }
  DisplayPane* activeView() const override { return nullptr; }
  void setActiveView(DisplayPane*) override {}
  void activatePaneOfView(QWidget*) override {}
  DisplayPane* paneOfView(QWidget*) const override { return nullptr; }
  Point viewLocation(const DisplayPane&) const override { return {0.0, 0.0}; }
  Managers visibleViewControllersArray() const override { return {}; }
  Managers hiddenViewControllers() const override { return {}; }
  std::vector<DisplayPane*> visibleViews() const override { return {}; }
  void hideView(DisplayPane&) override {}
  void unhideViews(const std::vector<DisplayPane*>&) override {}
  void focusView(DisplayPane&) override {}
  void unfocusView(DisplayPane&) override {}
  void removeView(DisplayPane&) override {}
  void addViewOfViewControllerAsColumnBeforeColumnInRow(const std::shared_ptr<DisplayPane_DisplayManager>&, std::size_t,
                                                        std::size_t) override {}
  void addViewOfViewControllerAsRowBeforeRow(const std::shared_ptr<DisplayPane_DisplayManager>&, std::size_t) override {}
  bool respondsToAction(std::string_view) const override { return false; }
  void performAction(std::string_view, QObject*) override {}
  // Mutable because undoManager() is const but has to hand out a manager that can be changed. The
  // test calls undo on it directly.
  mutable UndoManager undo{20};
};

// Window services that only hand out the panels.
class PanelsOnlyServices final : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
};

class SpectrumPanelsOnScreen : public SyntheticRunStoreTest {
protected:
  void SetUp() override {
    // The base class has to set up its store first, because the pane environment is made from its
    // context.
    SyntheticRunStoreTest::SetUp();
    paneEnvironment = testPaneEnvironment(&context());
  }
  Spectrum* storedSpectrum(std::vector<SyntheticIon> ions = {peptideIon(900.45, 2, 0.05, 0.1, 3000.0)}) {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(3, 0.0, 0.05);
    // 1400 steps of 0.005 from 400 cover the range up to about 407, which both tests show. The
    // tests set the same 400 and 0.005 as axis coefficients, so index and x fit together exactly.
    spec.grid = {400.0, 0.005, 1400};
    spec.mzSigma = 0.004;
    spec.ions = std::move(ions);
    SyntheticRun built = savedRun(spec);
    // A fatal assertion cannot be used in a function that returns a value, so an empty run is
    // reported here and returned as null for the caller to assert on.
    EXPECT_FALSE(built.spectra.empty());
    return built.spectra.empty() ? nullptr : built.spectra.front();
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment;
};

TEST_F(SpectrumPanelsOnScreen, CalibrationAndSelectAndScaleSheet) {
  Spectrum* spectrum = storedSpectrum();
  ASSERT_NE(spectrum, nullptr);
  auto known = std::make_shared<SpectrumModel>();
  // Makes the axis exactly linear, x = 400 + 0.005 * index, so the expected values below can be
  // worked out by hand.
  known->setXAxisModelCoefficients({400.0, 0.005});
  ASSERT_NE(spectrum->chromatogram(), nullptr);
  spectrum->chromatogram()->setSpectrumModel(known);
  // Stores the known axis first; the check at the end that nothing is unsaved starts from this
  // state.
  save();

  QWidget paneWindow;
  paneWindow.resize(640, 420);
  paneWindow.setWindowTitle("Spectrum");
  paneWindow.show();
  StoredSpectrumPane pane(*spectrum);
  pane.window = &paneWindow;
  pane.shown = Rect{400.0, 0.0, 7.0, 1000.0};
  // Two narrow selections around 402 and 406 give the two rows of the calibration table.
  pane.selection = {Rect{401.9, 0.0, 0.2, 100.0}, Rect{405.9, 0.0, 0.2, 100.0}};
  SpectrumPanels panels([] { return true; });

  panels.startCalibrationWorkFlow([&pane]() -> SpectrumPaneAccess* { return &pane; });
  WorkFlowWindowController* panel = panels.workFlowWindowController();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window(), guiWaitLimitMs));
  WorkFlowViewController& viewController = panel->workFlowViewController();
  // The same button drives each level: this click opens the table of values, and the next one
  // carries out the calibration.
  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  ASSERT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationValues);
  auto* table = viewController.flowLevelView()->findChild<QTableView*>("calibrationValuesTable");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->model()->rowCount(), 2);
  // Column 1 takes the true value for the peak in that row, so 402 should become 402.01 and 406
  // should become 406.02.
  ASSERT_TRUE(table->model()->setData(table->model()->index(0, 1), "402.01", Qt::EditRole));
  ASSERT_TRUE(table->model()->setData(table->model()->index(1, 1), "406.02", Qt::EditRole));
  QApplication::processEvents();

  // The info text area has the rules' height for its text over the level view.
  const AttributedText& info = viewController.representedObject()->currentInfoText();
  // Laid out without a width limit, the text gives its size on one line, from which the rules work
  // out the height for the actual width.
  const QSizeF oneLine = TextRunLayout(info).size();
  const InfoTextMetrics metrics{false,
                                {oneLine.width(), oneLine.height()},
                                double(TextRunLayout::fontFor(info.runs().back().attributes).pixelSize())};
  // The rules give a fraction and a widget's height is whole pixels; rounding up keeps the last
  // line from being cut.
  EXPECT_EQ(viewController.infoTextView()->height(),
            int(std::ceil(workFlowInfoTextHeight(metrics, viewController.flowLevelView()->width()))));
  saveScreenshot(panel->window()->grab().toImage(), "calibration-work-flow");

  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  EXPECT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationDone);
  save();
  const std::shared_ptr<const SpectrumModel> calibrated = spectrum->spectrumModel();
  // Calibration must hand over a new model object. The known one is shared and is still needed as
  // the state that undo returns to.
  ASSERT_NE(calibrated, known);
  // 402 lies at index 2 / 0.005 = 400 and 406 at index 1200. The quotient is rounded because
  // floating-point division can fall just beside the whole number. The line through both new
  // values has a step of 4.01 / 800 = 0.0050125 and starts at 400.005.
  EXPECT_NEAR(calibrated->xForIndex(std::llround((402.0 - 400.0) / 0.005)), 402.01, 1e-6);
  EXPECT_NEAR(calibrated->xForIndex(std::llround((406.0 - 400.0) / 0.005)), 406.02, 1e-6);
  pane.undoManager.undo();
  // Undo is itself a change to the store, so it is saved before the check that nothing is left
  // unsaved.
  save();
  // Compares the coefficients and not the pointers, so undo may restore an equal model in another
  // object.
  EXPECT_EQ(spectrum->spectrumModel()->calibratedXAxisModelCoefficients(), known->calibratedXAxisModelCoefficients());
  EXPECT_FALSE(context().hasChanges());
  panel->close();
  QApplication::processEvents();

  // The sheet over the pane: an amplification, then Cancel restores the magnifiers of the opening.
  const Rect opening{404.0, 5.0, 1.0, 2.0};
  pane.shownMagnifiers = {opening};
  // A single selection gives the sheet its range, here 402 to 403, so that an amplification alone
  // is enough to make a magnifier.
  pane.selection = {Rect{402.0, 0.0, 1.0, 100.0}};
  panels.beginSelectAndScaleSheet([&pane]() -> SpectrumPaneAccess* { return &pane; });
  SelectAndScaleWindowController* sheet = panels.selectAndScaleWindowController();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window(), guiWaitLimitMs));
  auto* amplification = qobject_cast<QLineEdit*>(findByTag(sheet->window(), 3));
  amplification->setText("4");
  // setText does not emit editingFinished, which normally follows Enter or loss of focus, so the
  // test emits it to make the sheet take the value.
  emit amplification->editingFinished();
  EXPECT_EQ(pane.shownMagnifiers.size(), 2u);
  QApplication::processEvents();
  saveScreenshot(sheet->window()->grab().toImage(), "select-and-scale-sheet");
  sheet->cancelSelectScaleSheet();
  QApplication::processEvents();
  EXPECT_EQ(pane.shownMagnifiers, std::vector<Rect>{opening});
  // Ending the sheet also releases its controller, so the panels have none until the next sheet
  // begins.
  EXPECT_EQ(panels.selectAndScaleWindowController(), nullptr);
}

TEST_F(SpectrumPanelsOnScreen, CalibrationOfARealSpectrumPaneFromTheViewMenu) {
  // Two single peaks at 402.0 and 406.0 on the run's known axis.
  std::vector<SyntheticIon> peaks;
  // One isotope of charge 1 gives one peak instead of a cluster, so the weighted mean over a
  // selection is the peak's own position.
  for (double mz : {402.0, 406.0})
    peaks.push_back(SyntheticIon{.mz = mz, .charge = 1, .isotopeIntensities = {1.0}, .apexTime = 0.05, .height = 2000.0});
  Spectrum* spectrum = storedSpectrum(peaks);
  ASSERT_NE(spectrum, nullptr);
  // Copies the run's model and changes its axis, so whatever else the model holds stays as the run
  // had it.
  auto known = std::make_shared<SpectrumModel>(*spectrum->chromatogram()->spectrumModel());
  known->setXAxisModelCoefficients({400.0, 0.005});
  spectrum->chromatogram()->setSpectrumModel(known);
  save();

  PanelsOnlyServices services;
  SpectrumPanels panels([] { return true; });
  // The services keep a pointer to panels, which is declared later and so destroyed earlier; the
  // last line of the test clears it.
  services.setSpectrumPanels(&panels);
  // Has to be set before the manager is made, because the environment is handed over at that
  // point.
  paneEnvironment.windowServices = &services;
  QWidget paneWindow;
  paneWindow.resize(760, 420);
  paneWindow.setWindowTitle("Spectrum");
  auto* layout = new QVBoxLayout(&paneWindow);
  layout->setContentsMargins(0, 0, 0, 0);
  UndoOnlyGrid grid;
  auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment,
                                                      std::string(Spectrum_DisplayManager::spectrumViewNib), spectrum);
  // Gives the pane the grid's undo manager, so the calibration is undone through grid.undo below.
  manager->setParentViewController(&grid);
  auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
  ASSERT_NE(pane, nullptr);
  layout->addWidget(pane);
  paneWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&paneWindow, guiWaitLimitMs));
  manager->drawSpectrumFromXToX(400.0, 407.0);
  // Each selection reaches 0.05 to both sides of its peak, more than ten times the peak's sigma of
  // 0.004, so it takes in the whole peak.
  pane->selections().addSelectionFromXToX(401.95, 402.05);
  pane->selections().addSelectionFromXToX(405.95, 406.05);

  // The View menu's spectrum submenu as the application makes it, opened over the focused pane.
  MainMenu menu;
  QMenu* spectrumMenu = menu.addViewSubmenu("Spectrum", Spectrum_Display::menuCommands());
  // The menu's commands apply to the focused pane, and a panel or sheet may have taken the
  // activation since. Each call therefore activates the window, focuses the pane and emits
  // aboutToShow, which brings the items up to date without opening the menu.
  const auto viewMenuItem = [&](std::string_view selector) {
    paneWindow.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&paneWindow, guiWaitLimitMs));
    pane->setFocus();
    emit spectrumMenu->aboutToShow();
    return menu.action(selector);
  };
  QAction* calibrate = viewMenuItem(Spectrum_Display::calibrateSpectrumSelector);
  ASSERT_NE(calibrate, nullptr);
  ASSERT_TRUE(calibrate->isEnabled());
  calibrate->trigger();
  WorkFlowWindowController* panel = panels.workFlowWindowController();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window(), guiWaitLimitMs));
  // Placed beside the pane's window with a gap of 12 pixels, so that neither covers the other.
  panel->window()->move(paneWindow.geometry().right() + 12, paneWindow.geometry().top());
  WorkFlowViewController& viewController = panel->workFlowViewController();
  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  ASSERT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationValues);
  auto* table = viewController.flowLevelView()->findChild<QTableView*>("calibrationValuesTable");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->model()->rowCount(), 2);
  // The pane measured its peaks' weighted means.
  EXPECT_NEAR(table->model()->index(0, 0).data().toDouble(), 402.0, 0.01);
  EXPECT_NEAR(table->model()->index(1, 0).data().toDouble(), 406.0, 0.01);
  ASSERT_TRUE(table->model()->setData(table->model()->index(0, 1), "402.01", Qt::EditRole));
  ASSERT_TRUE(table->model()->setData(table->model()->index(1, 1), "406.02", Qt::EditRole));
  QApplication::processEvents();
  saveScreenshot(panel->window()->grab().toImage(), "calibration-on-spectrum-pane");

  // Taken before the click, because the calibration moves the displayed range along with the axis.
  const Rect shownBefore = manager->displayedDataBounds();
  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  EXPECT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationDone);
  const std::shared_ptr<const SpectrumModel> calibrated = spectrum->spectrumModel();
  ASSERT_NE(calibrated, known);
  EXPECT_NEAR(calibrated->xForIndex(std::llround((402.0 - 400.0) / 0.005)), 402.01, 1e-3);
  // The pane shows the same data points under the new axis, and its points moved with it.
  EXPECT_NEAR(manager->displayedDataBounds().x, calibrated->xForIndex(known->indexForX(shownBefore.x)), 1e-6);
  EXPECT_NEAR(pane->spectrumPaneAccess().weightedAverageBetween(401.95, 402.1), 402.01, 0.01);
  QApplication::processEvents();
  QImage both(paneWindow.width() + panel->window()->width() + 12, std::max(paneWindow.height(), panel->window()->height()),
              QImage::Format_ARGB32);
  // A new QImage has undefined pixels, and the gap and the area below the shorter window are not
  // painted over.
  both.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter painter(&both);
    painter.drawImage(0, 0, paneWindow.grab().toImage());
    painter.drawImage(paneWindow.width() + 12, 0, panel->window()->grab().toImage());
  }
  saveScreenshot(both, "calibration-on-spectrum-pane-done");

  grid.undo.undo();
  EXPECT_EQ(spectrum->spectrumModel()->calibratedXAxisModelCoefficients(), known->calibratedXAxisModelCoefficients());
  panel->close();
  QApplication::processEvents();

  // The select-and-scale sheet over the pane: an amplification adds a magnifier, Cancel puts back
  // the magnifiers in force when it opened.
  pane->spectrumPaneAccess().setSelectionFromXToX(405.9, 406.1);
  pane->spectrumPaneAccess().setMagnifiers({Rect{401.8, 0.0, 0.4, 3.0}});
  // Read back from the pane and not written out again, so Cancel is compared with what the pane
  // really held.
  const std::vector<Rect> opening = pane->spectrumPaneAccess().magnifiers();
  ASSERT_EQ(opening.size(), 1u);
  QAction* selectAndScale = viewMenuItem("selectScalePanel:");
  ASSERT_TRUE(selectAndScale->isEnabled());
  selectAndScale->trigger();
  SelectAndScaleWindowController* sheet = panels.selectAndScaleWindowController();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window(), guiWaitLimitMs));
  auto* amplification = qobject_cast<QLineEdit*>(findByTag(sheet->window(), 3));
  ASSERT_NE(amplification, nullptr);
  amplification->setText("4");
  emit amplification->editingFinished();
  // The opening magnifier and the one made from the selection and the factor 4.
  EXPECT_EQ(pane->spectrumPaneAccess().magnifiers().size(), 2u);
  QApplication::processEvents();
  QImage withSheet = paneWindow.grab().toImage();
  {
    QPainter painter(&withSheet);
    const QImage sheetImage = sheet->window()->grab().toImage();
    // The sheet is a window of its own, so its picture is painted into the pane's, centred at the
    // top edge.
    painter.drawImage((withSheet.width() - sheetImage.width()) / 2, 0, sheetImage);
  }
  saveScreenshot(withSheet, "select-and-scale-on-spectrum-pane");
  sheet->cancelSelectScaleSheet();
  QApplication::processEvents();
  EXPECT_EQ(pane->spectrumPaneAccess().magnifiers(), opening);
  // The pointer is cleared while panels still exists, as panels is destroyed before the services.
  services.setSpectrumPanels(nullptr);
}

}  // namespace
}  // namespace tessivane::testing
