// Alert - message, informative text, accessory and coded buttons, shown through a SheetQueue.
#include "tessivane/ui/Alert.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Lays out a dialog as an icon beside a column of texts, an optional accessory and a row of
// buttons, and turns the ways of closing it into response codes. A button's code comes from its
// place in buttons_, and cancelResponse derives codes from the same places, so entries must keep
// their order. beginSheetModalForWindow makes sure there is a button to answer with, then hands
// the dialog to the window's SheetQueue.
constexpr int iconSize = 48;
constexpr int textWidth = 360;

// The system's texts end their lines with a carriage return (the lists of imported objects, of
// errors); a label breaks lines only at a line feed.
QString withLineFeeds(QString text) {
  // The pair goes first; otherwise its carriage return would become a second line feed and leave
  // an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QStyle::StandardPixmap iconFor(Alert::Style style) {
  switch (style) {
    case Alert::Style::informational:
      return QStyle::SP_MessageBoxInformation;
    case Alert::Style::warning:
      return QStyle::SP_MessageBoxWarning;
    case Alert::Style::critical:
      return QStyle::SP_MessageBoxCritical;
  }
  return QStyle::SP_MessageBoxWarning;
}

}  // namespace

Alert::Alert(QWidget* parent)
    : QDialog(parent),
      icon_(new QLabel),
      message_(new QLabel),
      informative_(new QLabel),
      textColumn_(new QVBoxLayout),
      buttonRow_(new QWidget) {
  setAttribute(Qt::WA_QuitOnClose, false);  // answering an alert never ends the program
  // A title bar cuts a long message off; the message stands in the body.
  setWindowTitle(QGuiApplication::applicationDisplayName());
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  for (QLabel* label : {message_, informative_}) {
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(textWidth);
    textColumn_->addWidget(label);
  }
  informative_->hide();
  // This stretch must stay directly above the button row: setAccessoryView finds its insertion
  // place by counting back from that row.
  textColumn_->addStretch();
  auto* buttons = new QHBoxLayout(buttonRow_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  textColumn_->addWidget(buttonRow_);

  icon_->setAlignment(Qt::AlignTop);
  auto* row = new QHBoxLayout(this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(textColumn_, 1);
  setAlertStyle(Style::warning);
}

void Alert::setAlertStyle(Style style) {
  style_ = style;
  // The parameter hides QWidget::style(), hence this->style().
  icon_->setPixmap(this->style()->standardIcon(iconFor(style), nullptr, this).pixmap(iconSize, iconSize));
}

void Alert::setMessageText(const QString& text) { message_->setText(withLineFeeds(text)); }

void Alert::setInformativeText(const QString& text) {
  informative_->setText(withLineFeeds(text));
  informative_->setVisible(!text.isEmpty());
}

QString Alert::messageText() const { return message_->text(); }

QString Alert::informativeText() const { return informative_->text(); }

QPushButton* Alert::addButtonWithTitle(const QString& title) {
  auto* button = new QPushButton(title, buttonRow_);
  const int response = firstButtonReturn + static_cast<int>(buttons_.size());
  // The code is captured by value, so buttons added later do not change it.
  connect(button, &QPushButton::clicked, this, [this, response] { done(response); });
  // The first button stays rightmost, as the default answer.
  auto* layout = static_cast<QHBoxLayout*>(buttonRow_->layout());
  // Index 0 holds the stretch, so a new button lands left of the earlier ones: adding OK and then
  // Cancel shows Cancel, OK.
  layout->insertWidget(1, button);
  if (buttons_.empty()) {
    button->setDefault(true);
    button->setAutoDefault(true);
  }
  buttons_.push_back(button);
  return button;
}

void Alert::setAccessoryView(QWidget* widget) {
  if (accessory_ != nullptr) accessory_->deleteLater();
  accessory_ = widget;
  // The place before the stretch: with the texts at 0 and 1, the stretch at 2 and the row at 3,
  // the widget goes in at 2.
  textColumn_->insertWidget(textColumn_->indexOf(buttonRow_) - 1, widget);
}

void Alert::beginSheetModalForWindow(QWidget* window, Completion completion) {
  addDefaultButtonWhenNone();
  SheetQueue::forWindow(window).enqueue(this, std::move(completion));
}

// QDialog comes here on Escape, so that key yields a button's code rather than QDialog::Rejected.
void Alert::reject() { done(cancelResponse()); }

void Alert::addDefaultButtonWhenNone() {
  if (buttons_.empty()) addButtonWithTitle(QStringLiteral("OK"));
}

// Compares the shown text exactly, so a button with another title is not found. With OK and Cancel
// added in that order the answer is 1001.
int Alert::cancelResponse() const {
  for (std::size_t index = 0; index < buttons_.size(); ++index) {
    if (buttons_[index]->text() == QLatin1String("Cancel")) return firstButtonReturn + static_cast<int>(index);
  }
  return firstButtonReturn;
}

}  // namespace tessivane
