// MassValueTableColumn - mass cells that follow the mass precision.
#include "tessivane/displays/tables/MassValueTableColumn.h"

#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/tables/rules/MassValueFormat.h"

namespace tessivane {

// formatter_ is built by massValueFormatter(), which reads defaults_ and decimalSeparator_.
// Members are initialised in the order the class declares them, so both must stay declared before
// formatter_.
MassValueTableColumn::MassValueTableColumn(UserDefaults& defaults, NotificationCenter& notifications, std::string decimalSeparator)
    : defaults_(defaults),
      decimalSeparator_(std::move(decimalSeparator)),
      formatter_(std::make_shared<NumberFormatter>(massValueFormatter())) {
  // The observer captures this, so the column has to stay at one address while subscribed; its
  // copy operations are deleted.
  precisionChanges_ = notifications.addObserver(std::string(massPrecisionChangedNotification), nullptr,
                                                [this](const Notification&) { updateMassValueFormatter(); });
}

NumberFormatter MassValueTableColumn::massValueFormatter() const {
  const MassPrecision precision = massPrecisionFromSetting(defaults_.objectForKey(massPrecisionKey));
  if (precision.problem) logWarning(displaysLogCategory, *precision.problem);
  return tessivane::massValueFormatter(precision.fractionDigits, decimalSeparator_);
}

ColumnDescriptor MassValueTableColumn::descriptor(std::string identifier, QString title, MassAtRow mass) const {
  // The text closure shares ownership of the formatter and looks at its current state for each
  // cell. A mass of nullopt becomes an empty text here and a nil cell value below.
  return ColumnDescriptor{
      .identifier = std::move(identifier),
      .title = std::move(title),
      .value =
          [formatter = formatter_, mass](std::size_t row) {
            const std::optional<double> value = mass(row);
            return value ? QString::fromStdString(formatter->stringFromNumber(*value)) : QString();
          },
      .objectValue =
          [mass](std::size_t row) {
            const std::optional<double> value = mass(row);
            return value ? CellValue::ofNumber(*value) : CellValue::nil();
          },
  };
}

void MassValueTableColumn::setModel(ArrayControllerModel* model, std::string identifier) {
  model_ = model;
  identifier_ = std::move(identifier);
}

// Assigns into the formatter that formatter_ points to and leaves the pointer alone, so closures
// already handed out by descriptor use the new precision. The assignment has to come before the
// reload, which would otherwise draw the old digits again.
void MassValueTableColumn::updateMassValueFormatter() {
  // The QPointer also turns null when the model is destroyed.
  if (model_ == nullptr) return;
  const int column = model_->columnIndex(identifier_);
  if (column < 0) return;
  *formatter_ = massValueFormatter();
  model_->reloadColumn(column);
}

}  // namespace tessivane
