// SpectrumDisplayLabels - the movable labels of a spectrum pane: peaks of the selections and free
// text, kept as SpectrumLabel children of the pane and placed over its info layer by the curve's
// coordinates (PaneLabels). It answers what else the labels ask of their pane. Owned by its pane; main
// thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QTransform>

#include "tessivane/displays/common/PaneLabels.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

namespace tessivane {

class SpectrumDisplaySelections;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayLabels final : public PaneLabels<SpectrumLabel> {
public:
  SpectrumDisplayLabels(Spectrum_Display& pane, Spectrum_DisplayManager& manager, SpectrumDisplaySelections& selections);

  // One label at the highest point of each selected range that has points (its m/z, and with
  // "ManualYLabeling" "(m/z; intensity)"), anchored on the magnified curve; the selections go.
  void labelSelectedPeaks();
  // A label of text at x, three quarters up the displayed intensities; nothing for an empty text.
  void addTextLabel(const std::string& text, double x);
  // Labels for the records, each on the pane's background, placed and following the curve.
  void insertLabels(const LabelRecords& records);

  // What the labels ask of their pane.
  const void* labelCoordinateMaster() const override;
  QTransform labelDataToViewTransformation() const override;
  DrawContainer* labelPlacementLayer() const override;
  Rect labelDataRange() const override;
  LabelDataPoint labelDataPointOfText(std::string_view text) const override;

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  SpectrumDisplaySelections& selections_;
};

}  // namespace tessivane
