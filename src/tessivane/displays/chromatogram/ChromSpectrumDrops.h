// ChromSpectrumDrops - drops onto the chromatogram pane: other chromatogram, spectrum, fragment
// spectrum, map and match spectrum panes are linked; a precursor pane is shown the run's precursors;
// search results and protein groups are linked and quantified after the retention time question
// (their raw file names checked after it), ion groups quantified, marker groups characterised;
// a marker fragment group starts the precursor determination after the number entry; references,
// norm proteins and precursor lists get the run (references and norm proteins go with Option).
// Everything comes from panes and rows of this application; scripted links reach the same code.
// The drops ask their questions and hand the links, the stored relationships and the
// quantifications to the manager's PaneRequests. Owned by its pane; main thread only.
#pragma once

#include <cstdint>

namespace tessivane {

class ChromSpectrum_Display;
class DisplayPane_DisplayManager;
class Spectrum_DisplayManager;
struct DragInfo;

class ChromSpectrumDrops {
public:
  ChromSpectrumDrops(ChromSpectrum_Display& pane, Spectrum_DisplayManager& manager);

  // Whether info carries anything the pane takes.
  static bool offersDrop(const DragInfo& info);
  // The link operation when the drop would be taken, else none; the info popover says what it does.
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);

private:
  // A search result or protein group of sourceManager linked to the pane's run after the retention
  // time question; the answer of the link under a script, else false (the question decides later).
  bool linkForQuantification(DisplayPane_DisplayManager& sourceManager, bool option);

  ChromSpectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
