/*
 * Builds a row of widgets from the bars of the window's owner and of the owners around the focus
 * widget, and sends the items' actions back to them. Changes only ask for a rebuild through
 * setNeedsRebuild(); the queued rebuild() then collects the owners, has the layout composed,
 * watches those owners and replaces the whole row. ownerChain() also fills the table of responders
 * that send() reads, so the table and the row belong to the same rebuild. Widgets are not updated
 * in place: new state appears with a new row.
 */
#include "tessivane/ui/TouchStrip.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidgetAction>

#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/TouchStripCustomizationDialog.h"
#include "tessivane/ui/TouchStripIcons.h"
#include "tessivane/ui/rules/TouchBarCustomizations.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/ui/rules/TouchBarOwner.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

QString qStringOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Added to a popover's identifier to name its strip, so popupStrip() can tell the strip from the
// button that opens it.
constexpr const char* popupStripSuffix = ".popup";

QHBoxLayout* rowLayout(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  return layout;
}

QFrame* separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

TouchStrip::TouchStrip(UserDefaults& defaults, QWidget* parent) : QToolBar(QStringLiteral("Touch Strip"), parent), defaults_(defaults) {
  setObjectName(QStringLiteral("touchStrip"));
  setMovable(false);
  setFloatable(false);
  setFocusPolicy(Qt::NoFocus);
  // The signal covers the whole application, so other windows are ignored. When the focus leaves
  // the application the new widget is null and the row stays as it is.
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && now->window() == window()) setNeedsRebuild();
  });
  // The rebuild request is queued on the application object, and the guarded pointer is tested
  // when it runs, so a strip destroyed in between is not touched.
  defaultsWatch_ = defaults_.observe(std::string(), [self = QPointer<TouchStrip>(this)](std::string_view key) {
    if (key.starts_with(TouchBarIdentifiers::barPrefix))
      QMetaObject::invokeMethod(qApp, [self] { if (self != nullptr) self->setNeedsRebuild(); }, Qt::QueuedConnection);
  });
}

TouchStrip::~TouchStrip() = default;

void TouchStrip::setWindowBarOwner(TouchBarOwner* owner, Responder* target) {
  windowOwner_ = owner;
  windowTarget_ = target;
  setNeedsRebuild();
}

void TouchStrip::setNeedsRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  // The flag is tested again because a direct rebuild() may have run since the request was queued
  // and already done the work.
  QMetaObject::invokeMethod(this, [this] { if (rebuildPending_) rebuild(); }, Qt::QueuedConnection);
}

// The window's owner, then the owners in the responder chain from the focus widget, back to front.
std::vector<TouchBarOwner*> TouchStrip::ownerChain() {
  targets_.clear();
  std::vector<TouchBarOwner*> front;
  QWidget* focus = window() != nullptr ? window()->focusWidget() : nullptr;
  for (Responder* responder : responderChain(focus)) {
    auto* owner = dynamic_cast<TouchBarOwner*>(responder);
    // The window's owner is left out here because it goes to the back of the chain with its own
    // target. An owner met twice keeps its first responder.
    if (owner == nullptr || owner == windowOwner_ || targets_.count(owner) != 0) continue;
    targets_.emplace(owner, responder);
    front.push_back(owner);
  }
  std::vector<TouchBarOwner*> chain;
  if (windowOwner_ != nullptr) {
    chain.push_back(windowOwner_);
    targets_.emplace(windowOwner_, windowTarget_);
  }
  // If the responders yield owner P and then owner G, and W is the window's owner, the result is
  // W, G, P.
  chain.insert(chain.end(), front.rbegin(), front.rend());
  return chain;
}

void TouchStrip::rebuild() {
  // Cleared before the owners are asked, so a request made while the row is being built queues
  // another pass instead of being lost.
  rebuildPending_ = false;
  watches_.clear();
  const std::vector<TouchBarOwner*> chain = ownerChain();
  layout_ = TouchBarLayout::of(chain, TouchBarCustomizations(defaults_));
  for (TouchBarOwner* owner : chain) watches_.push_back(owner->observeTouchBar([this] { setNeedsRebuild(); }));

  // The old row goes later: a rebuild may run inside a nested event loop that one of its buttons started.
  if (contentAction_ != nullptr) {
    removeAction(contentAction_);
    contentAction_->deleteLater();
  }
  if (content_ != nullptr) {
    // The old row lives on until its action is deleted. Hidden and without its name, it can be
    // neither seen nor found in place of the new row.
    content_->hide();
    content_->setObjectName(QString());
  }
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("touchStripItems"));
  QHBoxLayout* layout = rowLayout(row);
  layout->setSpacing(6);
  for (std::size_t index = 0; index < layout_.items.size(); ++index) {
    const ShownTouchBarItem& shown = layout_.items[index];
    // A line stands on each side of a group, but not at the ends of the row: button, group, group,
    // slider gets three lines, while two neighbouring buttons get none.
    if (index > 0 && (shown.item.kind == TouchBarItemKind::group || layout_.items[index - 1].item.kind == TouchBarItemKind::group))
      layout->addWidget(separator(row));
    if (QWidget* widget = makeItemWidget(shown, row)) layout->addWidget(widget);
  }
  content_ = row;
  contentAction_ = addWidget(row);
}

