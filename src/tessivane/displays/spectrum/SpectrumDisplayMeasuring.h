// SpectrumDisplayMeasuring - measuring in a spectrum pane with the Command drag: while the button is
// held, an L-shaped line from the press to the pointer, a faint band over the measured range and
// four labels (the x and intensity differences, the integral and the sum of intensities over the
// range) in the front layer; at the release all of it goes and nothing else changes. The values
// come from the pane (calculateDataValuesFromSelection), so that kinds of spectrum pane measure in
// their own units. Owned by its pane; main thread only.
#pragma once

#include <memory>

#include "tessivane/displays/spectrum/Spectrum_Display.h"

namespace tessivane {

class DrawContainer;
class Gesture;
class SpectrumSingle;
struct GestureEvent;

class SpectrumDisplayMeasuring {
public:
  // frontLayer: the pane's front layer, which outlives this.
  SpectrumDisplayMeasuring(Spectrum_Display& pane, DrawContainer& frontLayer);

  // The gesture of a Command press in the curve.
  std::unique_ptr<Gesture> measuringDrag(const GestureEvent& press);

  // The values of a rectangle in curve's view points over spectrum: its width in m/z, its height in
  // intensity, the integral and the sum of intensities over its m/z range.
  static Spectrum_Display::MeasurementValues spectrumValues(const DrawContainer& curve, const SpectrumSingle& spectrum,
                                                            const Rect& inSpectrumView);

private:
  Spectrum_Display& pane_;
  DrawContainer& frontLayer_;
};

}  // namespace tessivane
