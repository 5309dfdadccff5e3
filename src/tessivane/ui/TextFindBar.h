// TextFindBar - the find bar of a rich-text editor: a search field with Previous, Next and Done.
// Return and Next search forward, Shift+Return and Previous backward, both wrapping around the
// document; the field turns red when nothing matches; Escape and Done hide the bar and hand the
// focus back to the editor. The editor's Ctrl+F (QKeySequence::Find) shows it. Main thread.
#pragma once

#include <QtWidgets/QWidget>

class QLineEdit;
class QTextEdit;

namespace tessivane {

class TextFindBar : public QWidget {
public:
  // A bar for editor, hidden until showBar(); it installs the editor's find shortcut.
  explicit TextFindBar(QTextEdit& editor, QWidget* parent = nullptr);

  void showBar();
  void hideBar();
  QLineEdit* searchField() const { return field_; }
  // Selects the next (or previous) match of the field's text; false when there is none.
  bool findNext(bool backward = false);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  QTextEdit& editor_;
  QLineEdit* field_ = nullptr;
};

}  // namespace tessivane
