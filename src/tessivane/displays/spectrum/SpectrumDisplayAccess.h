// SpectrumDisplayAccess - what the collection window and the panels it opens ask of a spectrum
// pane: the extent and range the spectrum slider follows, the slider's moves, the curves of spectra
// dropped onto the pane, and what the calibration work flow and the select-and-scale sheet read and
// change. Owned by its pane; main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/SpectrumPaneAccess.h"

class QWidget;

namespace tessivane {

class SpectrumDisplaySelections;
class Spectrum_DisplayManager;

class SpectrumDisplayAccess : public SpectrumPaneAccess {
public:
  // pane: the widget whose window the panels open over.
  SpectrumDisplayAccess(QWidget& pane, Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections);

  Rect displayedDataBounds() const override;
  double spectrumStartX() const override;
  double spectrumEndX() const override;
  double xUncertaintyAtX(double x) const override;
  double drawingWidth() const override;
  bool showsChromatogramTrace() const override;
  RepresentedObject shownSpectrum() const override;
  // The slider's moves: the displayed width kept around centre, or width around the centre of the
  // one selection (else of the displayed range), drawn with room for the labels.
  void shiftX(double centre, bool released) override;
  void scaleX(double width, bool released) override;
  // A curve of spectrum laid over the pane's, following its displayed range; scaled against it (and
  // opaque) when a factor is given. Nothing for a spectrum that is gone.
  void addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> dynamicScaleFactor) override;
  // The selections oldest first, each from -2 to +2 times the band height; the shown range,
  // magnifiers and points of the curve.
  std::vector<Rect> selectionDataBounds() const override;
  void setSelectionFromXToX(double x1, double x2) override;
  void drawSpectrumFromXToX(double x1, double x2, bool consideringLabels) override;
  void redrawSpectrum() override;
  std::vector<Rect> magnifiers() const override;
  void setMagnifiers(std::vector<Rect> magnifiers) override;
  XYPoint highestDrawnPointBetween(double x1, double x2) const override;
  double weightedAverageBetween(double x1, double x2) const override;
  std::vector<XYPoint> yExtremaBetween(double x1, double x2) const override;
  std::shared_ptr<const SpectrumModel> spectrumModel() const override;
  // Stores model where the shown spectrum's model comes from (its run's, else its own) and decodes
  // its points again under it.
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) override;
  QWidget* paneWindow() const override;
  UndoManager* windowUndoManager() const override;

private:
  QWidget& pane_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplaySelections& selections_;
};

}  // namespace tessivane
