// Binding - a control and an observable key kept the same.
#include "tessivane/ui/Binding.h"

#include <algorithm>
#include <limits>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include "platform/core/Log.h"
#include "platform/observe/Observable.h"
#include "tessivane/ui/LogCategory.h"

namespace tessivane {

namespace {

// Carries values between a widget and a key in both directions. The constructor checks that the
// key answers a value, subscribes to its object, connects the change signal that fits the widget's
// class and then sets the widget for the first time. Both directions share one flag, so a change
// made by one is not sent back by the other. Numbers meant for integer widgets are clamped first,
// as casting a double outside int's range is undefined: 1e12 becomes 2147483647, and NaN becomes
// 0.
int clampedInt(double value) {
  if (!(value == value)) return 0;  // NaN
  return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

Binding::Binding(QWidget& control, Key key, std::optional<ValueTransformer> transformer)
    : control_(&control), key_(std::move(key)), transformer_(std::move(transformer)) {
  if (!key_.get || !key_.get()) {
    logWarning(uiLogCategory, "A control is bound to the key \"" + key_.name + "\", which does not exist; it is disabled.");
    control.setEnabled(false);
    return;
  }
  // Set only past the check above: for a missing key both update directions return at once, and
  // nothing is subscribed or connected.
  bound_ = true;
  // A key without an object is not observed; its control then follows the key only when
  // updateControl is called.
  if (key_.object != nullptr) observation_ = key_.object->observe(key_.name, [this](const Change&) { updateControl(); });
  if (auto* box = qobject_cast<QCheckBox*>(&control))
    connection_ = QObject::connect(box, &QCheckBox::toggled, box, [this] { controlChanged(); });
  else if (auto* spin = qobject_cast<QSpinBox*>(&control))
    connection_ = QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { controlChanged(); });
  else if (auto* real = qobject_cast<QDoubleSpinBox*>(&control))
    connection_ = QObject::connect(real, &QDoubleSpinBox::valueChanged, real, [this] { controlChanged(); });
  else if (auto* slider = qobject_cast<QSlider*>(&control))
    connection_ = QObject::connect(slider, &QSlider::valueChanged, slider, [this] { controlChanged(); });
  else if (auto* line = qobject_cast<QLineEdit*>(&control))
    connection_ = QObject::connect(line, &QLineEdit::editingFinished, line, [this] { controlChanged(); });
  // Comes last, so the first value already passes through the guarded path and is not written back
  // to the key.
  updateControl();
}

Binding::~Binding() { QObject::disconnect(connection_); }

void Binding::updateControl() {
  if (!bound_ || updating_ || control_ == nullptr) return;
  std::optional<Value> value = key_.get();
  if (value && transformer_ && transformer_->transformedValue) value = transformer_->transformedValue(*value);
  if (!value) return;
  // Check boxes, spin boxes and sliders emit their change signal from within the setter, so
  // controlChanged runs before setControlValue returns and must find the flag set.
  updating_ = true;
  setControlValue(*value);
  updating_ = false;
}

void Binding::controlChanged() {
  // A key without a setter makes the binding one-way: edits stay in the control.
  if (!bound_ || updating_ || !key_.set) return;
  std::optional<Value> value = controlValue();
  if (value && transformer_ && transformer_->reverseTransformedValue) value = transformer_->reverseTransformedValue(*value);
  if (!value) return;
  // Setting the key may notify the observation at once; the flag keeps that from setting the
  // control in the middle of the user's edit.
  updating_ = true;
  key_.set(*value);
  updating_ = false;
}

// Answers nothing for a widget of another class, and for a destroyed one, whose QPointer is null
// and fails each cast.
std::optional<Value> Binding::controlValue() const {
  if (auto* box = qobject_cast<QCheckBox*>(control_.data())) return Value(box->isChecked());
  if (auto* spin = qobject_cast<QSpinBox*>(control_.data())) return Value(spin->value());
  if (auto* real = qobject_cast<QDoubleSpinBox*>(control_.data())) return Value(real->value());
  if (auto* slider = qobject_cast<QSlider*>(control_.data())) return Value(slider->value());
  if (auto* line = qobject_cast<QLineEdit*>(control_.data())) return Value(line->text().toStdString());
  return std::nullopt;
}

// A value that does not convert to the widget's type leaves the widget as it was.
void Binding::setControlValue(const Value& value) {
  if (auto* box = qobject_cast<QCheckBox*>(control_.data())) {
    if (std::optional<bool> flag = value.boolValue()) box->setChecked(*flag);
  } else if (auto* spin = qobject_cast<QSpinBox*>(control_.data())) {
    if (std::optional<double> number = value.doubleValue()) spin->setValue(clampedInt(*number));
  } else if (auto* real = qobject_cast<QDoubleSpinBox*>(control_.data())) {
    if (std::optional<double> number = value.doubleValue()) real->setValue(*number);
  } else if (auto* slider = qobject_cast<QSlider*>(control_.data())) {
    if (std::optional<double> number = value.doubleValue()) slider->setValue(clampedInt(*number));
  } else if (auto* line = qobject_cast<QLineEdit*>(control_.data())) {
    if (const std::string* text = value.stringValue()) line->setText(QString::fromStdString(*text));
  }
}

}  // namespace tessivane
