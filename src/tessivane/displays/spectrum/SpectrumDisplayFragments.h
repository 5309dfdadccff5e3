// SpectrumDisplayFragments - what a spectrum pane shows in its linked panes from a click: the
// fragment spectrum of the shown spectrum's time (a run with parallel fragmentation) or of the
// selected precursor in the pane linked "FragSpec", and the extracted ion chromatogram of an m/z
// range in the pane linked "ChromSpec" (each made above the pane when missing). Owned by its pane;
// main thread only.
#pragma once

#include <memory>

namespace tessivane {

class DrawContainer;
class Gesture;
class SpectrumDisplaySelections;
class Spectrum_Display;
class Spectrum_DisplayManager;
struct GestureEvent;

class SpectrumDisplayFragments {
public:
  SpectrumDisplayFragments(Spectrum_Display& pane, Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections);

  // The Option-Command drag over the curve: the m/z range swept, as its ion chromatogram; nothing
  // for a spectrum of no run.
  std::unique_ptr<Gesture> chromatogramDrag(const GestureEvent& press, DrawContainer& frontLayer);
  // The fragment spectrum of the shown spectrum's time, for a spectrum of a run with parallel
  // fragmentation.
  void displayCorrespondingFragmentSpectrum();
  // The fragment spectrum, nearest the shown spectrum's time, of the precursor closest to the
  // highest point of the one selected range; an alert when not exactly one range with points is
  // selected or no precursor is found.
  void displayFragmentSpectrumForSelectedPrecursor();
  // The extracted ion chromatogram of fromX to toX around the shown spectrum's time; nothing for a
  // spectrum of no run.
  void displayChromatogramOfMzRange(double fromX, double toX);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplaySelections& selections_;
};

}  // namespace tessivane
