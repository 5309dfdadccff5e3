// FakeSpectrumPane - a spectrum pane for the panels' tests: a selection, a shown range, magnifiers,
// a spectrum model and an undo manager held in memory, with what the panels asked of it recorded.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"

namespace tessivane {

class FakeSpectrumPane : public SpectrumPaneAccess {
public:
  struct DrawnRange {
    double from = 0.0;
    double to = 0.0;
    bool consideringLabels = false;
  };

  Rect displayedDataBounds() const override { return shown; }
  double spectrumStartX() const override { return startX; }
  double spectrumEndX() const override { return endX; }
  double xUncertaintyAtX(double) const override { return 0.05; }
  double drawingWidth() const override { return 600.0; }
  bool showsChromatogramTrace() const override { return false; }
  RepresentedObject shownSpectrum() const override { return {}; }
  void shiftX(double, bool) override {}
  void scaleX(double, bool) override {}
  void addOverlayWithSpectrum(const RepresentedObject&, std::optional<double>) override {}

  std::vector<Rect> selectionDataBounds() const override { return selection; }
  void setSelectionFromXToX(double x1, double x2) override { selection = {Rect{x1, 0.0, x2 - x1, 1.0}}; }
  void drawSpectrumFromXToX(double from, double to, bool consideringLabels) override {
    drawn.push_back({from, to, consideringLabels});
    shown.x = from;
    shown.width = to - from;
  }
  void redrawSpectrum() override { ++redraws; }
  std::vector<Rect> magnifiers() const override { return shownMagnifiers; }
  void setMagnifiers(std::vector<Rect> magnifiers) override { shownMagnifiers = std::move(magnifiers); }
  XYPoint highestDrawnPointBetween(double, double) const override { return highestDrawnPoint; }
  // The mean of the range's ends stands for the weighted mean of a symmetric peak.
  double weightedAverageBetween(double x1, double x2) const override { return (x1 + x2) / 2.0; }
  std::vector<XYPoint> yExtremaBetween(double x1, double x2) const override {
    if (lowestIntensity < 0.0) return {};
    return {{x1, lowestIntensity}, {x2, lowestIntensity * 10.0}};
  }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model; }
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> changed) override {
    model = std::move(changed);
    ++modelSaves;
  }
  QWidget* paneWindow() const override { return window; }
  UndoManager* windowUndoManager() const override { return &undoManager; }

  Rect shown{400.0, 0.0, 200.0, 1000.0};
  double startX = 300.0;
  double endX = 1300.0;
  std::vector<Rect> selection;
  std::vector<Rect> shownMagnifiers;
  XYPoint highestDrawnPoint;
  double lowestIntensity = 20.0;  // below 0: the range holds no point
  std::shared_ptr<const SpectrumModel> model;
  QWidget* window = nullptr;
  mutable UndoManager undoManager{20};
  std::vector<DrawnRange> drawn;
  int redraws = 0;
  int modelSaves = 0;
};

}  // namespace tessivane
