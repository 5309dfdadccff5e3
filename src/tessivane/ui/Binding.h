// Binding - keeps a control's value and an observable key the same, both ways: a change of the key
// (heard through its Observable) sets the control, and the user's edit of the control sets the key.
// An optional value transformer turns the key's value into the control's and back (a value it
// cannot transform leaves the other side as it is). A re-entrance guard keeps the two updates from
// calling each other. Controls: QCheckBox (boolean), QSpinBox and QSlider (integer), QDoubleSpinBox
// (real) and QLineEdit (string, set when editing ends).
//
// A key that answers no value when bound does not exist: the control is disabled and a log line
// names the key. The binding ends with its object (its subscription and connection go with it);
// the control must outlive it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"

class QWidget;

namespace tessivane {

class Observable;

class Binding {
public:
  struct Key {
    Observable* object = nullptr;
    std::string name{};
    std::function<std::optional<Value>()> get{};  // none: the key does not exist
    std::function<void(const Value&)> set{};
  };
  struct ValueTransformer {
    std::function<std::optional<Value>(const Value&)> transformedValue{};         // key to control
    std::function<std::optional<Value>(const Value&)> reverseTransformedValue{};  // control to key
  };

  Binding(QWidget& control, Key key, std::optional<ValueTransformer> transformer = std::nullopt);
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  bool isBound() const { return bound_; }
  // Sets the control from the key's present value.
  void updateControl();

private:
  void controlChanged();
  std::optional<Value> controlValue() const;
  void setControlValue(const Value& value);

  QPointer<QWidget> control_;
  Key key_;
  std::optional<ValueTransformer> transformer_;
  Subscription observation_;
  QMetaObject::Connection connection_;
  bool bound_ = false;
  bool updating_ = false;
};

}  // namespace tessivane
