// The shared sequence editor on a real one-line field: completion as the user types, whole codes on
// deletion, formatting by the field's delegate, pasting and the focus.
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTextEdit>

#include "tessivane/ui/SequenceEntryFieldEditor.h"

namespace tessivane {
namespace {

TextAttributes blueText() {
  TextAttributes attributes;
  attributes.color = TextColor{0.0, 0.0, 1.0, 1.0};
  return attributes;
}

// Long codes in blue, the rest plain.
AttributedText colourLongCodes(const std::string& text) {
  AttributedText formatted;
  std::size_t start = 0;
  while (start < text.size()) {
    // Each round takes the plain text up to the next parenthesis and then one code. For
    // "AC(Mox)G", open is 2 and close is 6, so "AC" stays plain, "(Mox)" turns blue, and "G" is
    // left for a last round that finds no parenthesis.
    const std::size_t open = text.find('(', start);
    if (open == std::string::npos) {
      formatted.append(text.substr(start));
      break;
    }
    formatted.append(text.substr(start, open - start));
    const std::size_t close = text.find(')', open);
    // A code still being typed has no closing parenthesis yet and is coloured to the end of the
    // text.
    const std::size_t end = close == std::string::npos ? text.size() : close + 1;
    formatted.append(text.substr(open, end - open), blueText());
    // end lies past open in either case, so start advances in each round and the loop ends.
    start = end;
  }
  return formatted;
}

class SequenceEntryFieldEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two of the long codes begin with "(M" and one each with "(K", "(S" and "(T"; the tests rely
    // on these numbers to get either a list or an immediate completion.
    editor.setUpActiveCodeArray({"A", "C", "G", "K", "M"}, {"(Mox)", "(Mme)", "(Kubi)", "(Spho)", "(Tpho)"});
    // The callbacks capture this and write to the fixture's counters, so they may not be called
    // once the fixture is gone.
    editor.attach(field, SequenceEntryFieldEditor::Delegate{
                             .formattSequence = [this](const std::string& text) {
                               ++formattings;
                               return colourLongCodes(text);
                             },
                             .completions = {},
                             .tookFocus = [this] { ++focusTaken; },
                             .textChanged = [this](const std::string& text) { changes.push_back(text); },
                         });
    field.show();
    field.setFocus();
    field.activateWindow();
  }

  // setPlainText puts the cursor back at the start, so the position is set after it. textCursor()
  // returns a copy, which takes effect only through setTextCursor.
  void setText(const QString& text, int position) {
    field.setPlainText(text);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(position);
    field.setTextCursor(cursor);
  }

  // The first setPosition moves the anchor as well, the second only the cursor; equal positions
  // leave a bare insertion point.
  void select(int from, int to) {
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
  }

  // charFormat() describes the character before the cursor, hence the 1 added: for the character
  // at 3 the cursor goes to 4.
  QColor colourAt(int position) const {
    QTextCursor cursor(field.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  }

  // Declared before the editor, so the editor is destroyed while its field still exists.
  QTextEdit field;
  SequenceEntryFieldEditor editor;
  int formattings = 0;
  int focusTaken = 0;
  std::vector<std::string> changes;
};

TEST_F(SequenceEntryFieldEditorTest, OneMatchingCodeIsCompletedAtOnceAndColouredByTheDelegate) {
  QTest::keyClicks(&field, QStringLiteral("AC(M"));
  EXPECT_TRUE(editor.completionList()->isVisible()) << "two codes begin with (M";
  QTest::keyClicks(&field, QStringLiteral("o"));
  EXPECT_EQ(field.toPlainText(), QStringLiteral("AC(Mox)"));
  EXPECT_EQ(field.textCursor().position(), 7);
  EXPECT_FALSE(editor.completionList()->isVisible());
  EXPECT_FALSE(editor.inAutoCompletionMode());
  // Position 3 is the "M" inside the code, position 1 the plain "C" before it.
  EXPECT_EQ(colourAt(3), QColor(Qt::blue));
  EXPECT_NE(colourAt(1), QColor(Qt::blue));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "AC(Mox)");
  QTest::keyClicks(&field, QStringLiteral("G"));
  EXPECT_EQ(field.toPlainText(), QStringLiteral("AC(Mox)G")) << "after a closed code nothing is completed";
  EXPECT_FALSE(editor.completionList()->isVisible());
}

