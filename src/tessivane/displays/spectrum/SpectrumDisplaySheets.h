// SpectrumDisplaySheets - the shared sheets a spectrum pane asks with: the chromatogram of an m/z
// range (or the base peak or total ion trace) for a chromatogram pane, the spectrum summed over a
// time range, the zoom to typed ranges, and the select-and-scale sheet. The pane that asked
// receives the sheet's return code; a pane removed while its sheet was open receives nothing.
// Owned by its pane; main thread only.
#pragma once

#include <functional>

class QDialog;

namespace tessivane {

class Chromatogram;
class SpectrumSingle;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplaySheets {
public:
  SpectrumDisplaySheets(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  // The chromatogram sheet, in its fragment form for a run with parallel fragmentation; a spectrum
  // of no run (or, for the fragment form, of a run without it) gets alert B1 instead.
  void displayChromatogramPanel(bool fragment);
  // The spectrum sheet; a spectrum of no run or of a run without MS1 spectra gets alert B2 instead.
  // Its sum is shown by the pane the pane names (spectrumSheetTarget).
  void displaySpectrumPanel();
  void zoomPanel();
  void selectScalePanel();
  // Shows the x range typed into the zoom sheet (blank fields: the shown range's ends, in the order
  // typed), and its y range when both y fields are filled; a field that is no number changes nothing.
  void zoomSpectrumFromPanel(const QDialog& sheet);
  // Sums run's MS1 spectra over the time range typed into the spectrum sheet (blank start: the first
  // spectrum; blank end: 1.8 spacings later; clamped to the run). A run without MS1 spectra leaves
  // the pane as it is and gets alert B2.
  void displaySpectrumFromPanelWithChromatogram(Chromatogram* run, const QDialog& sheet);
  // A new spectrum pane of placeholder in the row below the active pane; nullptr when none was made.
  Spectrum_Display* insertSpectrumPaneBelowActivePane(SpectrumSingle* placeholder);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
