#include "tessivane/displays/framework/SharedSequenceEditor.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTextEdit>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/SequenceFormatting.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"

namespace tessivane {

bool attachToSharedSequenceEditor(QTextEdit& field, DisplayPane& pane, SequenceFormatting& formatter,
                                  std::function<void(const std::string& text)> textChanged) {
  WindowServices* services = pane.paneEnvironment().windowServices;
  SequenceEntryFieldEditor* editor = services != nullptr ? services->sequenceFieldEditor() : nullptr;
  if (editor == nullptr) return false;
  QPointer<DisplayPane> guardedPane(&pane);
  editor->attach(field, SequenceEntryFieldEditor::Delegate{
                            .formattSequence = [&formatter](const std::string& text) { return formatter.formattSequence(text); },
                            .completions = {},
                            .tookFocus =
                                [guardedPane] {
                                  if (guardedPane != nullptr) activateInCurrentCollection(*guardedPane);
                                },
                            .textChanged = std::move(textChanged),
                        });
  return true;
}

void editSequenceCellsWithSharedEditor(SequenceEntryFieldEditor* outsidePanes) {
  CellDelegate::setSequenceEditorAttacher([outsidePanes](QTextEdit& field, QWidget* view) {
    DisplayPane* pane = nullptr;
    for (QWidget* ancestor = view; ancestor != nullptr && pane == nullptr; ancestor = ancestor->parentWidget())
      pane = dynamic_cast<DisplayPane*>(ancestor);
    auto* formatter = pane != nullptr ? dynamic_cast<SequenceFormatting*>(pane->displayManager()) : nullptr;
    if (pane != nullptr && formatter != nullptr && attachToSharedSequenceEditor(field, *pane, *formatter)) return;
    if (outsidePanes != nullptr) outsidePanes->attach(field, {});
  });
}

void activateInCurrentCollection(DisplayPane& pane) {
  WindowServices* services = pane.paneEnvironment().windowServices;
  DataCollection* collection = services != nullptr ? services->currentDataCollection() : nullptr;
  PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  PaneGridHost* grid = arrangement != nullptr ? arrangement->graphicViewController() : nullptr;
  if (grid == nullptr || grid->activeView() == &pane) return;
  grid->setActiveView(&pane);
}

}  // namespace tessivane
