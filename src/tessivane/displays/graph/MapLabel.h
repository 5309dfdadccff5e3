// MapLabel - a label on a map pane: placed at its location wherever that lies (never corrected),
// drawn at opacity 0.7 on the text background, and either fixed (the labels of selected peaks) or
// movable by a plain drag (text labels the user adds). Its Option drag offers the m/z, intensity
// and time its text names. Main thread only.
#pragma once

#include "tessivane/displays/graph/SpectrumLabel.h"

namespace tessivane {

class MapLabel final : public SpectrumLabel {
public:
  static constexpr double opacity = 0.7;

  explicit MapLabel(QWidget* parent = nullptr);

  bool isMobile() const override { return mobile_; }
  void setMobile(bool mobile) { mobile_ = mobile; }

  // The opacity the label is drawn at (a copy of the pane draws its labels opaque).
  double opacityOfLabel() const { return opacity_; }
  void setOpacityOfLabel(double opacity);

  void moveToLocation() override;
  LabelDataPoint dataPoint() const override;

protected:
  bool movesOnPlainDrag() const override { return mobile_; }
  double labelOpacity() const override { return opacity_; }

private:
  bool mobile_ = false;
  double opacity_ = opacity;
};

}  // namespace tessivane
