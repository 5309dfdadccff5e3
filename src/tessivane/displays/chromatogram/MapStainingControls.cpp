/*
 * Keeps a slider and two text fields in step with one map manager. Three bindings carry the
 * intensity of full staining and the two bounds both ways, and observations of the bounds give the
 * slider its range. The manager is the shared state: the fields' action writes the kept bounds to
 * it, which moves the slider's range, and both actions then ask it to colour its image anew. Until
 * bind gets a manager, the actions do nothing.
 */
#include "tessivane/displays/chromatogram/MapStainingControls.h"

#include <cmath>
#include <optional>
#include <string>

#include <QtWidgets/QLineEdit>

#include "stored/ChromatogramMap.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/chromatogram/rules/StainingControls.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/rules/LogValueTransformer.h"

namespace tessivane {
namespace {

NumberFormatter stainingFieldFormatter(NumberFormatter::Style style, int maximumFractionDigits) {
  NumberFormatter formatter;
  formatter.setStyle(style);
  formatter.setExponentSymbol("e");
  formatter.setGroupingSeparator(" ");
  formatter.setUsesGroupingSeparator(true);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  return formatter;
}

using StainingGetter = std::optional<double> (MapView_DisplayManager::*)() const;
using StainingSetter = void (MapView_DisplayManager::*)(double);

// A staining value of the manager as a bindable number; an unset value reads as 0.
Binding::Key stainingNumberKey(MapView_DisplayManager* manager, std::string_view name, StainingGetter getter, StainingSetter setter) {
  // The closures hold the manager as a plain pointer, so they may be called just while the manager
  // lives. A value that is no number is not stored.
  return Binding::Key{.object = manager,
                      .name = std::string(name),
                      .get = [manager, getter]() -> std::optional<Value> {
                        return Value((manager->*getter)().value_or(0.0));
                      },
                      .set = [manager, setter](const Value& value) {
                        if (std::optional<double> number = value.doubleValue()) (manager->*setter)(*number);
                      }};
}

// The formatter is held by pointer, so a style set later takes effect when the control is next
// updated; it has to outlive the binding.
Binding::ValueTransformer stainingFieldText(NumberFormatter* formatter) {
  return Binding::ValueTransformer{
      .transformedValue = [formatter](const Value& value) -> std::optional<Value> {
        const std::optional<double> number = value.doubleValue();
        if (!number) return std::nullopt;
        return Value(formatter->stringFromNumber(*number));
      },
      .reverseTransformedValue = [formatter](const Value& value) -> std::optional<Value> {
        const std::string* text = value.stringValue();
        const std::optional<double> number = text != nullptr ? formatter->numberFromString(*text) : std::nullopt;
        // Text that is no number leaves the bound unchanged; the fields' action keeps the rest sound.
        if (!number || std::isnan(*number)) return std::nullopt;
        return Value(*number);
      }};
}

// An intensity as the slider's step on the ln(1 + intensity) scale, and back.
Binding::ValueTransformer stainingSliderSteps(NormalizationSlider* slider) {
  return Binding::ValueTransformer{
      .transformedValue = [slider](const Value& value) -> std::optional<Value> {
        const std::optional<double> intensity = value.doubleValue();
        // The scale leaves 0 at 0 and turns 99 into ln 100, about 4.61; stepOfValue then finds the
        // step for that position.
        const std::optional<double> position =
            intensity ? LogValueTransformer().transformedValue(*intensity) : std::nullopt;
        // A value without a position puts the slider at its lower end.
        return Value(static_cast<std::int64_t>(slider->stepOfValue(position.value_or(slider->doubleMinimum()))));
      },
      .reverseTransformedValue = [slider](const Value& value) -> std::optional<Value> {
        const std::optional<double> step = value.doubleValue();
        if (!step) return std::nullopt;
        const std::optional<double> intensity =
            LogValueTransformer().reverseTransformedValue(slider->valueOfStep(static_cast<int>(*step)));
        return intensity ? std::optional<Value>(Value(*intensity)) : std::nullopt;
      }};
}

}  // namespace

MapStainingControls::MapStainingControls(NormalizationSlider& slider, QLineEdit& upperField, QLineEdit& lowerField,
                                         int maximumFractionDigits)
    : slider_(slider),
      upperField_(upperField),
      lowerField_(lowerField),
      upperFormatter_(stainingFieldFormatter(NumberFormatter::Style::scientific, maximumFractionDigits)),
      lowerFormatter_(stainingFieldFormatter(NumberFormatter::Style::decimal, maximumFractionDigits)) {}

// Defaulted here, where Binding is a complete type, as its unique_ptr needs.
MapStainingControls::~MapStainingControls() = default;

void MapStainingControls::bind(MapView_DisplayManager* manager) {
  // The old ties go before manager_ changes, so that the controls are no longer bound to the
  // former manager when the new one comes in.
  sliderBinding_.reset();
  upperBinding_.reset();
  lowerBinding_.reset();
  upperObservation_ = Subscription();
  lowerObservation_ = Subscription();
  manager_ = manager;
  if (manager == nullptr) return;
  // The range comes before the slider's binding, because a step stands for an intensity just
  // within a range. sliderBinding_ is still null, so this call sets no step.
  updateSliderRange();
  upperObservation_ = manager->observe(std::string(MapView_DisplayManager::upperNormRangeValueKey),
                                       [this](const Change&) { updateSliderRange(); });
  lowerObservation_ = manager->observe(std::string(MapView_DisplayManager::lowerNormRangeValueKey),
                                       [this](const Change&) { updateSliderRange(); });
  sliderBinding_ = std::make_unique<Binding>(
      slider_,
      stainingNumberKey(manager, MapView_DisplayManager::intensityMaxKey, &MapView_DisplayManager::intensityMax,
                &MapView_DisplayManager::setIntensityMax),
      stainingSliderSteps(&slider_));
  upperBinding_ = std::make_unique<Binding>(
      upperField_,
      stainingNumberKey(manager, MapView_DisplayManager::upperNormRangeValueKey, &MapView_DisplayManager::upperNormRangeValue,
                &MapView_DisplayManager::setUpperNormRangeValue),
      stainingFieldText(&upperFormatter_));
  lowerBinding_ = std::make_unique<Binding>(
      lowerField_,
      stainingNumberKey(manager, MapView_DisplayManager::lowerNormRangeValueKey, &MapView_DisplayManager::lowerNormRangeValue,
                &MapView_DisplayManager::setLowerNormRangeValue),
      stainingFieldText(&lowerFormatter_));
}

void MapStainingControls::updateSliderRange() {
  if (!manager_) return;
  const SliderLimits limits = stainingSliderLimits(manager_->lowerNormRangeValue(), manager_->upperNormRangeValue());
  // A new range can shift the slider's value; the blocker keeps that from running the slider's
  // action, which would re-colour the map.
  const QSignalBlocker blocker(&slider_);
  slider_.setDoubleRange(limits.minimum, limits.maximum);
  // The same step now stands for another intensity (halfway is 2 in a range of 0 to 4, but 4 in
  // one of 0 to 8), so the step is found again from the stored intensity.
  if (sliderBinding_) sliderBinding_->updateControl();
}

void MapStainingControls::normalizeMap() {
  if (!manager_) return;
  // Value and limits both come from the slider, so they share the logarithmic scale.
  const SliderLimits limits{slider_.doubleMinimum(), slider_.doubleMaximum()};
  manager_->normalizeMapImageToIntensityRange(stainingIntervalOfSlider(slider_.doubleValue(), limits, slider_.optionHeld()));
}

void MapStainingControls::normalizationWidthChanged(QLineEdit* sender) {
  if (!manager_ || (sender != &upperField_ && sender != &lowerField_)) return;
  ChromatogramMap* map = manager_->chromatogramMap();
  // Without a map, or with an unset extreme, the limit is 0.
  const double mapMaximum = map != nullptr ? map->intensityMax().value_or(0.0f) : 0.0;
  const double mapMinimum = map != nullptr ? map->intensityMin().value_or(0.0f) : 0.0;
  // Read from the fields themselves: the action may run before or after the bindings store the text.
  const auto typedValue = [](const QLineEdit& field, const NumberFormatter& formatter, std::optional<double> stored) {
    // The typed number is preferred, then the stored bound, then NaN: with the text abc in the
    // field and 500 stored, the result is 500.
    const std::optional<double> number = formatter.numberFromString(field.text().toStdString());
    return static_cast<float>(number && !std::isnan(*number) ? *number : stored.value_or(std::nan("")));
  };
  const StainingFieldValues typed{typedValue(upperField_, upperFormatter_, manager_->upperNormRangeValue()),
                                  typedValue(lowerField_, lowerFormatter_, manager_->lowerNormRangeValue())};
  const StainingFieldValues kept = clampedStainingFields(typed, mapMinimum, mapMaximum);
  // Each store can report a change and so run updateSliderRange before the map is re-coloured
  // below.
  manager_->setUpperNormRangeValue(kept.upper);
  manager_->setLowerNormRangeValue(kept.lower);
  // The bindings show what was kept, also where the kept bound equals the one stored before.
  upperBinding_->updateControl();
  // The style is chosen before the field is updated, as the update formats through it: 20000
  // appears in scientific notation, 500 in decimal. Editing the upper field leaves the style
  // alone.
  if (sender == &lowerField_)
    lowerFormatter_.setStyle(lowerStainingFieldIsScientific(kept.lower) ? NumberFormatter::Style::scientific
                                                                         : NumberFormatter::Style::decimal);
  lowerBinding_->updateControl();
  // The interval is a start and a length: bounds of 100 and 1000 give 100 and 900.
  manager_->normalizeMapImageToIntensityRange(Interval{kept.lower, kept.upper - kept.lower});
}

}  // namespace tessivane
