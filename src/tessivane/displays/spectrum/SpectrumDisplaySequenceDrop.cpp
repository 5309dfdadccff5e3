// Spectrum_Display - a sequence pane's linker dropped on the pane: the two panes are linked, and the
// ions selected in the sequence's table are labelled here.
#include <QtCore/QMimeData>

#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {
namespace {

constexpr std::string_view labelFragmentIonsType = "LabelFragmentIons";

// The manager of the sequence pane the drag comes from; nullptr for a drag from elsewhere (another
// program) or from a pane that offers no fragment ion labels.
DisplayPane_DisplayManager* sequenceSourceOf(const DragInfo& info) {
  auto* pane = dynamic_cast<DisplayPane*>(info.sourcePane.data());
  DisplayPane_DisplayManager* manager = pane != nullptr ? pane->displayManager() : nullptr;
  return manager != nullptr && manager->linkageType() == labelFragmentIonsType ? manager : nullptr;
}

}  // namespace

bool Spectrum_Display::acceptsSequenceDrag(const DragInfo& info) const {
  return sequenceSourceOf(info) != nullptr && (info.sourceOperationMask & (DragOperation::copy | DragOperation::link)) != 0;
}

bool Spectrum_Display::performSequenceDrop(const DragInfo& info) {
  if (!acceptsSequenceDrag(info)) return false;
  return Link::make(sequenceSourceOf(info), &spectrumDisplayManager())->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true);
}

}  // namespace tessivane
