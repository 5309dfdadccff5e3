// SpectrumPaneAccess - what a collection window asks of a spectrum pane: the spectrum slider below
// the grid reads its displayed range and its spectrum's extent and sends it the slider's moves,
// a spectrum pane dropped on its middle lays its spectrum over it, and the panels the pane opens
// (the calibration work flow, the select-and-scale sheet) read its selection and spectrum and change
// its range, magnifiers and spectrum model. A spectrum pane answers one as a SpectrumPaneAccessHolder;
// windows find it on a pane with spectrumPaneAccessOf. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "numerics/XYPoint.h"

#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/drawing/rules/Rects.h"

class QObject;
class QWidget;

namespace tessivane {

class SpectrumModel;
class UndoManager;

class SpectrumPaneAccess {
public:
  // What the grid answers to set its spectrum slider up for the active spectrum pane (to zoom while
  // Option is held).
  static constexpr std::string_view setUpSpectrumSliderSelector = "setUpSpectrumSlider:";

  virtual ~SpectrumPaneAccess() = default;

  // The data rectangle shown (x: lowest m/z, width: m/z span).
  virtual Rect displayedDataBounds() const = 0;
  // The m/z bounds of the shown spectrum, and its x uncertainty at an m/z.
  virtual double spectrumStartX() const = 0;
  virtual double spectrumEndX() const = 0;
  virtual double xUncertaintyAtX(double x) const = 0;
  // The width in points of the view the spectrum is drawn in.
  virtual double drawingWidth() const = 0;
  // Whether the shown spectrum is a chromatogram trace: only panes of the same kind lay over.
  virtual bool showsChromatogramTrace() const = 0;
  // The shown spectrum, laid over another pane when this one is dropped on it.
  virtual RepresentedObject shownSpectrum() const = 0;

  // The slider's actions: the displayed range centred at centre, or width wide (the zoom slider's
  // minimum plus maximum minus its value: further right, narrower). released: the last move of the
  // gesture.
  virtual void shiftX(double centre, bool released) = 0;
  virtual void scaleX(double width, bool released) = 0;
  // Lays spectrum over the pane, scaled dynamically by the factor when given.
  virtual void addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> dynamicScaleFactor) = 0;

  // What the panels use. Until the pane answers them they report an empty pane and change nothing.
  // The bounds of the selection ranges in data coordinates, in the order they were made.
  virtual std::vector<Rect> selectionDataBounds() const { return {}; }
  // Replaces the selection by one range from x1 to x2.
  virtual void setSelectionFromXToX(double /*x1*/, double /*x2*/) {}
  // Shows the spectrum from x1 to x2; nothing for a spectrum without points.
  virtual void drawSpectrumFromXToX(double /*x1*/, double /*x2*/, bool /*consideringLabels*/) {}
  virtual void redrawSpectrum() {}
  // The magnifiers (x, width: the m/z range; y: base intensity; height: factor), kept sorted.
  virtual std::vector<Rect> magnifiers() const { return {}; }
  virtual void setMagnifiers(std::vector<Rect> /*magnifiers*/) {}
  // The drawn point of highest intensity between x1 and x2; the zero point when none.
  virtual XYPoint highestDrawnPointBetween(double /*x1*/, double /*x2*/) const { return {}; }
  // The shown spectrum's intensity-weighted mean m/z between x1 and x2, read for drawing.
  virtual double weightedAverageBetween(double /*x1*/, double /*x2*/) const { return 0.0; }
  // The first points of lowest and highest intensity between x1 and x2, read for drawing.
  virtual std::vector<XYPoint> yExtremaBetween(double /*x1*/, double /*x2*/) const { return {}; }
  // The shown spectrum's model, and storing a changed copy of it with the spectrum.
  virtual std::shared_ptr<const SpectrumModel> spectrumModel() const { return nullptr; }
  virtual void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> /*model*/) {}
  // The pane's window and the undo manager that window answers; nullptr when it has none.
  virtual QWidget* paneWindow() const { return nullptr; }
  virtual UndoManager* windowUndoManager() const { return nullptr; }
};

// What a pane that shows a spectrum answers: the access it keeps for as long as it lives.
class SpectrumPaneAccessHolder {
public:
  virtual ~SpectrumPaneAccessHolder() = default;
  virtual SpectrumPaneAccess& spectrumPaneAccess() const = 0;
};

// The spectrum access of a pane, or nullptr for none or a pane that shows no spectrum.
SpectrumPaneAccess* spectrumPaneAccessOf(const QObject* pane);

}  // namespace tessivane
