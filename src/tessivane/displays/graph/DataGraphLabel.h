// DataGraphLabel - a label on a data graph pane. It is a child of the graph view itself, corrected
// into the shown data like a spectrum label, and hidden while its frame is not wholly inside the
// graph view (a hidden label placed again at the same origin stays hidden). It is not dragged out:
// it offers nothing to other panes, and the Option key has no meaning on it. Main thread only.
#pragma once

#include <QtCore/QMimeData>

#include "tessivane/displays/graph/SpectrumLabel.h"

namespace tessivane {

class DataGraphLabel final : public SpectrumLabel {
public:
  explicit DataGraphLabel(QWidget* parent = nullptr) : SpectrumLabel(parent) {}

  void moveToLocation() override;
  LabelDataPoint dataPoint() const override { return {}; }
  std::unique_ptr<QMimeData> dragData() override { return nullptr; }

protected:
  bool offersOptionDrag() const override { return false; }
};

}  // namespace tessivane
