// LabelMimeData - the data of a label dragged out with the Option key: the "Label" type, whose bytes
// (a CBOR dictionary {"typeOfData": the "ChromatographicDataPointDictionary" type, "data": {"mz",
// "intensity", "time"}}) are made only when a receiver in another program asks for them.
//
// Receivers in the application take the data point from the dragging label itself
// (dataPointOfDrop); a "Label" drag from another program carries nothing they read. Main thread.
#pragma once

#include <optional>

#include <QtCore/QPointer>

#include "tessivane/displays/graph/rules/LabelDataScan.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

class SpectrumLabel;

class LabelMimeData final : public PromisedMimeData {
public:
  explicit LabelMimeData(SpectrumLabel& label);

  // The bytes offered to other programs.
  static QByteArray payloadOf(const LabelDataPoint& point);
  // The data point of a drag from a label of this application; none for anything else (another
  // program's "Label", a label that has gone).
  static std::optional<LabelDataPoint> dataPointOfDrop(const QMimeData* data);

private:
  QPointer<SpectrumLabel> label_;
};

}  // namespace tessivane
