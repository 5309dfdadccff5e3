/*
 * Builds the sheet's controls and keeps them in step with the model in both directions. An edit is
 * written to the model, which then acts on the pane; the model's notifications come back to
 * showModelValues(), which rewrites the fields and sliders. showingValues_ marks this way back, so
 * that slider signals are not taken for user input. The sheet's result reaches the model through
 * the completion that beginSheetOn() gives to the queue.
 */
#include "tessivane/windows/panels/SelectAndScaleWindowController.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/core/Log.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/panels/rules/SelectAndScaleRules.h"

namespace tessivane {
namespace {

// buildControls() sets these numbers and showModelValues() finds the widgets by them, so each must
// stay unique within the sheet.
enum Tag {
  lowerBoundTag = 1,
  upperBoundTag = 2,
  amplificationFieldTag = 3,
  zoomSliderTag = 4,
  amplificationSliderTag = 5,
  resetTag = 6
};
// The amplification slider works in tenths.
constexpr double amplificationSliderScale = 10.0;
// Used until the model has worked out a maximum of its own; at ten steps per unit the slider runs
// from 0 to 100.
constexpr double defaultAmplificationMaximum = 10.0;

std::optional<double> numberIn(const QLineEdit& field) {
  bool isNumber = false;
  const double value = field.text().trimmed().toDouble(&isNumber);
  if (!isNumber || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Ten significant digits are shown: 1234.567890123 reads 1234.56789.
QString textOf(std::optional<double> value) {
  return value ? QString::number(*value, 'g', 10) : QString();
}

// Gives nullptr if the widget found is no T. showModelValues() uses the result unchecked, so a
// control's type and tag must be changed in both places together.
template <typename T>
T* tagged(QWidget* root, int tag) {
  return qobject_cast<T*>(findByTag(root, tag));
}

}  // namespace

SelectAndScaleWindowController::SelectAndScaleWindowController(SelectAndScaleSheetModel::PaneResolver pane,
                                                               bool showsToolTips)
    : model_(std::move(pane)), window_(new QDialog) {
  window_->setObjectName("SelectScaleSheet");
  window_->setWindowOpacity(sheetOpacity);
  buildControls(showsToolTips);
  // Observing starts only after buildControls(), because showModelValues() looks the controls up
  // by tag.
  for (const char* key : {"xRange1", "xRange2", "yAmplification", "yAmplificationMax", "xSliderValue"}) {
    bindings_.push_back(model_.observe(key, [this](const Change&) { showModelValues(); }));
  }
  // The model took its start values from the pane before anything observed it, so they are fetched
  // once here.
  showModelValues();
}

SelectAndScaleWindowController::~SelectAndScaleWindowController() {
  // The observers capture this, so they go before the rest of the teardown.
  bindings_.clear();
  if (window_ == nullptr) return;
  // A sheet still shown ends as Cancel would (its controls call this controller); one not shown yet
  // leaves its queue.
  if (window_->isVisible()) {
    // alive_ still exists at this point, so a completion run from within done() restores the pane;
    // one run after the destructor finds it expired and leaves the pane alone.
    window_->done(QDialog::Rejected);
  } else {
    delete window_.data();
  }
}

QDialog* SelectAndScaleWindowController::window() const {
  return window_.data();
}

void SelectAndScaleWindowController::buildControls(bool showsToolTips) {
  QDialog& sheet = *window_;
  auto* layout = new QVBoxLayout(&sheet);
  auto* form = new QFormLayout;
  auto* lower = new QLineEdit(&sheet);
  auto* upper = new QLineEdit(&sheet);
  auto* amplification = new QLineEdit(&sheet);
  auto* amplificationSlider = new QSlider(Qt::Horizontal, &sheet);
  auto* zoom = new QSlider(Qt::Horizontal, &sheet);
  auto* reset = new QPushButton("Remove All Amplifications", &sheet);
  // The ranges are set before the signals are connected: a minimum above 0 moves a new slider's
  // value, which would otherwise look like a zoom by the user.
  zoom->setRange(int(zoomSliderMinimum), int(zoomSliderMaximum));
  amplificationSlider->setRange(0, int(defaultAmplificationMaximum * amplificationSliderScale));
  const std::pair<QWidget*, int> tags[] = {{lower, lowerBoundTag},
                                           {upper, upperBoundTag},
                                           {amplification, amplificationFieldTag},
                                           {zoom, zoomSliderTag},
                                           {amplificationSlider, amplificationSliderTag},
                                           {reset, resetTag}};
  for (auto [widget, tag] : tags) setTag(*widget, tag);
  if (showsToolTips) {
    lower->setToolTip("x-range to select");
    upper->setToolTip("x-range to select");
    amplification->setToolTip("y amplification of the selection");
    amplificationSlider->setToolTip("y amplication of the selection");
    zoom->setToolTip("x axis zoom of the spectrum");
    reset->setToolTip("Remove all y amplifications");
  }
  form->addRow("From m/z:", lower);
  form->addRow("To m/z:", upper);
  form->addRow("Amplification:", amplification);
  form->addRow("", amplificationSlider);
  form->addRow("Zoom:", zoom);
  layout->addLayout(form);
  layout->addWidget(reset);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("Cancel", &sheet);
  auto* ok = new QPushButton("OK", &sheet);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  layout->addLayout(buttons);

  // editingFinished comes on Return or loss of focus, not at each key, so a half-typed bound does
  // not change the selection. setText() does not emit it, which is why the fields need no
  // showingValues_ check.
  QObject::connect(lower, &QLineEdit::editingFinished, connections_.get(), [this, lower] {
    model_.setXRange1(numberIn(*lower));
    model_.setSpectrumSelection();
  });
  QObject::connect(upper, &QLineEdit::editingFinished, connections_.get(), [this, upper] {
    model_.setXRange2(numberIn(*upper));
    model_.setSpectrumSelection();
  });
  QObject::connect(amplification, &QLineEdit::editingFinished, connections_.get(), [this, amplification] {
    model_.setYAmplification(numberIn(*amplification));
    model_.scaleYFromPanel();
  });
  // Slider position 25 is a factor of 2.5. The model's notification turns that back into 25, so
  // the slider stays where the user put it.
  QObject::connect(amplificationSlider, &QSlider::valueChanged, connections_.get(), [this](int value) {
    if (showingValues_) return;
    model_.setYAmplification(value / amplificationSliderScale);
    model_.scaleYFromPanel();
  });
  QObject::connect(zoom, &QSlider::valueChanged, connections_.get(), [this](int value) {
    if (showingValues_) return;
    model_.setXSliderValue(value);
    model_.scaleXFromPanel();
  });
  QObject::connect(reset, &QPushButton::clicked, connections_.get(), [this] { model_.resetMagnifiers(); });
  QObject::connect(ok, &QPushButton::clicked, connections_.get(), [this] { executeSelectScaleSheet(); });
  QObject::connect(cancel, &QPushButton::clicked, connections_.get(), [this] { cancelSelectScaleSheet(); });
}

void SelectAndScaleWindowController::showModelValues() {
  if (window_ == nullptr) return;
  // setMaximum() and setValue() can emit valueChanged. Unmarked, a typed factor of 2.54 would
  // place the slider at 25 and come back to the model as 2.5.
  showingValues_ = true;
  tagged<QLineEdit>(window_, lowerBoundTag)->setText(textOf(model_.xRange1()));
  tagged<QLineEdit>(window_, upperBoundTag)->setText(textOf(model_.xRange2()));
  tagged<QLineEdit>(window_, amplificationFieldTag)->setText(textOf(model_.yAmplification()));
  auto* amplificationSlider = tagged<QSlider>(window_, amplificationSliderTag);
  const double maximum = model_.yAmplificationMax().value_or(defaultAmplificationMaximum);
  // The maximum comes before the value, since a slider clamps to its range: a factor of 12.5 needs
  // position 125 and would stop at 100 under the default. Rounding up keeps the maximum reachable,
  // 12.34 giving 124.
  amplificationSlider->setMaximum(int(std::ceil(maximum * amplificationSliderScale)));
  // An empty factor leaves the slider at its last position.
  if (model_.yAmplification() && std::isfinite(*model_.yAmplification()))
    amplificationSlider->setValue(int(std::lround(*model_.yAmplification() * amplificationSliderScale)));
  // A start value below the slider's minimum is shown at the minimum.
  tagged<QSlider>(window_, zoomSliderTag)->setValue(int(std::lround(model_.xSliderValue())));
  showingValues_ = false;
}

void SelectAndScaleWindowController::beginSheetOn(QWidget* window) {
  if (window_ == nullptr) return;
  SheetQueue::forWindow(window).enqueue(window_, [this, alive = std::weak_ptr<bool>(alive_)](int resultCode) {
    // A controller replaced by the next sheet leaves the pane to that one.
    if (alive.expired()) return;
    // Any result but Accepted, such as closing the sheet with Escape, counts as Cancel.
    model_.endSheet(resultCode == QDialog::Accepted ? SelectAndScaleSheetModel::okReturnCode
                                                    : SelectAndScaleSheetModel::cancelReturnCode);
    logInfo(windowsLogCategory, "Window Controller removed");
    // Kept last because the handler may destroy this controller; no member may be used after it.
    if (windowWillClose_) windowWillClose_();
  });
}

void SelectAndScaleWindowController::executeSelectScaleSheet() {
  if (window_ == nullptr) return;
  // An edit still open in a field is taken before the sheet ends.
  if (QWidget* focused = window_->focusWidget(); focused != nullptr) focused->clearFocus();
  // Clearing the focus makes a line edit emit editingFinished, so the model has the last typed
  // value before the sheet's result is handled.
  window_->done(QDialog::Accepted);
}

void SelectAndScaleWindowController::cancelSelectScaleSheet() {
  if (window_ != nullptr) window_->done(QDialog::Rejected);
}

}  // namespace tessivane
