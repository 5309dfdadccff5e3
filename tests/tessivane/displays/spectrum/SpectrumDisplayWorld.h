// SpectrumDisplayWorld - what the spectrum display tests share: a store with the system's model and
// a data library (SpectrumStoreFixture), the registered user defaults, the spectrum pane kinds, and
// spectra of each class with known points.
#pragma once

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "stored/StoredArchiveTypes.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/SpectrumStoreFixture.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/spectrum/SpectrumPaneKinds.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/MainMenu.h"

namespace tessivane::testing {

// A profile of Gaussian peaks of height 1000 at the apexes, on a grid of spacing from first to last.
inline std::vector<XYPoint> gaussianProfile(double first, double last, double spacing, const std::vector<double>& apexes,
                                            double width = 0.05, double height = 1000.0) {
  std::vector<XYPoint> points;
  const auto count = static_cast<std::size_t>(std::llround((last - first) / spacing)) + 1;
  points.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = first + static_cast<double>(i) * spacing;
    double y = 0.0;
    for (double apex : apexes) y += height * std::exp(-0.5 * (x - apex) * (x - apex) / (width * width));
    points.push_back({x, y});
  }
  return points;
}

class SpectrumDisplayWorld : public SpectrumStoreFixture {
protected:
  void SetUp() override {
    SpectrumStoreFixture::SetUp();
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    paneEnvironment = testPaneEnvironment(&context());
    paneEnvironment.operationStarter = operationStarter();
    paneEnvironment.exportActions = exportActions();
    paneEnvironment.savePanelRunner = [this](SavePanelWithAccessory& panel, std::function<void(bool ok)> ended) {
      if (answerSavePanel) answerSavePanel(panel, std::move(ended));
      else PaneEnvironment::openSavePanelAsSheet(panel, std::move(ended));
    };
    registerSpectrumPaneKinds(paneKinds_.registry());
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  }

  void TearDown() override {
    QApplication::processEvents();  // managers let go of inside events
  }

  // Where the fixture's panes start their operations; none: on the program's queues.
  virtual PaneEnvironment::OperationStarter operationStarter() { return {}; }
  // The export actions the fixture's panes hand their exports to; none: they offer none.
  virtual ExportActions* exportActions() { return nullptr; }
  // Answers the panes' save panels while set; unset, a panel opens as a sheet.
  PaneEnvironment::SavePanelRunner answerSavePanel;

  // A spectrum of entity with points written to its own data file, encoded on model (one without
  // coefficients when none is given).
  template <typename T = SpectrumSingle>
  T& storedSpectrum(std::string_view entity, const std::vector<XYPoint>& points,
                    std::shared_ptr<const SpectrumModel> model = nullptr) {
    Expected<T*> made = context().template insertNewObject<T>(entity);
    EXPECT_TRUE(made.has_value());
    T& spectrum = **made;
    spectrum.setMySpectrumModel(model != nullptr ? std::move(model) : std::make_shared<SpectrumModel>());
    const std::string path = "Spectra/s" + std::to_string(++files_);
    EXPECT_TRUE(spectrum.importDataPointsDataToRelativeFilePath(points, path).has_value());
    spectrum.setStartX(points.front().x);
    spectrum.setEndX(points.back().x);
    double low = points.front().y, high = points.front().y;
    for (const XYPoint& point : points) low = std::min(low, point.y), high = std::max(high, point.y);
    spectrum.setYMin(low);
    spectrum.setYMax(high);
    spectrum.setSpectrumName("Spectrum " + std::to_string(files_));
    return spectrum;
  }

  std::shared_ptr<Spectrum_DisplayManager> paneFor(SpectrumSingle& spectrum, std::string nib = "SpectrumView",
                                                   double deviceWidth = 1000.0) {
    auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment, std::move(nib), &spectrum);
    manager->setDeviceWidth(deviceWidth);
    return manager;
  }

  // The item of selector in the View menu's spectrum submenu as the application makes it, enabled
  // as when the submenu opens while pane has the focus in the active window.
  QAction* viewMenuItem(Spectrum_Display& pane, std::string_view selector) {
    if (viewMenu_ == nullptr) {
      viewMenu_ = std::make_unique<MainMenu>();
      spectrumMenu_ = viewMenu_->addViewSubmenu("Spectrum", Spectrum_Display::menuCommands());
    }
    pane.window()->show();
    pane.window()->activateWindow();
    QApplication::processEvents();
    pane.setFocus();
    emit spectrumMenu_->aboutToShow();
    return viewMenu_->action(selector);
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  std::unique_ptr<MainMenu> viewMenu_;
  QMenu* spectrumMenu_ = nullptr;
  // The hooks this test sets, put back as they were before it (its kinds too).
  ScopedPaneKinds paneKinds_;
  int files_ = 0;
};

}  // namespace tessivane::testing
