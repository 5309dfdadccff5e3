// The small labels panes and panels share: the disclosure label that a click opens and closes, and
// the label as large as its text that takes no room when empty.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "platform/settings/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "tessivane/ui/ContentSizedTextField.h"
#include "tessivane/ui/ExtensibleTextField.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// A triangle pointing right and a space stand before the short text of a closed label, a triangle
// pointing down before the long text of an open one.
const QString closedField = QStringLiteral("\u25B8 ");
const QString openField = QStringLiteral("\u25BE ");

TEST(ExtensibleTextField, ClicksOpenAndCloseItAndAnEmptyShortTextIsInfo) {
  ExtensibleTextField field;
  field.setShortString(QStringLiteral("Legend"));
  EXPECT_EQ(field.text(), closedField + "Legend");
  QTest::mouseClick(&field, Qt::LeftButton);
  EXPECT_EQ(field.text(), closedField + "Legend") << "no long text: nothing to openField";
  // Setting the long text only stores it; the label keeps its state until it is toggled.
  field.setLongString(QStringLiteral("The whole legend"));
  EXPECT_EQ(field.text(), closedField + "Legend") << "the display waits for the next click";
  QTest::mouseClick(&field, Qt::LeftButton);
  EXPECT_EQ(field.text(), openField + "The whole legend");
  QTest::mouseClick(&field, Qt::LeftButton);
  EXPECT_EQ(field.text(), closedField + "Legend");
  // An empty short text is replaced by "Info" in what is stored as well as in what is shown, and a
  // closed label shows it without a click.
  field.setShortString(QString());
  EXPECT_EQ(field.text(), closedField + "Info");
  EXPECT_EQ(field.shortString(), QStringLiteral("Info"));
}

TEST(ExtensibleTextField, LooksLikeALinkAndTellsWhatAClickDoesOnlyWhenTipsAreWanted) {
  ExtensibleTextField field;
  EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(field.palette().color(QPalette::WindowText), NamedColors::color(NamedColor::systemBlue));
  EXPECT_EQ(field.font().pixelSize(), ExtensibleTextField::labelFontPixelSize);
  // With no text interaction the mouse cannot select the label's text, so a press is left to serve
  // as a click.
  EXPECT_EQ(field.textInteractionFlags(), Qt::NoTextInteraction);
  testing::TemporaryFolder folder;
  // The defaults are kept in a temporary folder, so the user's own settings are neither read nor
  // changed.
  UserDefaults defaults(folder.path() / "defaults.json");
  // True comes first so that the second round shows a tip already set being taken away again.
  for (bool wanted : {true, false}) {
    ASSERT_TRUE(defaults.setObject("displayInfoMessages", Value(wanted)).has_value());
    field.resetToolTipRects(defaults);
    EXPECT_EQ(field.toolTip(), wanted ? QString::fromLatin1(ExtensibleTextField::toolTipText) : QString());
  }
}

TEST(ExtensibleTextField, AFieldFromAnArchiveShowsItsShortTextClosed) {
  ExtensibleText texts;
  texts.setShortString("Comparison");
  texts.setLongString("Comparison of both runs");
  ExtensibleTextField field(texts);
  EXPECT_EQ(field.text(), closedField + "Comparison");
  // Called directly, without a mouse event, it opens the label as a click does.
  field.toggleStringValue();
  EXPECT_EQ(field.text(), openField + "Comparison of both runs");
  EXPECT_EQ(field.texts().longString(), "Comparison of both runs");
}

TEST(ContentSizedTextField, TakesNoRoomWhenEmptyAndTheRoomOfItsTextOtherwise) {
  ContentSizedTextField field;
  // Both directions are zero: an empty label does not keep the height of a line.
  EXPECT_EQ(field.intrinsicContentSize(), QSizeF(0, 0));
  EXPECT_EQ(field.sizeHint(), QSize(0, 0));
  field.setText(QStringLiteral("Reading the run"));
  const QSizeF oneLine = field.intrinsicContentSize();
  EXPECT_GT(oneLine.width(), 0);
  EXPECT_GT(oneLine.height(), 0);
  // One line of 100,000 characters has to be measured too, and must come out wider than the short
  // text.
  field.setText(QString(100'000, u'm'));
  EXPECT_GT(field.intrinsicContentSize().width(), oneLine.width());
  // The size follows the current text, so nothing of the long line remains.
  field.setText(QString());
  EXPECT_EQ(field.intrinsicContentSize(), QSizeF(0, 0));
}

}  // namespace
}  // namespace tessivane