QWidget* TouchStrip::makeItemWidget(const ShownTouchBarItem& shown, QWidget* parent) {
  switch (shown.item.kind) {
    case TouchBarItemKind::button: return makeButton(shown, parent);
    case TouchBarItemKind::group: return makeGroup(shown, parent);
    case TouchBarItemKind::popover: return makePopover(shown, parent);
    case TouchBarItemKind::slider: return makeSlider(shown, parent);
  }
  // Reached only by a value outside the four kinds; the callers test for null and add nothing.
  return nullptr;
}

QWidget* TouchStrip::makeButton(const ShownTouchBarItem& shown, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromStdString(shown.item.identifier));
  setSentAction(*button, shown.item.action);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setToolTip(QString::fromStdString(shown.item.customizationLabel));
  if (shown.item.image != TouchBarImage::none) {
    // The icon is drawn in the palette's present text colour, so a palette change needs a new row,
    // which changeEvent() asks for.
    button->setIcon(TouchStripIcons::icon(shown.item.image, palette().color(QPalette::ButtonText), devicePixelRatioF()));
    button->setIconSize(QSize(TouchStripIcons::side, TouchStripIcons::side));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    button->setText(QString::fromStdString(shown.item.title));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  // Only an item that is on becomes checkable. A click on one that is off therefore does not make
  // it look pressed; that comes with the rebuild once its owner reports the new state.
  if (shown.item.isOn) {
    button->setCheckable(true);
    button->setChecked(true);
  }
  // The item is captured by value, because a rebuild replaces layout_ while this button may still
  // be in use.
  QObject::connect(button, &QToolButton::clicked, button, [this, shown, button] {
    send(shown, button);
    // Inside a popover the button's window is the pop-up menu, which closes after the action; in
    // the strip itself the cast gives null.
    if (auto* popup = qobject_cast<QMenu*>(button->window())) popup->close();
  });
  return button;
}

QWidget* TouchStrip::makeGroup(const ShownTouchBarItem& shown, QWidget* parent) {
  auto* group = new QWidget(parent);
  group->setObjectName(QString::fromStdString(shown.item.identifier));
  QHBoxLayout* layout = rowLayout(group);
  for (const ShownTouchBarItem& child : shown.children)
    if (QWidget* widget = makeItemWidget(child, group)) layout->addWidget(widget);
  return group;
}

// Opens on press, so that a press held on the button shows the pop-up strip at once; as a pop-up of
// its own (QMenu::popup), not the tool button's menu, which would run a nested event loop.
QWidget* TouchStrip::makePopover(const ShownTouchBarItem& shown, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromStdString(shown.item.identifier));
  button->setFocusPolicy(Qt::NoFocus);
  button->setAutoRaise(true);
  button->setText(QString::fromStdString(shown.item.title));
  button->setToolTip(QString::fromStdString(shown.item.customizationLabel));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The pop-up is a child of the button, so it goes with the row, and itemWidget() finds the items
  // in it by searching the row.
  auto* popup = new QMenu(button);
  auto* strip = new QWidget(popup);
  strip->setObjectName(QString::fromStdString(shown.item.identifier + popupStripSuffix));
  QHBoxLayout* layout = rowLayout(strip);
  layout->setContentsMargins(4, 2, 4, 2);
  for (const ShownTouchBarItem& child : shown.children)
    if (QWidget* widget = makeItemWidget(child, strip)) layout->addWidget(widget);
  auto* action = new QWidgetAction(popup);
  action->setDefaultWidget(strip);
  popup->addAction(action);
  QObject::connect(button, &QToolButton::pressed, popup, [button, popup] {
    button->setDown(false);  // the release goes to the pop-up
    // Placed above the button: a pop-up 30 pixels high starts 30 pixels above the button's top
    // edge.
    popup->popup(button->mapToGlobal(QPoint(0, -popup->sizeHint().height())));
  });
  return button;
}

