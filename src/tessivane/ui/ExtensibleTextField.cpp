// ExtensibleTextField - the disclosure label of panes.
#include "tessivane/ui/ExtensibleTextField.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>

#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

ExtensibleTextField::ExtensibleTextField(QWidget* parent) : QLabel(parent) {
  applyLook();
}

ExtensibleTextField::ExtensibleTextField(const ExtensibleText& texts, QWidget* parent) : QLabel(parent) {
  // Runs first so that colours, font and cursor are in place in both constructors; the texts come
  // after.
  applyLook();
  texts_.setLongString(texts.longString());
  // The short text goes through the setter because that also puts the closed display on the label;
  // storing it alone would leave the label blank.
  setShortString(QString::fromStdString(texts.shortString()));
}

void ExtensibleTextField::applyLook() {
  // QLabel guesses the format by default, so a text containing something like "<b>" could be
  // rendered as markup; plain text shows it literally.
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  // Without this the widget doesn't fill itself with the Window colour set below.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, NamedColors::color(NamedColor::textBackgroundColor));
  look.setColor(QPalette::WindowText, NamedColors::color(NamedColor::systemBlue));
  setPalette(look);
  QFont font = this->font();
  font.setPixelSize(labelFontPixelSize);
  setFont(font);
  setCursor(Qt::PointingHandCursor);
}

void ExtensibleTextField::setShortString(const QString& text) {
  texts_.setShortString(text.toStdString());
  // The closed text is looked up in the translations; the toggle takes the display as it stands.
  const std::string closed = texts_.closedDisplay();
  setText(QCoreApplication::translate("ExtensibleTextField", closed.c_str()));
}

void ExtensibleTextField::setLongString(const QString& text) {
  texts_.setLongString(text.toStdString());
}

void ExtensibleTextField::toggleStringValue() {
  // The choice is made from the text now on the label; when toggled returns nothing, the label
  // stays as it is.
  if (std::optional<std::string> next = texts_.toggled(text().toStdString())) setText(QString::fromStdString(*next));
}

void ExtensibleTextField::resetToolTipRects(const UserDefaults& defaults) {
  // Setting an empty string takes an earlier tool tip away, so call this again after the setting
  // changes.
  setToolTip(defaults.boolForKey("displayInfoMessages")
                 ? QCoreApplication::translate("ExtensibleTextField", toolTipText)
                 : QString());
}

void ExtensibleTextField::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) toggleStringValue();
  QLabel::mousePressEvent(event);
}

}  // namespace tessivane
