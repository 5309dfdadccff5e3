/*
 * Searches the editor's document from the editor's own text cursor and selects the match there, so
 * the bar keeps no search position of its own. The buttons and the Return key all end in
 * findNext(), which tries once from the cursor and once more from the far end before it marks the
 * field as failed. The bar holds the editor by reference, so the editor must outlive any use of
 * the bar.
 */
#include "tessivane/ui/TextFindBar.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

namespace tessivane {

TextFindBar::TextFindBar(QTextEdit& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  field_ = new QLineEdit(this);
  field_->setPlaceholderText(QStringLiteral("Find"));
  field_->setClearButtonEnabled(true);
  auto* previous = new QPushButton(QStringLiteral("Previous"), this);
  auto* next = new QPushButton(QStringLiteral("Next"), this);
  auto* done = new QPushButton(QStringLiteral("Done"), this);
  // Clicking a button leaves the focus where it is, so typing can go on in the field.
  for (QPushButton* button : {previous, next, done}) button->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(field_, 1);
  layout->addWidget(previous);
  layout->addWidget(next);
  layout->addWidget(done);
  connect(field_, &QLineEdit::returnPressed, this,
          [this] { findNext(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
  // The failure mark belongs to the text searched for, so any change of the text clears it.
  connect(field_, &QLineEdit::textChanged, this, [this] { field_->setStyleSheet({}); });
  connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
  connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
  connect(done, &QPushButton::clicked, this, [this] { hideBar(); });
  // The shortcut is a child of the editor and works while the bar is hidden, but only when the
  // focus is in the editor or its children.
  auto* shortcut = new QShortcut(QKeySequence::Find, &editor_);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { showBar(); });
  hide();
}

void TextFindBar::showBar() {
  const QString selected = editor_.textCursor().selectedText();
  // A selection across paragraphs is not taken over; the field then keeps its earlier text.
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) field_->setText(selected);
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void TextFindBar::hideBar() {
  hide();
  editor_.setFocus(Qt::OtherFocusReason);
}

bool TextFindBar::findNext(bool backward) {
  const QString wanted = field_->text();
  if (wanted.isEmpty()) return false;
  const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextDocument* document = editor_.document();
  // With a selection, the search starts beyond it, so repeated calls move from match to match.
  QTextCursor found = document->find(wanted, editor_.textCursor(), flags);
  if (found.isNull()) {
    // A new cursor stands at the start of the document, which suits the forward search; backward
    // needs the end.
    QTextCursor wrapped(document);
    if (backward) wrapped.movePosition(QTextCursor::End);
    found = document->find(wanted, wrapped, flags);
  }
  if (found.isNull()) {
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd6d6; }"));
    return false;
  }
  field_->setStyleSheet({});
  editor_.setTextCursor(found);
  return true;
}

void TextFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hideBar();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace tessivane
