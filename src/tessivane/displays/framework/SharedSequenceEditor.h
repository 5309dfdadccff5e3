// SharedSequenceEditor - puts a sequence entry of a pane under the application's one sequence
// editor: the pane's formatter formats what is typed, and taking the focus makes the pane the active
// pane of the current collection's grid (unless it is already). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "tessivane/ui/CellDelegate.h"

class QTextEdit;

namespace tessivane {

class DisplayPane;
class SequenceFormatting;

// Attaches field (inside pane) to the sequence editor of the pane's window services; false, and
// nothing changed, while there is none. textChanged hears each change after formatting; formatter
// must outlive the field.
bool attachToSharedSequenceEditor(QTextEdit& field, DisplayPane& pane, SequenceFormatting& formatter,
                                  std::function<void(const std::string& text)> textChanged = {});

// The attacher of the cell delegate of a table in pane: its sequence cells are edited by the
// sequence editor of pane's window services, for the formatter of pane's manager (as plain text
// while there is no editor or the manager formats no sequences).
CellDelegate::SequenceEditorAttacher sequenceCellsEditedInPane(DisplayPane& pane);

// Makes pane the active pane of the grid of the current collection (as pane's window services tell),
// when there is one and pane is not its active pane already.
void activateInCurrentCollection(DisplayPane& pane);

}  // namespace tessivane
