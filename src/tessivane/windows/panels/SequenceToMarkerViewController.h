// SequenceToMarkerViewController - the content of the sequence-to-marker sheet: the settings of the
// prepared conversion of identified sequences into a marker group, shown read-only: the search
// result or group (tag 1), the name of the new marker group (tag 2), the type of conversion (tag 3)
// and the relative intensity threshold (tag 4). Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <memory>

class QWidget;

namespace tessivane {

class SequenceToMarkerConversion;

class SequenceToMarkerViewController {
public:
  enum Tag { databaseSearchTag = 1, markerGroupNameTag = 2, typeOfConversionTag = 3, intensityThresholdTag = 4 };

  SequenceToMarkerViewController();
  ~SequenceToMarkerViewController();
  SequenceToMarkerViewController(const SequenceToMarkerViewController&) = delete;
  SequenceToMarkerViewController& operator=(const SequenceToMarkerViewController&) = delete;

  // The view, made on first use; its owner is whoever it is put into.
  QWidget* view();
  const std::shared_ptr<SequenceToMarkerConversion>& representedObject() const { return conversion_; }
  // Shows the conversion's settings (empty fields for none).
  void setRepresentedObject(std::shared_ptr<SequenceToMarkerConversion> conversion);

private:
  void showSettings();

  std::shared_ptr<SequenceToMarkerConversion> conversion_;
  QPointer<QWidget> view_;
};

}  // namespace tessivane
