/*
 * Watches the attached fields through an event filter and the textChanged signal. A key goes to
 * the visible candidate list first, then to the editing rules, and otherwise on to the field,
 * whose change then leads to completion, formatting and the delegate's textChanged. Completion and
 * formatting act on current_, the field last focused or edited. complete() stores the range of the
 * partial code in completionRange_, which finishCompletion later replaces. While applying_ is set,
 * the editor's own rewrites don't re-enter textChanged.
 */
#include "tessivane/ui/SequenceEntryFieldEditor.h"

#include <algorithm>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTextEdit>

namespace tessivane {
namespace {

constexpr int listRowsShown = 8;

std::u16string plainTextOf(const QTextEdit& field) { return field.toPlainText().toStdU16String(); }

// With text selected, the insertion point is the start of the selection.
std::size_t insertionPointOf(const QTextEdit& field) { return static_cast<std::size_t>(field.textCursor().selectionStart()); }

TextRange selectionOf(const QTextEdit& field) {
  const QTextCursor cursor = field.textCursor();
  return {static_cast<std::size_t>(cursor.selectionStart()),
          static_cast<std::size_t>(cursor.selectionEnd() - cursor.selectionStart())};
}

void placeInsertionPoint(QTextEdit& field, std::size_t position) {
  QTextCursor cursor(field.document());
  // characterCount includes the final paragraph separator, so "ACD" counts 4 and its last valid
  // position is 3; a position of 9 is brought back to 3.
  const int last = std::max(0, field.document()->characterCount() - 1);
  cursor.setPosition(std::min(static_cast<int>(std::min<std::size_t>(position, INT32_MAX)), last));
  field.setTextCursor(cursor);
}

QTextCharFormat formatOf(const TextAttributes& attributes) {
  QTextCharFormat format;
  if (attributes.color)
    format.setForeground(QColor::fromRgbF(static_cast<float>(attributes.color->red), static_cast<float>(attributes.color->green),
                                          static_cast<float>(attributes.color->blue), static_cast<float>(attributes.color->alpha)));
  if (attributes.bold) format.setFontWeight(QFont::Bold);
  return format;
}

// A sequence is one line: pasted line breaks go.
std::u16string withoutLineBreaks(QString text) {
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  text.remove(QChar::ParagraphSeparator);
  text.remove(QChar::LineSeparator);
  return text.toStdU16String();
}

// Return, Backspace and similar keys carry control characters, which are not printable, and
// shortcuts with Control or Meta are not typing.
bool isTypedText(const QKeyEvent& key) {
  const QString text = key.text();
  return !text.isEmpty() && text.at(0).isPrint() && (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

SequenceEntryFieldEditor::SequenceEntryFieldEditor(QObject* parent) : QObject(parent), list_(new QListWidget) {
  list_->setObjectName(QStringLiteral("sequenceCompletionList"));
  // The list must never take the focus: the field would get FocusOut, which hides the list before
  // a click could choose from it.
  list_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  list_->setAttribute(Qt::WA_ShowWithoutActivating);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(list_, &QListWidget::itemClicked, this, [this](const QListWidgetItem* item) {
    // finishCompletion reads the list's current item, so the clicked one is made current first.
    list_->setCurrentItem(const_cast<QListWidgetItem*>(item));
    finishCompletion(TextMovement::returnKey);
  });
}

SequenceEntryFieldEditor::~SequenceEntryFieldEditor() {
  // Fields still in the map are alive, because a destroyed or detached one has been erased; the
  // cast only undoes the const of the key.
  for (const auto& [field, delegate] : delegates_) const_cast<QObject*>(field)->removeEventFilter(this);
  delete list_;
}

// Codes are converted to UTF-16, the units in which the field's text and cursor positions are
// counted.
void SequenceEntryFieldEditor::setUpActiveCodeArray(const std::vector<std::string>& shortCodes,
                                                    const std::vector<std::string>& longCodes) {
  auto converted = [](const std::vector<std::string>& codes) {
    std::vector<std::u16string> result;
    result.reserve(codes.size());
    for (const std::string& code : codes) result.push_back(QString::fromStdString(code).toStdU16String());
    return result;
  };
  editing_.setCodes(converted(shortCodes), converted(longCodes));
}

void SequenceEntryFieldEditor::attach(QTextEdit& field, Delegate delegate) {
  const bool known = delegates_.contains(&field);
  delegates_[&field] = std::move(delegate);
  // A known field already has its filter and connections; adding them again would report each
  // change twice.
  if (known) return;
  field.installEventFilter(this);
  connect(&field, &QTextEdit::textChanged, this, [this, &field] {
    if (!applying_) textChanged(field);
  });
  const QObject* key = &field;
  // By now the field is no longer a QTextEdit, so only its address is used, as a key. QPointers
  // are cleared before destroyed is emitted, so a null current_ covers the case where the edited
  // field is the one going.
  connect(&field, &QObject::destroyed, this, [this, key] {
    delegates_.erase(key);
    if (current_.isNull()) hideList();
  });
}

void SequenceEntryFieldEditor::detach(QTextEdit& field) {
  if (delegates_.erase(&field) == 0) return;
  field.removeEventFilter(this);
  disconnect(&field, nullptr, this, nullptr);
  if (current_.data() == &field) {
    current_ = nullptr;
    hideList();
  }
}

bool SequenceEntryFieldEditor::isAttached(const QTextEdit& field) const { return delegates_.contains(&field); }

QTextEdit* SequenceEntryFieldEditor::currentField() const { return qobject_cast<QTextEdit*>(current_.data()); }

SequenceEntryFieldEditor::Delegate* SequenceEntryFieldEditor::delegateOf(const QTextEdit* field) {
  auto found = delegates_.find(field);
  return found != delegates_.end() ? &found->second : nullptr;
}

bool SequenceEntryFieldEditor::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QTextEdit*>(watched);
  // The cast also fails for an object already past its QTextEdit destructor.
  if (field == nullptr || !delegates_.contains(field)) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      current_ = field;
      if (Delegate* delegate = delegateOf(field); delegate != nullptr && delegate->tookFocus) delegate->tookFocus();
      break;
    case QEvent::FocusOut:
      // current_ is kept, so currentField still answers the field last edited after it loses the
      // focus.
      hideList();
      break;
    case QEvent::KeyPress:
      current_ = field;
      return handleKey(*field, static_cast<QKeyEvent&>(*event));
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// True means the key is used up and the field never sees it; false lets the field edit itself,
// which comes back through textChanged.
bool SequenceEntryFieldEditor::handleKey(QTextEdit& field, QKeyEvent& key) {
  if (list_->isVisible() && handleListKey(key)) return true;
  const std::u16string text = plainTextOf(field);
  const TextRange selection = selectionOf(field);
  if (key.key() == Qt::Key_Escape && editing_.inAutoCompletionMode()) {
    // The range is worked out afresh, since Escape can arrive here with no list shown. Escape is
    // used up even when the range is empty.
    completionRange_ = editing_.rangeForUserCompletion(text, insertionPointOf(field));
    if (completionRange_.length > 0) finishCompletion(TextMovement::cancel);
    return true;
  }
  // Paste is handled here in full, so the field never inserts rich text or line breaks of its own.
  if (key.matches(QKeySequence::Paste)) {
    const std::u16string pasted = withoutLineBreaks(QGuiApplication::clipboard()->text());
    if (!interceptChange(field, selection, pasted)) field.textCursor().insertText(QString::fromStdU16String(pasted));
    return true;
  }
  if (key.matches(QKeySequence::Cut)) return selection.length > 0 && interceptChange(field, selection, {});
  if (key.key() == Qt::Key_Backspace && key.modifiers() == Qt::NoModifier) {
    if (selection.length > 0) return interceptChange(field, selection, {});
    // With the cursor at 5 and nothing selected, the range is {4, 1}; at 0 there is nothing to
    // delete and the key goes on to the field.
    return selection.location > 0 && interceptChange(field, {selection.location - 1, 1}, {});
  }
  if (key.key() == Qt::Key_Delete && key.modifiers() == Qt::NoModifier) {
    if (selection.length > 0) return interceptChange(field, selection, {});
    return selection.location < text.size() && interceptChange(field, {selection.location, 1}, {});
  }
  // Only typing over a selection can cut into a code, so plain insertion is left to the field.
  if (isTypedText(key) && selection.length > 0) return interceptChange(field, selection, key.text().toStdU16String());
  return false;
}

// The arrows stop at the first and last row instead of wrapping. Other keys return false, so
// typing goes on in the field while the list is open.
bool SequenceEntryFieldEditor::handleListKey(QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Up:
      list_->setCurrentRow(std::max(0, list_->currentRow() - 1));
      return true;
    case Qt::Key_Down:
      list_->setCurrentRow(std::min(list_->count() - 1, list_->currentRow() + 1));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finishCompletion(TextMovement::returnKey);
      return true;
    case Qt::Key_Tab:
      finishCompletion(TextMovement::tab);
      return true;
    case Qt::Key_Escape:
      finishCompletion(TextMovement::cancel);
      return true;
    default:
      return false;
  }
}

bool SequenceEntryFieldEditor::interceptChange(QTextEdit& field, TextRange range, const std::u16string& replacement) {
  const SequenceEntryEditing::ChangeDecision decision =
      SequenceEntryEditing::shouldChangeText(plainTextOf(field), range, replacement);
  switch (decision.kind) {
    case SequenceEntryEditing::ChangeDecision::Kind::refused:
      return true;
    case SequenceEntryEditing::ChangeDecision::Kind::allowed:
      return false;
    case SequenceEntryEditing::ChangeDecision::Kind::performed:
      hideList();
      // showText suppresses the change signal, so formatting and telling the delegate must follow
      // explicitly.
      showText(field, decision.result);
      consolidateSequenceOfResidues();
      tellChange(field);
      return true;
  }
  return false;
}

// Completion runs before formatting and the delegate is told last, so it receives the completed,
// formatted text.
void SequenceEntryFieldEditor::textChanged(QTextEdit& field) {
  current_ = &field;
  if (editing_.shouldCompleteAfterChange(plainTextOf(field), insertionPointOf(field)))
    complete();
  else
    hideList();
  consolidateSequenceOfResidues();
  tellChange(field);
}

void SequenceEntryFieldEditor::complete() {
  QTextEdit* current = currentField();
  if (current == nullptr) return;
  QTextEdit& field = *current;
  const std::u16string text = plainTextOf(field);
  completionRange_ = editing_.rangeForUserCompletion(text, insertionPointOf(field));
  if (completionRange_.length == 0) {
    hideList();
    return;
  }
  const Delegate* delegate = delegateOf(&field);
  SequenceEntryEditing::Completions answer = editing_.completionsForPartialWordRange(
      text, completionRange_, delegate != nullptr ? delegate->completions : SequenceEntryEditing::CandidateFilter{});
  // An inserted answer is the whole new text with its insertion point, not just the code;
  // textChanged formats it afterwards.
  if (answer.inserted) {
    hideList();
    showText(field, *answer.inserted);
  } else if (answer.candidates.empty()) {
    hideList();
  } else {
    showList(answer.candidates);
    list_->setCurrentRow(static_cast<int>(answer.indexOfSelectedItem));
  }
}

void SequenceEntryFieldEditor::consolidateSequenceOfResidues() {
  QTextEdit* current = currentField();
  if (current == nullptr) return;
  QTextEdit& field = *current;
  const Delegate* delegate = delegateOf(&field);
  if (delegate == nullptr || !delegate->formattSequence) return;
  // Taken before clear() resets the cursor. If the formatted text is shorter, placeInsertionPoint
  // limits the position to its end.
  const std::size_t kept = insertionPointOf(field);
  const AttributedText formatted = delegate->formattSequence(field.toPlainText().toStdString());
  // Clearing and each inserted run emit textChanged; without the flag, formatting would start
  // itself again.
  applying_ = true;
  field.clear();
  QTextCursor cursor(field.document());
  for (const AttributedText::Run& run : formatted.runs())
    cursor.insertText(QString::fromStdString(run.text), formatOf(run.attributes));
  placeInsertionPoint(field, kept);
  applying_ = false;
}

void SequenceEntryFieldEditor::showText(QTextEdit& field, const EditedText& edited) {
  applying_ = true;
  field.setPlainText(QString::fromStdU16String(edited.text));
  placeInsertionPoint(field, edited.insertionPoint);
  applying_ = false;
}

void SequenceEntryFieldEditor::finishCompletion(TextMovement movement) {
  QTextEdit* current = currentField();
  if (current == nullptr) {
    hideList();
    return;
  }
  QTextEdit& field = *current;
  const QListWidgetItem* chosen = list_->currentItem();
  // The text is copied before hideList, which deletes the list's items.
  const std::u16string completion = chosen != nullptr ? chosen->text().toStdU16String() : std::u16string();
  hideList();
  // Only a cancel may go on without a chosen candidate, since it removes typed text instead of
  // inserting any.
  if (movement != TextMovement::cancel && completion.empty()) return;
  std::optional<EditedText> result = editing_.insertCompletion(plainTextOf(field), completion, completionRange_, movement, true);
  if (!result) return;
  showText(field, *result);
  consolidateSequenceOfResidues();
  tellChange(field);
}

void SequenceEntryFieldEditor::showList(const std::vector<std::u16string>& candidates) {
  list_->clear();
  for (const std::u16string& candidate : candidates) list_->addItem(QString::fromStdU16String(candidate));
  QTextEdit* current = currentField();
  if (current == nullptr) return;
  // The lower bound keeps a usable height when the list gives no size hint. With rows of 20
  // pixels, 3 candidates take 60 and 12 candidates take 160, eight rows, plus the frame; the rest
  // scroll.
  const int rowHeight = std::max(list_->sizeHintForRow(0), 12);
  const int rows = std::min(static_cast<int>(candidates.size()), listRowsShown);
  list_->resize(std::max(120, list_->sizeHintForColumn(0) + 24), rows * rowHeight + 2 * list_->frameWidth());
  list_->move(current->mapToGlobal(current->cursorRect().bottomLeft()));
  list_->show();
}

void SequenceEntryFieldEditor::hideList() {
  list_->hide();
  // Emptied as well as hidden, so no old candidate stays current for a later finishCompletion.
  list_->clear();
}

void SequenceEntryFieldEditor::tellChange(QTextEdit& field) {
  const Delegate* delegate = delegateOf(&field);
  // Reads the field again, so the delegate gets the text as it stands after any rewriting.
  if (delegate != nullptr && delegate->textChanged) delegate->textChanged(field.toPlainText().toStdString());
}

}  // namespace tessivane
