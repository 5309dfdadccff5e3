// SpectrumDisplayIonChromatograms - the selected m/z regions of a spectrum pane turned into one
// multiple-ion chromatogram (or, in a fragment spectrum pane, one fragment chromatogram per
// precursor selection), shown in the linked chromatogram panes (SpectrumPaneIonChromatograms.cpp).
// Owned by its pane; main thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "foundations/Interval.h"

namespace tessivane {

class DrawContainer;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayIonChromatograms {
public:
  static constexpr const char* noSelectionsMessage = "No selections in spectrum found";
  static constexpr const char* noSelectionsInformation =
      "Multiple ion chromatograms are constructed from several m/z ranges. These ranges can be chosen by pressing the "
      "shift-key when selecting regions.";

  // selectionLayer: the pane's selection layer, which outlives this.
  SpectrumDisplayIonChromatograms(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& selectionLayer);

  // The chromatogram of all selected m/z ranges together in the linked "IonChromatogram" pane, made
  // right of the first pane of the first row when there is none. No selections: an alert.
  void multipleIonChromatogram();
  // The m/z ranges of the selected regions whose drawing is a path, in the selection layer's order;
  // none when the layer holds something that is no drawn primitive or checks (the pane kind's own,
  // run before anything is said) fail. No selections: the alert, and none.
  std::optional<std::vector<Interval>> ionChromatogramRanges(const std::function<bool()>& checks);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DrawContainer& selectionLayer_;
};

}  // namespace tessivane
