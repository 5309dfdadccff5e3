// SpectrumPaneAccess - what a collection window asks of a spectrum pane: the spectrum slider below
// the grid reads its displayed range and its spectrum's extent and sends it the slider's moves,
// and a spectrum pane dropped on its middle lays its spectrum over it. The spectrum pane implements
// it; windows find it on a pane by dynamic_cast. Main thread only.
#pragma once

#include <optional>

#include "tessivane/displays/framework/RepresentedObject.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class SpectrumPaneAccess {
public:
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
};

}  // namespace tessivane
