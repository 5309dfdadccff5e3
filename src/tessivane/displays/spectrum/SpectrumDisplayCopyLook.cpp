/*
 * Restyles a spectrum pane for copying and leaves the way back with the caller's undo manager.
 * Before something is changed, its present value is captured in an undo step registered for the
 * pane. The two layers are hidden first, then the labels are cleared, then the info elements are
 * restyled. Until the undo steps run, the pane keeps the copy look.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayCopyLook.h"

#include <memory>
#include <variant>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

// The layers are held through QPointer and may be destroyed earlier; the manager and the labels
// are plain references and must outlive this object.
SpectrumDisplayCopyLook::SpectrumDisplayCopyLook(const void* undoTarget, Spectrum_DisplayManager& manager, SpectrumDisplayLabels& labels,
                                                 DrawContainer& selectionLayer, DrawContainer& frontLayer)
    : undoTarget_(undoTarget), manager_(manager), labels_(labels), selectionLayer_(&selectionLayer), frontLayer_(&frontLayer) {}

void SpectrumDisplayCopyLook::prepareWithUndo(UndoManager& undo) {
  for (DrawContainer* layer : {selectionLayer_.data(), frontLayer_.data()}) {
    if (layer == nullptr) continue;
    QPointer<DrawContainer> held(layer);
    undo.registerUndo(undoTarget_, [held, wasHidden = layer->isHidden()] {
      if (held != nullptr) held->setHidden(wasHidden);
    });
    layer->setHidden(true);
  }
  // The movable labels lose their background.
  for (SpectrumLabel* label : labels_.all()) {
    QPointer<SpectrumLabel> held(label);
    undo.registerUndo(undoTarget_, [held, background = label->backgroundColor()] {
      if (held != nullptr) held->setBackgroundColor(background);
    });
    label->setBackgroundColor(Qt::transparent);
  }
  // A null view ends the work here, with the layers and labels already prepared.
  DrawContainer* info = manager_.infoDisplayManager().viewIfLoaded();
  if (info == nullptr) return;
  for (const std::shared_ptr<Drawable>& drawable : info->drawElements()) {
    auto primitive = std::dynamic_pointer_cast<DrawPrimitive>(drawable);
    if (primitive == nullptr) continue;
    // Sharing ownership of the element lets the undo step reach it even after the info view has
    // dropped it.
    undo.registerUndo(undoTarget_, [primitive, width = primitive->lineWidth(), background = primitive->backgroundColor()] {
      primitive->setLineWidth(width);
      primitive->setBackgroundColor(background);
    });
    if (std::holds_alternative<BezierPath>(primitive->graphic())) primitive->setLineWidth(0.0);
    primitive->setBackgroundColor(Color::named(NamedColor::textBackgroundColor));
  }
  info->update();
}

}  // namespace tessivane
