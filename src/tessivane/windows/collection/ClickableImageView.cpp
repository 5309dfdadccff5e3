/*
 * Shows an image shrunk to fit its label and turns left clicks into actions sent to a Responder,
 * with a second selector and target for clicks with Option. A click is not acted on at once:
 * press() counts it, notes the Option key and arms a timer, and timerFired() sends the action once
 * singleClick_ says the wait is over. Presses that singleClick_ passes on go to QLabel instead.
 * With activateClick_ off, every press goes there.
 */
#include "tessivane/windows/collection/ClickableImageView.h"

#include <algorithm>
#include <chrono>

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QStyleHints>
#include <QtWidgets/QToolTip>

#include "platform/settings/UserDefaults.h"

#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/TimerDelayedTaskScheduler.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ClickCounter platformClickCounter() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  // Qt gives the interval in milliseconds while clock_ runs in seconds: 400 becomes 0.4.
  return ClickCounter(hints->mouseDoubleClickInterval() / 1000.0, hints->mouseDoubleClickDistance());
}

}  // namespace

ClickableImageView::ClickableImageView(QWidget* parent)
    : QLabel(parent), clock_(steadySeconds), clickCounter_(platformClickCounter()) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(1, 1);
  // Without the ignored policy the pixmap's size hint would feed back into the layout and resist
  // shrinking.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

ClickableImageView::~ClickableImageView() = default;

// Tool tips show only while the user wants info messages.
bool ClickableImageView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && !UserDefaults::standard().boolForKey("displayInfoMessages")) {
    QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

void ClickableImageView::setAction(std::string_view selector) {
  action_ = std::string(selector);
  setSentAction(*this, selector);
}

void ClickableImageView::setAlternateAction(std::string_view selector) {
  alternateAction_ = std::string(selector);
  // The marker stays in alternateAction_, where sendClickAction() reads it as "use the plain
  // action"; an empty selector there sends nothing on an Option click.
  setAlternateSentAction(*this, selector == noAlternateAction ? std::string_view() : selector);
}

void ClickableImageView::setImage(QImage image) {
  // The full image is kept so that each resize scales from it, not from an already reduced pixmap.
  image_ = std::move(image);
  showScaledImage();
}

void ClickableImageView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showScaledImage();
}

void ClickableImageView::showScaledImage() {
  if (image_.isNull() || width() <= 0 || height() <= 0) {
    setPixmap(QPixmap());
    return;
  }
  // Never enlarges: in a 400 x 400 label, 800 x 600 becomes 400 x 300, but 100 x 50 stays as it
  // is.
  const QSize fitted = image_.size().boundedTo(size());
  setPixmap(QPixmap::fromImage(image_.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---- Clicks

void ClickableImageView::mousePressEvent(QMouseEvent* event) { press(event); }

// Qt reports the second press of a double click as its own event: it is a press like the others.
void ClickableImageView::mouseDoubleClickEvent(QMouseEvent* event) { press(event); }

void ClickableImageView::press(QMouseEvent* event) {
  if (!activateClick_) {
    QLabel::mousePressEvent(event);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const double now = clock_();
  if (singleClick_.fire(now)) sendClickAction();  // a late timer: the earlier click's action first
  const QPointF at = event->position();
  const int clickCount = clickCounter_.press(now, Point{at.x(), at.y()});
  if (singleClick_.press(clickCount, now) == DelayedSingleClick::Press::passOn) {
    QLabel::mousePressEvent(event);
    return;
  }
  // Taken at the press, as the key may be up when the timer fires, and only after the late send
  // above, which needs the earlier click's value.
  optionHeld_ = ModifierMap::fromQt(event->modifiers()).option;
  armTimer();
}

void ClickableImageView::armTimer() {
  if (scheduler_ == nullptr) {
    if (ownScheduler_ == nullptr) ownScheduler_ = std::make_unique<TimerDelayedTaskScheduler>();
    scheduler_ = ownScheduler_.get();
  }
  const auto wait = std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(singleClick_.deadline() - clock_()));
  // The widget may be destroyed before the task runs; the guarded pointer is then null.
  QPointer<ClickableImageView> self(this);
  scheduler_->scheduleAfter(std::max(wait, std::chrono::nanoseconds(0)), [self] {
    if (self != nullptr) self->timerFired();
  });
}

void ClickableImageView::timerFired() {
  if (singleClick_.fire(clock_())) sendClickAction();
  else if (singleClick_.isWaiting()) armTimer();  // early, or a newer click waits
}

void ClickableImageView::sendClickAction() {
  const bool alternate = optionHeld_;
  std::string selector = action_;
  QObject* receiver = target_;
  if (alternate) {
    // Selector and target fall back to the plain ones independently.
    if (alternateAction_ != noAlternateAction) selector = alternateAction_;
    if (alternateTarget_ != nullptr) receiver = alternateTarget_;
  }
  auto* responder = dynamic_cast<Responder*>(receiver);
  if (responder == nullptr || selector.empty()) return;
  sendAction(selector, responder, this);
}

}  // namespace tessivane
