/*
 * Shows a conversion's settings as text in four read-only fields. The widget is made by the first
 * view() call, and the settings may arrive before or after it: setRepresentedObject() stores them,
 * and showSettings() fills the fields once there is a view. If a parent has deleted the widget,
 * the QPointer is null and view() builds a new one from the stored settings.
 */
#include "tessivane/windows/panels/SequenceToMarkerViewController.h"

#include <QtCore/QLocale>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>
#include <string>
#include <utility>

#include "stored/identifications/SequenceToMarkerConversion.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

// The type is an index into the list of names. One outside it is shown by number: with three
// names, 3 reads "Unknown type 3".
QString conversionTypeName(std::int64_t type) {
  const std::vector<std::string>& names = SequenceToMarkerConversion::typesOfConversion();
  if (type >= 0 && std::size_t(type) < names.size()) return QString::fromStdString(names[std::size_t(type)]);
  return QStringLiteral("Unknown type %1").arg(type);
}

QString thresholdText(double threshold) {
  // Written as a negation so that NaN reads "None" too, like zero and negative values.
  if (!(threshold > 0.0)) return QStringLiteral("None");
  // The threshold is a fraction, so 0.05 reads "5 %"; the C locale keeps the decimal point the
  // same for every user.
  return QStringLiteral("%1 % of the most intense fragment").arg(QLocale::c().toString(threshold * 100.0, 'g', 6));
}

}  // namespace

SequenceToMarkerViewController::SequenceToMarkerViewController() = default;

SequenceToMarkerViewController::~SequenceToMarkerViewController() {
  // A view never put into a window is this controller's own.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

QWidget* SequenceToMarkerViewController::view() {
  if (view_ != nullptr) return view_.data();
  view_ = new QWidget;
  view_->setObjectName("sequenceToMarkerSettings");
  auto* form = new QFormLayout(view_);
  const std::pair<Tag, const char*> rows[] = {{databaseSearchTag, "Identified sequences of:"},
                                              {markerGroupNameTag, "New marker group:"},
                                              {typeOfConversionTag, "Fragment ions:"},
                                              {intensityThresholdTag, "Intensity threshold:"}};
  for (auto [tag, label] : rows) {
    auto* field = new QLineEdit(view_);
    field->setReadOnly(true);
    field->setMinimumWidth(280);
    setTag(*field, tag);
    form->addRow(label, field);
  }
  showSettings();
  return view_.data();
}

void SequenceToMarkerViewController::setRepresentedObject(std::optional<SequenceToMarkerSettings> settings) {
  settings_ = std::move(settings);
  showSettings();
}

void SequenceToMarkerViewController::showSettings() {
  if (view_ == nullptr) return;
  auto show = [this](Tag tag, const QString& text) {
    if (auto* field = qobject_cast<QLineEdit*>(findByTag(view_, tag))) field->setText(text);
  };
  if (!settings_) {
    // Each field is emptied, or the text of earlier settings would stay visible.
    for (Tag tag : {databaseSearchTag, markerGroupNameTag, typeOfConversionTag, intensityThresholdTag}) show(tag, {});
    return;
  }
  // A missing name looks the same as an empty one.
  show(databaseSearchTag, QString::fromStdString(settings_->databaseSearchName.value_or(std::string())));
  show(markerGroupNameTag, QString::fromStdString(settings_->markerGroupName.value_or(std::string())));
  show(typeOfConversionTag, conversionTypeName(settings_->typeOfConversion));
  show(intensityThresholdTag, thresholdText(settings_->relativeIntensityThreshold));
}

}  // namespace tessivane