QWidget* TouchStrip::makeSlider(const ShownTouchBarItem& shown, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromStdString(shown.item.identifier));
  setSentAction(*slider, shown.item.action);
  slider->setFocusPolicy(Qt::NoFocus);
  slider->setFixedWidth(120);
  slider->setToolTip(QString::fromStdString(shown.item.customizationLabel));
  slider->setRange(0, sliderSteps);
  // The item's value becomes a share of its range: with a range of 0 to 2, the value 0.5 gives
  // 0.25 and so step 250 of 1000. An empty or reversed range gives step 0, and values outside the
  // range stop at the ends.
  const double span = shown.item.maximumValue - shown.item.minimumValue;
  const double share = span > 0.0 ? (shown.item.value - shown.item.minimumValue) / span : 0.0;
  // Set before the signals are connected, so showing the value sends no action. The property then
  // holds the exact value, not the one rounded to a step.
  slider->setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * sliderSteps)));
  slider->setProperty(sliderValueProperty, shown.item.value);
  QObject::connect(slider, &QSlider::valueChanged, slider, [this, shown, slider, span](int step) {
    // The way back from step to value: with the range 0 to 2, step 250 gives 0 + 2 * 250 / 1000 =
    // 0.5. The property must be set before sending, since the receiver reads it from the sender.
    slider->setProperty(sliderValueProperty, shown.item.minimumValue + span * step / sliderSteps);
    send(shown, slider);
  });
  QObject::connect(slider, &QSlider::sliderReleased, slider, [this, shown, slider] {
    // Set only for the length of this one send, so the receiver can tell the final value from
    // those sent during the drag.
    slider->setProperty(sliderReleasedProperty, true);
    send(shown, slider);
    slider->setProperty(sliderReleasedProperty, false);
  });
  return slider;
}

void TouchStrip::send(const ShownTouchBarItem& shown, QObject* sender) {
  // The lifetime is tested first because the owner is held as a plain pointer, which does not show
  // that its object is gone.
  if (shown.owner == nullptr || shown.ownerLifetime.expired() || shown.item.action.empty()) return;
  // An action set on the sender by a receiver takes precedence over the item's own. If its target
  // has been destroyed, the guarded pointer gives null and no target is passed.
  if (const QByteArray aimed = sender->property(sliderActionProperty).toByteArray(); !aimed.isEmpty()) {
    auto* target = dynamic_cast<Responder*>(sender->property(sliderTargetProperty).value<QPointer<QObject>>().data());
    sendAction(aimed.toStdString(), target, sender, window() != nullptr ? window()->focusWidget() : nullptr);
    return;
  }
  auto found = targets_.find(shown.owner);
  Responder* target = found != targets_.end() ? found->second : nullptr;
  // A responder that does not answer the selector is dropped, which leaves the search to the
  // responder chain from the focus widget.
  if (target != nullptr && !target->respondsToAction(shown.item.action)) target = nullptr;
  QWidget* start = window() != nullptr ? window()->focusWidget() : nullptr;
  sendAction(shown.item.action, target, sender, start);
}

QWidget* TouchStrip::itemWidget(std::string_view identifier) const {
  if (content_ == nullptr) return nullptr;
  return content_->findChild<QWidget*>(qStringOf(identifier));  // pop-up strips are children of their button
}

QWidget* TouchStrip::popupStrip(std::string_view popoverIdentifier) const {
  QWidget* button = itemWidget(popoverIdentifier);
  if (button == nullptr) return nullptr;
  return button->findChild<QWidget*>(qStringOf(popoverIdentifier) + QLatin1String(popupStripSuffix));
}

TouchStripCustomizationDialog* TouchStrip::openCustomization() {
  // A queued rebuild may still be waiting, so the layout is brought up to date before its bars are
  // read.
  rebuild();
  std::vector<TouchStripCustomizationDialog::CustomizableBar> bars;
  for (const ShownTouchBar& shown : layout_.bars) {
    if (shown.bar.customizationAllowedItemIdentifiers.empty() || shown.owner == nullptr) continue;
    // Bars with the same customisation identifier share one arrangement, so only the first of them
    // is offered.
    const bool known = std::any_of(bars.begin(), bars.end(), [&](const auto& bar) {
      return bar.bar.customizationIdentifier == shown.bar.customizationIdentifier;
    });
    if (known) continue;
    TouchStripCustomizationDialog::CustomizableBar bar{shown.bar, {}};
    for (const std::string& identifier : shown.bar.customizationAllowedItemIdentifiers) {
      // The item is made only to read its label; without an item or a label, the short form of the
      // identifier is shown.
      const std::optional<TouchBarItem> item = shown.owner->touchBarMakeItemForIdentifier(shown.bar, identifier);
      const std::string label = item && !item->customizationLabel.empty() ? item->customizationLabel
                                                                           : std::string(TouchBarIdentifiers::shortName(identifier));
      bar.labels.emplace_back(identifier, QString::fromStdString(label));
    }
    bars.push_back(std::move(bar));
  }
  auto* dialog = new TouchStripCustomizationDialog(std::move(bars), defaults_, window());
  // The dialog deletes itself when it closes, so the returned pointer is valid only until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

void TouchStrip::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("Hide Touch Strip"), this, [this] { hide(); });
  menu->addAction(QStringLiteral("Customise Touch Strip..."), this, [this] { openCustomization(); });
  // Shown without waiting for a choice, so no nested event loop runs here; the menu deletes itself
  // on closing.
  menu->popup(event->globalPos());
  event->accept();
}

void TouchStrip::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) setNeedsRebuild();
}

}  // namespace tessivane
