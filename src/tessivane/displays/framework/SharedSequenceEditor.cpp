/*
 * Connects text fields inside a pane to the sequence editor found through the pane's environment,
 * and lets focus in such a field activate the pane. Table cells take the same route as single
 * fields: the attacher looks up the pane's manager as the formatter, then calls
 * attachToSharedSequenceEditor. The callbacks that need the pane hold it by a QPointer, so they do
 * nothing once it is destroyed.
 */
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

CellDelegate::SequenceEditorAttacher sequenceCellsEditedInPane(DisplayPane& pane) {
  QPointer<DisplayPane> guardedPane(&pane);
  return [guardedPane](QTextEdit& field, QWidget*) {
    if (guardedPane == nullptr) return;
    // The manager is looked up at each call and not when the attacher is made, so a manager set
    // later is still found. A missing manager and one that formats no sequences both fail the
    // cast, which leaves the field unattached.
    if (auto* formatter = dynamic_cast<SequenceFormatting*>(guardedPane->displayManager()))
      attachToSharedSequenceEditor(field, *guardedPane, *formatter);
  };
}

// Any link of the chain from window services to grid may be missing, for instance while no
// collection is current; the call then does nothing.
void activateInCurrentCollection(DisplayPane& pane) {
  WindowServices* services = pane.paneEnvironment().windowServices;
  DataCollection* collection = services != nullptr ? services->currentDataCollection() : nullptr;
  PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  PaneGridHost* grid = arrangement != nullptr ? arrangement->graphicViewController() : nullptr;
  if (grid == nullptr || grid->activeView() == &pane) return;
  grid->setActiveView(&pane);
}

}  // namespace tessivane