TEST_F(SequenceEntryFieldEditorTest, SeveralCodesAreListedChosenWithTheKeysOrCancelled) {
  QTest::keyClicks(&field, QStringLiteral("A("));
  ASSERT_TRUE(editor.completionList()->isVisible());
  // A lone parenthesis is the beginning of all five long codes.
  EXPECT_EQ(editor.completionList()->count(), 5);
  EXPECT_EQ(editor.completionList()->currentRow(), 0);
  // From row 0 the keys lead to 1, 2 and back to 1, which is "(Mme)"; Return then puts that code
  // in place of the typed parenthesis.
  QTest::keyClick(&field, Qt::Key_Down);
  QTest::keyClick(&field, Qt::Key_Down);
  QTest::keyClick(&field, Qt::Key_Up);
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(field.toPlainText(), QStringLiteral("A(Mme)"));
  EXPECT_EQ(field.textCursor().position(), 6);
  EXPECT_FALSE(editor.completionList()->isVisible());

  QTest::keyClicks(&field, QStringLiteral("(T"));
  EXPECT_EQ(field.toPlainText(), QStringLiteral("A(Mme)(Tpho)"));
  QTest::keyClicks(&field, QStringLiteral("("));
  ASSERT_TRUE(editor.completionList()->isVisible());
  QTest::keyClick(&field, Qt::Key_Escape);
  EXPECT_EQ(field.toPlainText(), QStringLiteral("A(Mme)(Tpho)")) << "Escape removes what was typed of the code";
  EXPECT_FALSE(editor.inAutoCompletionMode());

  QTest::keyClicks(&field, QStringLiteral("(Q"));
  EXPECT_FALSE(editor.completionList()->isVisible()) << "no candidate: no list";
  EXPECT_EQ(field.toPlainText(), QStringLiteral("A(Mme)(Tpho)(Q"));
}

TEST_F(SequenceEntryFieldEditorTest, DeletionsAndReplacementsTakeWholeCodes) {
  struct Case {
    const char* what;
    int from;
    int to;
    // Used only when typed is empty; otherwise the text is typed over the selection.
    Qt::Key key;
    QString typed;
    QString result;
    int insertionPoint;
  };
  // In "AC(Mox)G" the code spans positions 2 to 7. The selection from 1 to 5 ends inside it and is
  // widened to 7, so "K" replaces "C(Mox)" and the insertion point is 2. Backspace at 5 is wholly
  // inside the code and takes just the "o", which leaves the insertion point at 4.
  const std::vector<Case> cases = {
      {"backspace after the closing parenthesis", 7, 7, Qt::Key_Backspace, {}, QStringLiteral("ACG"), 2},
      {"delete before the opening parenthesis", 2, 2, Qt::Key_Delete, {}, QStringLiteral("ACG"), 2},
      {"a selection cut from the left replaced by typing", 1, 5, Qt::Key_unknown, QStringLiteral("K"), QStringLiteral("AKG"), 2},
      {"a letter inside the code: completion starts again", 5, 5, Qt::Key_Backspace, {}, QStringLiteral("AC(Mx)G"), 4},
  };
  for (const Case& c : cases) {
    setText(QStringLiteral("AC(Mox)G"), c.from);
    select(c.from, c.to);
    if (c.typed.isEmpty())
      QTest::keyClick(&field, c.key);
    else
      QTest::keyClicks(&field, c.typed);
    EXPECT_EQ(field.toPlainText(), c.result) << c.what;
    EXPECT_EQ(field.textCursor().position(), c.insertionPoint) << c.what;
    // Only the last case ends at 4, right after "(M", where two codes match and the list opens
    // again.
    EXPECT_EQ(editor.completionList()->isVisible(), c.insertionPoint == 4) << c.what;
  }
}

TEST_F(SequenceEntryFieldEditorTest, PastedLineBreaksGoAndTheFocusIsTold) {
  QGuiApplication::clipboard()->setText(QStringLiteral("PEP\nTI\r\nDE"));
  QTest::keySequence(&field, QKeySequence::Paste);
  EXPECT_EQ(field.toPlainText(), QStringLiteral("PEPTIDE"));
  // QTextEdit keeps each line in a block of its own, so a single block shows that no break is left
  // in the document.
  EXPECT_EQ(field.document()->blockCount(), 1);

  QTextEdit other;
  editor.attach(other, {});
  // The focus events are sent directly, so this part does not depend on the platform granting the
  // focus.
  QFocusEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(&other, &focusIn);
  EXPECT_EQ(editor.currentField(), &other);
  // The focus asked for in SetUp may already have been counted, so only the difference is checked.
  const int taken = focusTaken;
  QApplication::sendEvent(&field, &focusIn);
  EXPECT_EQ(focusTaken, taken + 1);
  EXPECT_EQ(editor.currentField(), &field);
  // other is a local and dies before the editor, so it is detached here; the first field must stay
  // attached.
  editor.detach(other);
  EXPECT_FALSE(editor.isAttached(other));
  EXPECT_TRUE(editor.isAttached(field));
}

}  // namespace
}  // namespace tessivane
