// DisplayPane: copying the pane as PDF and PNG in its copy look (controls hidden, text background),
// and the picture of the pane that its manager keeps.
#include "tessivane/displays/framework/DisplayPane.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "platform/core/UndoManager.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/WidgetPictures.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qStringOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Registers the way back before each change, capturing the old value. The caller supplies the undo
// group and must run the undo once the pictures are made.
void DisplayPane::prepareViewForCopyWithUndo(UndoManager& undo) {
  QPointer<DisplayPane> self(this);
  if (DrawContainer* controls = viewOfPaneControl()) {
    // isHidden reports the container's own state. isVisible would also be false when just a parent
    // is hidden, and the undo would then hide the controls for good.
    const bool wasHidden = controls->isHidden();
    QPointer<DrawContainer> held(controls);
    undo.registerUndo(this, [held, wasHidden] {
      if (held != nullptr) held->setHidden(wasHidden);
    });
    controls->setHidden(true);
  }
  undo.registerUndo(this, [self, previous = backgroundColor_] {
    if (self != nullptr) self->setBackgroundColor(previous);
  });
  setBackgroundColor(NamedColors::color(NamedColor::textBackgroundColor));
}

void DisplayPane::copy() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  // A manager of its own keeps the temporary look out of the user's undo history.
  UndoManager undo;
  undo.beginUndoGrouping();
  viewer->prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  auto data = std::make_unique<QMimeData>();
  data->setData(qStringOf(pdfMimeType), viewer->pdfData());
  data->setData(qStringOf(pngMimeType), pngOfWidget(*viewer));
  // The clipboard takes ownership of the data.
  QGuiApplication::clipboard()->setMimeData(data.release());
  // Must come after both pictures are rendered, since it restores the background and the controls
  // in one step.
  undo.undo();
}

QImage DisplayPane::imageRepresentation() const {
  DisplayPane_DisplayManager* manager = displayManager();
  return manager != nullptr ? manager->imageRepresentation() : QImage();
}

void DisplayPane::setImageRepresentation(QImage image) {
  if (DisplayPane_DisplayManager* manager = displayManager()) manager->setImageRepresentation(std::move(image));
}

void DisplayPane::generateImageRepresentation() { setImageRepresentation(grab().toImage()); }

QByteArray DisplayPane::pdfData() {
  // The flag is on only while the PDF is painted, so ordinary repaints are unaffected.
  paintsForCopy_ = true;
  QByteArray bytes = pdfOfWidget(*this);
  paintsForCopy_ = false;
  return bytes;
}

}  // namespace tessivane
