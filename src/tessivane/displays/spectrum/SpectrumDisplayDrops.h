// SpectrumDisplayDrops - what a spectrum pane does with drops of other panes and of protein rows:
// spectrum, chromatogram, map and sequence panes are linked, a reference group or a norm protein is
// set on the shown spectrum's run (removed with Option), and a marker group is characterised in
// that run. Linkage types come from panes of this application only, and so do protein rows;
// scripted links reach the same code with the mask 8. A sequence pane's linker ("LabelFragmentIons")
// links the two panes both ways ("SequenceLink"), so that its selected ions are labelled here. Kinds
// of spectrum pane that take other drops answer them first. The links, the stored relationships and
// the characterisations go to the manager's PaneRequests. Owned by its pane; main thread only.
#pragma once

#include <cstdint>

namespace tessivane {

class Spectrum_Display;
class Spectrum_DisplayManager;
struct DragInfo;

class SpectrumDisplayDrops {
public:
  SpectrumDisplayDrops(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  // Whether the drag offers one of the spectrum pane's drop types.
  static bool offersDropType(const DragInfo& info);
  // The link operation when the drop would be taken, else none; the info popover says what it does.
  std::uint32_t draggingEntered(const DragInfo& info);
  // Links the dragged pane, or sets the references, norm protein or markers of the shown spectrum's
  // run; true when it took effect.
  bool performDragOperation(const DragInfo& info);
  // After a spectrum or sequence pane's drag: the cursors of the pane and the source are reset.
  void concludeDragOperation(const DragInfo& info);
  // A sequence pane's linker, dragged from inside the application only, is accepted while it offers
  // copy or link.
  bool acceptsSequenceDrag(const DragInfo& info) const;
  bool performSequenceDrop(const DragInfo& info);

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
