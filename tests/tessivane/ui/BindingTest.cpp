// Tests of bindings between controls and observable keys: both ways for each kind of control,
// through a value transformer, without re-entering, for a missing key, and ended with the binding.
#include <cmath>

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include "platform/observe/Observable.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/rules/LogValueTransformer.h"

namespace tessivane {
namespace {

// An object with observable values by key.
class Settings : public Observable {
public:
  // Returns nothing for a key that was never set, which is how the missing-key test presents an
  // absent key to a binding.
  std::optional<Value> get(const std::string& key) const {
    auto found = values_.find(key);
    return found == values_.end() ? std::nullopt : std::optional<Value>(found->second);
  }
  // Counts each call, even one that stores an equal value, so a test can tell that a control did
  // not write at all. The value is stored between the two notifications, so whoever reads the key
  // from didChangeValueForKey on gets the new one.
  void set(const std::string& key, Value value) {
    ++sets;
    willChangeValueForKey(key);
    values_[key] = std::move(value);
    didChangeValueForKey(key);
  }
  // Both functions capture this, so the Settings must outlive the bindings that use the key. The
  // tests declare it first, and it is therefore destroyed last.
  Binding::Key key(const std::string& name) {
    return {this, name, [this, name] { return get(name); }, [this, name](const Value& value) { set(name, value); }};
  }
  int sets = 0;

private:
  Value::Dictionary values_;
};

TEST(Binding, EachKindOfControlFollowsItsKeyAndSetsIt) {
  Settings settings;
  settings.set("flag", Value(true));
  settings.set("count", Value(3));
  settings.set("level", Value(2.5));
  settings.set("name", Value("run"));
  QCheckBox box;
  QSpinBox spin;
  spin.setRange(0, 100);
  // Keeps its default range of 0 to 99.99 and two decimals, which 2.5 and 9.25 fit without
  // rounding.
  QDoubleSpinBox real;
  QSlider slider;
  slider.setRange(0, 100);
  QLineEdit line;
  Binding flag(box, settings.key("flag"));
  Binding count(spin, settings.key("count"));
  Binding level(real, settings.key("level"));
  // Shares the key "count" with the spin box, so a change made in one control has to reach the
  // other through the settings.
  Binding position(slider, settings.key("count"));
  Binding name(line, settings.key("name"));
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(spin.value(), 3);
  EXPECT_DOUBLE_EQ(real.value(), 2.5);
  EXPECT_EQ(slider.value(), 3);
  EXPECT_EQ(line.text(), QStringLiteral("run"));

  settings.set("count", Value(7));  // the key changes: both controls bound to it follow
  EXPECT_EQ(spin.value(), 7);
  EXPECT_EQ(slider.value(), 7);
  box.setChecked(false);
  EXPECT_EQ(settings.get("flag"), Value(false));
  slider.setValue(42);
  EXPECT_EQ(settings.get("count"), Value(42));
  EXPECT_EQ(spin.value(), 42);
  real.setValue(9.25);
  EXPECT_EQ(settings.get("level"), Value(9.25));
  line.setText(QStringLiteral("second run"));
  EXPECT_EQ(settings.get("name"), Value("run"));  // a line is set when its editing ends
  // setText does not emit this signal, so it is emitted by hand in place of the Return key or a
  // loss of focus.
  emit line.editingFinished();
  EXPECT_EQ(settings.get("name"), Value("second run"));
}

TEST(Binding, ATransformerWorksBothWaysAndValuesItCannotTakeChangeNothing) {
  Settings settings;
  // A position is ln(1 + intensity), so the stored e^2 - 1, about 6.389, has to show as 2.
  settings.set("intensityMax", Value(std::exp(2.0) - 1.0));
  const LogValueTransformer logarithm;
  Binding::ValueTransformer transformer{
      .transformedValue = [&](const Value& value) -> std::optional<Value> {
        // A value that is not a number counts as 0 here and as -1 on the way back. Neither can be
        // transformed, so both end as nothing.
        std::optional<double> position = logarithm.transformedValue(value.doubleValue().value_or(0.0));
        return position ? std::optional<Value>(Value(*position)) : std::nullopt;
      },
      .reverseTransformedValue = [&](const Value& value) -> std::optional<Value> {
        std::optional<double> intensity = logarithm.reverseTransformedValue(value.doubleValue().value_or(-1.0));
        return intensity ? std::optional<Value>(Value(*intensity)) : std::nullopt;
      }};
  QDoubleSpinBox slider;
  // The default minimum is 0, and setValue(-1.0) below would be clamped to it and never reach the
  // case without an intensity.
  slider.setRange(-10, 30);
  slider.setDecimals(6);
  Binding binding(slider, settings.key("intensityMax"), transformer);
  EXPECT_NEAR(slider.value(), 2.0, 1e-6);
  slider.setValue(3.0);
  EXPECT_NEAR(*settings.get("intensityMax")->doubleValue(), std::exp(3.0) - 1.0, 1e-9);
  const int setsBefore = settings.sets;
  slider.setValue(-1.0);  // no intensity there
  EXPECT_EQ(settings.sets, setsBefore);
  settings.set("intensityMax", Value(0.0));  // no position for 0: the slider stays
  EXPECT_DOUBLE_EQ(slider.value(), -1.0);
}

TEST(Binding, AMissingKeyDisablesTheControlAndAnEndedBindingDoesNothing) {
  Settings settings;
  QSpinBox spin;
  Binding missing(spin, settings.key("nothing"));
  EXPECT_FALSE(missing.isBound());
  EXPECT_FALSE(spin.isEnabled());

  settings.set("count", Value(1));
  QSpinBox other;
  other.setRange(0, 100);
  {
    // The inner scope ends the binding while the spin box and the settings live on. After it, both
    // directions are tried: the key's 5 must not reach the control, and the control's 9 must not
    // reach set.
    Binding ended(other, settings.key("count"));
    EXPECT_EQ(other.value(), 1);
  }
  settings.set("count", Value(5));
  EXPECT_EQ(other.value(), 1);
  const int setsBefore = settings.sets;
  other.setValue(9);
  EXPECT_EQ(settings.sets, setsBefore);
}

}  // namespace
}  // namespace tessivane
