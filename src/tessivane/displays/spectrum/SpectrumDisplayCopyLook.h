// SpectrumDisplayCopyLook - how a spectrum pane looks in a copy: no selections and no front layer,
// no outlines of the info paths, the info elements on the text background and the labels without
// background; each change undone by the copy's undo manager. Owned by its pane; main thread only.
#pragma once

#include <QtCore/QPointer>

namespace tessivane {

class DrawContainer;
class SpectrumDisplayLabels;
class Spectrum_DisplayManager;
class UndoManager;

class SpectrumDisplayCopyLook {
public:
  // undoTarget: what the changes are registered for with the undo manager (the pane).
  SpectrumDisplayCopyLook(const void* undoTarget, Spectrum_DisplayManager& manager, SpectrumDisplayLabels& labels,
                          DrawContainer& selectionLayer, DrawContainer& frontLayer);

  void prepareWithUndo(UndoManager& undo);

private:
  const void* undoTarget_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplayLabels& labels_;
  QPointer<DrawContainer> selectionLayer_;
  QPointer<DrawContainer> frontLayer_;
};

}  // namespace tessivane
