// SequenceToMarkerViewController - the content of the sequence-to-marker sheet: the settings of a
// conversion of identified sequences into a marker group, shown read-only: the search
// result or group (tag 1), the name of the new marker group (tag 2), the type of conversion (tag 3)
// and the relative intensity threshold (tag 4). Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <optional>

#include "stored/identifications/SequenceToMarkerConversion.h"

class QWidget;

namespace tessivane {

class SequenceToMarkerViewController {
public:
  enum Tag { databaseSearchTag = 1, markerGroupNameTag = 2, typeOfConversionTag = 3, intensityThresholdTag = 4 };

  SequenceToMarkerViewController();
  ~SequenceToMarkerViewController();
  SequenceToMarkerViewController(const SequenceToMarkerViewController&) = delete;
  SequenceToMarkerViewController& operator=(const SequenceToMarkerViewController&) = delete;

  // The view, made on first use; its owner is whoever it is put into.
  QWidget* view();
  const std::optional<SequenceToMarkerSettings>& representedObject() const { return settings_; }
  // Shows the settings (empty fields for none).
  void setRepresentedObject(std::optional<SequenceToMarkerSettings> settings);

private:
  void showSettings();

  std::optional<SequenceToMarkerSettings> settings_;
  QPointer<QWidget> view_;
};

}  // namespace tessivane
