// SequenceEntryFieldEditor - the one editor of typed residue sequences, shared by every sequence
// entry of the application (the entry of a sequence pane, the sequence cells of tables): it is
// attached to one-line rich text fields and edits whichever of them has the focus.
//
// While a parenthesised code is typed it completes it from the long codes of the residue library:
// one candidate is inserted at once, several are offered in a list under the text (arrows choose,
// Return or Tab or a click takes one, Escape removes what was typed of the code). A deletion or
// replacement that cuts into a parenthesised code takes the whole code; one that runs past the end
// is refused. After each change the field's delegate formats the text (colouring residues, say), the
// insertion point kept; pasted line breaks are dropped. Taking the focus is told to the delegate.
//
// The codes are loaded by whoever owns the editor (at creation and when the residue library
// changes). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "platform/text/AttributedText.h"
#include "tessivane/ui/rules/SequenceEntryEditing.h"

class QKeyEvent;
class QListWidget;
class QTextEdit;

namespace tessivane {

class SequenceEntryFieldEditor final : public QObject {
public:
  // What the field being edited is for.
  struct Delegate {
    // The text as the field shows it; none leaves the text plain.
    std::function<AttributedText(const std::string& text)> formattSequence{};
    // May replace the candidates of a completion.
    SequenceEntryEditing::CandidateFilter completions{};
    // The field took the keyboard focus.
    std::function<void()> tookFocus{};
    // The text changed (after formatting).
    std::function<void(const std::string& text)> textChanged{};
  };

  explicit SequenceEntryFieldEditor(QObject* parent = nullptr);
  ~SequenceEntryFieldEditor() override;

  // The one-letter codes and the codes in parentheses, in library order.
  void setUpActiveCodeArray(const std::vector<std::string>& shortCodes, const std::vector<std::string>& longCodes);
  const SequenceEntryEditing& editing() const { return editing_; }
  bool inAutoCompletionMode() const { return editing_.inAutoCompletionMode(); }

  // Edits field from now on, for delegate (attaching it again replaces the delegate).
  void attach(QTextEdit& field, Delegate delegate);
  void detach(QTextEdit& field);
  bool isAttached(const QTextEdit& field) const;
  // The field last focused or edited, or nullptr.
  QTextEdit* currentField() const;

  // Replaces the current field's text by the delegate's formatting of it.
  void consolidateSequenceOfResidues();
  // The list of candidates under the field; hidden while there is none.
  QListWidget* completionList() const { return list_; }
  // Completes the code being typed in the current field now.
  void complete();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Delegate* delegateOf(const QTextEdit* field);
  bool handleKey(QTextEdit& field, QKeyEvent& key);
  bool handleListKey(QKeyEvent& key);
  // Asks the rules about a change of the selection into replacement; true when it was handled here.
  bool interceptChange(QTextEdit& field, TextRange range, const std::u16string& replacement);
  void textChanged(QTextEdit& field);
  void showText(QTextEdit& field, const EditedText& edited);
  void finishCompletion(TextMovement movement);
  void showList(const std::vector<std::u16string>& candidates);
  void hideList();
  void tellChange(QTextEdit& field);

  SequenceEntryEditing editing_;
  // By the fields as objects: a field is let go while it is destroyed, no longer a text edit.
  std::map<const QObject*, Delegate> delegates_;
  QPointer<QObject> current_;
  QListWidget* list_ = nullptr;
  TextRange completionRange_;
  bool applying_ = false;
};

}  // namespace tessivane
