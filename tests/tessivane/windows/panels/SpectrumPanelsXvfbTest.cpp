// The work flow panel and the select-and-scale sheet on a real X server over the application's
// store stack: a stored spectrum of a synthetic run with a known linear axis, shown by a stand-in
// pane. The panel at level 2 with two records calibrates on Continue (the saved model changes, undo
// restores it); the info text area has the height of the panel's rules; the sheet's Cancel restores
// the magnifiers. Screenshots calibration-work-flow.png and select-and-scale-sheet.png.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextEdit>
#include <cmath>

#include "FakeSpectrumPane.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "support/gui/GuiTestSupport.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "tessivane/drawing/TextRunLayout.h"
#include "tessivane/ui/FindByTag.h"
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
  explicit StoredSpectrumPane(SpectrumSingle& spectrum) : spectrum_(spectrum) {}
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return spectrum_.spectrumModel(); }
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> changed) override {
    if (Chromatogram* run = spectrum_.chromatogram())
      run->setSpectrumModel(std::move(changed));
    else
      spectrum_.setMySpectrumModel(std::move(changed));
    ++modelSaves;
  }

private:
  SpectrumSingle& spectrum_;
};

class SpectrumPanelsOnScreen : public SyntheticRunStoreTest {
protected:
  Spectrum* storedSpectrum() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(3, 0.0, 0.05);
    spec.grid = {400.0, 0.005, 1400};
    spec.mzSigma = 0.004;
    spec.ions.push_back(peptideIon(900.45, 2, 0.05, 0.1, 3000.0));
    SyntheticRun built = savedRun(spec);
    EXPECT_FALSE(built.spectra.empty());
    return built.spectra.empty() ? nullptr : built.spectra.front();
  }
};

TEST_F(SpectrumPanelsOnScreen, CalibrationAndSelectAndScaleSheet) {
  Spectrum* spectrum = storedSpectrum();
  ASSERT_NE(spectrum, nullptr);
  auto known = std::make_shared<SpectrumModel>();
  known->setXAxisModelCoefficients({400.0, 0.005});
  ASSERT_NE(spectrum->chromatogram(), nullptr);
  spectrum->chromatogram()->setSpectrumModel(known);
  save();

  QWidget paneWindow;
  paneWindow.resize(640, 420);
  paneWindow.setWindowTitle("Spectrum");
  paneWindow.show();
  StoredSpectrumPane pane(*spectrum);
  pane.window = &paneWindow;
  pane.shown = Rect{400.0, 0.0, 7.0, 1000.0};
  pane.selection = {Rect{401.9, 0.0, 0.2, 100.0}, Rect{405.9, 0.0, 0.2, 100.0}};
  SpectrumPanels panels([] { return true; });

  panels.startCalibrationWorkFlow([&pane]() -> SpectrumPaneAccess* { return &pane; });
  WorkFlowWindowController* panel = panels.workFlowWindowController();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window(), guiWaitLimitMs));
  WorkFlowViewController& viewController = panel->workFlowViewController();
  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  ASSERT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationValues);
  auto* table = viewController.flowLevelView()->findChild<QTableView*>("calibrationValuesTable");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->model()->rowCount(), 2);
  ASSERT_TRUE(table->model()->setData(table->model()->index(0, 1), "402.01", Qt::EditRole));
  ASSERT_TRUE(table->model()->setData(table->model()->index(1, 1), "406.02", Qt::EditRole));
  QApplication::processEvents();

  // The info text area has the rules' height for its text over the level view.
  const AttributedText& info = viewController.representedObject()->currentInfoText();
  const QSizeF oneLine = TextRunLayout(info).size();
  const InfoTextMetrics metrics{false,
                                {oneLine.width(), oneLine.height()},
                                double(TextRunLayout::fontFor(info.runs().back().attributes).pixelSize())};
  EXPECT_EQ(viewController.infoTextView()->height(),
            int(std::ceil(workFlowInfoTextHeight(metrics, viewController.flowLevelView()->width()))));
  saveScreenshot(panel->window()->grab().toImage(), "calibration-work-flow");

  panel->window()->findChild<QPushButton*>("doWorkFlowLevelAction")->click();
  EXPECT_EQ(viewController.flowLevelViewKind(), WorkFlowLevelView::calibrationDone);
  save();
  const std::shared_ptr<const SpectrumModel> calibrated = spectrum->spectrumModel();
  ASSERT_NE(calibrated, known);
  EXPECT_NEAR(calibrated->xForIndex(std::llround((402.0 - 400.0) / 0.005)), 402.01, 1e-6);
  EXPECT_NEAR(calibrated->xForIndex(std::llround((406.0 - 400.0) / 0.005)), 406.02, 1e-6);
  pane.undoManager.undo();
  save();
  EXPECT_EQ(spectrum->spectrumModel()->calibratedXAxisModelCoefficients(), known->calibratedXAxisModelCoefficients());
  EXPECT_FALSE(context().hasChanges());
  panel->close();
  QApplication::processEvents();

  // The sheet over the pane: an amplification, then Cancel restores the magnifiers of the opening.
  const Rect opening{404.0, 5.0, 1.0, 2.0};
  pane.shownMagnifiers = {opening};
  pane.selection = {Rect{402.0, 0.0, 1.0, 100.0}};
  panels.beginSelectAndScaleSheet([&pane]() -> SpectrumPaneAccess* { return &pane; });
  SelectAndScaleWindowController* sheet = panels.selectAndScaleWindowController();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window(), guiWaitLimitMs));
  auto* amplification = qobject_cast<QLineEdit*>(findByTag(sheet->window(), 3));
  amplification->setText("4");
  emit amplification->editingFinished();
  EXPECT_EQ(pane.shownMagnifiers.size(), 2u);
  QApplication::processEvents();
  saveScreenshot(sheet->window()->grab().toImage(), "select-and-scale-sheet");
  sheet->cancelSelectScaleSheet();
  QApplication::processEvents();
  EXPECT_EQ(pane.shownMagnifiers, std::vector<Rect>{opening});
  EXPECT_EQ(panels.selectAndScaleWindowController(), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
