// ProgressWindow - the window of a progress manager.
#include "tessivane/windows/progress/ProgressWindow.h"

#include <cmath>

#include <QtGui/QMoveEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include "tessivane/ui/ContentSizedTextField.h"
#include "tessivane/windows/progress/rules/ProgressWindowState.h"

namespace tessivane {
namespace {

constexpr int progressIconSize = 48;

QPixmap applicationIcon(const QWidget& window) {
  QIcon icon = QApplication::windowIcon();
  // An application without its own icon gets the style's information icon, so the picture's column
  // isn't blank.
  if (icon.isNull()) icon = window.style()->standardIcon(QStyle::SP_MessageBoxInformation);
  return icon.pixmap(progressIconSize, progressIconSize);
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      icon_(new QLabel(this)),
      message_(new ContentSizedTextField(this)),
      info_(new ContentSizedTextField(this)),
      indicator_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      ok_(new QPushButton(tr("OK"), this)) {
  setWindowTitle(QStringLiteral("Tessivane"));
  icon_->setObjectName(QLatin1String(iconName));
  message_->setObjectName(QLatin1String(messageName));
  info_->setObjectName(QLatin1String(infoName));
  indicator_->setObjectName(QLatin1String(indicatorName));
  cancel_->setObjectName(QLatin1String(cancelName));
  ok_->setObjectName(QLatin1String(okName));

  icon_->setPixmap(applicationIcon(*this));
  icon_->setFixedSize(progressIconSize, progressIconSize);
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  indicator_->setTextVisible(false);
  // Without auto-default, Return pressed in the dialog doesn't click either button.
  cancel_->setAutoDefault(false);
  ok_->setAutoDefault(false);
  ok_->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(ok_);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setHorizontalSpacing(16);
  layout->addWidget(icon_, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(message_, 0, 1);
  layout->addWidget(info_, 1, 1);
  layout->addWidget(indicator_, 2, 1);
  layout->addLayout(buttons, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // The layout must leave the window's size alone, because display() fixes it from the texts.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  connect(cancel_, &QPushButton::clicked, this, [this] {
    // The owner may have set no action or cleared it again, and calling an empty std::function
    // throws.
    if (cancelAction_) cancelAction_();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (okAction_) okAction_();
  });
}

// Texts go in before anything is measured, since the window's width comes from the fields' content
// sizes and its height from that width.
void ProgressWindow::display(const ProgressWindowState& state, bool hideOKButton) {
  message_->setText(QString::fromStdString(state.messageText));
  info_->setText(QString::fromStdString(state.infoText));
  ProgressBarSettings bar = state.barSettings();
  // The range comes before the value, because QProgressBar ignores a value outside its current
  // range.
  indicator_->setRange(bar.minimum, bar.maximum);
  indicator_->setValue(bar.value);
  cancel_->setEnabled(state.cancellable);
  ok_->setVisible(!hideOKButton);
  windowWidth_ = ProgressWindowState::windowWidth(message_->intrinsicContentSize().width(),
                                                  info_->intrinsicContentSize().width());
  // Drops the fraction: 412.8 gives a window 412 wide, while windowWidth() still answers 412.8.
  const int width = static_cast<int>(windowWidth_);
  // Sets minimum and maximum alike, so the user can't resize the window. The height follows the
  // wrapped content when the layout supports that, else the size hint.
  setFixedSize(width, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height());
}

void ProgressWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Moves made while the window is hidden aren't reported, so positioning it before it is shown
  // doesn't count as a move by the user.
  if (movedAction_ && isVisible()) movedAction_(pos());
}

// QDialog::reject isn't called, so the dialog doesn't close by itself: the cancel action decides
// what follows. Code that must end the dialog calls done() or hide().
void ProgressWindow::reject() {
  if (cancel_->isEnabled() && cancelAction_) cancelAction_();
}

}  // namespace tessivane
