// FragSpectrumDrops - drops onto the fragment spectrum pane: another spectrum pane links its
// displayed range ("XAxis", or with Option "XYAxis" for both ranges), a sequence pane labels its
// fragment ions here ("SequenceLink") and a precursor pane links its precursors ("PrecursorLink").
// The drops act on the dragged pane and its manager, so they come from inside the application
// only; the links go to the manager's PaneRequests. Owned by its pane; main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

class QEvent;

namespace tessivane {

class FragSpectrum_Display;
class Spectrum_DisplayManager;
struct DragInfo;

class FragSpectrumDrops {
public:
  FragSpectrumDrops(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager);

  // The first of the pane's types the drag offers; none for a drag of none of them.
  static std::optional<FragmentPaneRules::DropType> dropTypeOf(const DragInfo& info);
  // The operation a hovering drag gets (link or none), with the popover that says what it does.
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);
  // Whether event was a drag of the pane's types, answered here; other drags go on to the widgets
  // around the pane (moving panes in their grid), and a drag leaving closes the popover.
  bool handleDragEvent(QEvent& event);

private:
  FragSpectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
