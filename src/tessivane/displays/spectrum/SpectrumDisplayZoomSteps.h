// SpectrumDisplayZoomSteps - a spectrum pane's zoom steps and its scroll slider on the touch strip:
// both change the shown x range through the manager, which draws the curve, the axes and the labels
// for it anew. Owned by its pane; main thread only.
#pragma once

class QObject;

namespace tessivane {

class Spectrum_Display;
class Spectrum_DisplayManager;
struct TouchBarItem;

class SpectrumDisplayZoomSteps {
public:
  SpectrumDisplayZoomSteps(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  // In: the middle 70 % of the shown range, no narrower than twice the x uncertainty at the
  // spectrum's end. Out: 0.2143 of the width more on each side, within the spectrum. Both place the
  // labels and leave the view history alone; nothing without a spectrum.
  void zoomXIn();
  void zoomXOut();
  // The scroll slider's range (the spectrum's x range) and value (the middle of the shown range),
  // read once as the item is made; unchanged without a spectrum.
  void configureShiftSlider(TouchBarItem& slider) const;
  // The strip's scroll slider moved: the shown range centred on its value. Released, the slider is
  // aimed at the pane grid's set-up of its own spectrum slider.
  void shiftXFromStripSlider(QObject* sender);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
