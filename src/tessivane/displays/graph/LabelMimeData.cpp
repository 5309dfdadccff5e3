// LabelMimeData - the data of a label dragged out with the Option key.
#include "tessivane/displays/graph/LabelMimeData.h"

#include <string>

#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

LabelMimeData::LabelMimeData(SpectrumLabel& label) : label_(&label) {
  // The promise may be called long after the drag began, when the label is gone, so it holds a
  // guarded pointer and then answers with empty bytes. The point is read at that moment, not when
  // the drag starts.
  QPointer<SpectrumLabel> held(&label);
  promise(pasteboardType(SpectrumLabel::labelPasteboardTypeName), [held] {
    return held != nullptr ? payloadOf(held->dataPoint()) : QByteArray();
  });
}

QByteArray LabelMimeData::payloadOf(const LabelDataPoint& point) {
  const Value dictionary(Value::Dictionary{
      {"typeOfData", Value(pasteboardType(SpectrumLabel::dataPointPasteboardTypeName).toStdString())},
      {"data", Value(Value::Dictionary{{"mz", Value(point.mz)}, {"intensity", Value(point.intensity)}, {"time", Value(point.time)}})}});
  const Data bytes = encodeCbor(dictionary);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<LabelDataPoint> LabelMimeData::dataPointOfDrop(const QMimeData* data) {
  // Only an object made in this process can pass the cast; null fails it as well. The promised
  // bytes are not needed, since the point comes straight from the label.
  const auto* ours = dynamic_cast<const LabelMimeData*>(data);
  if (ours == nullptr || ours->label_ == nullptr) return std::nullopt;
  return ours->label_->dataPoint();
}

}  // namespace tessivane
