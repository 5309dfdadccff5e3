// SpectrumPaneArchive - what a spectrum pane's archive holds beside its curve's keys: the axes,
// the overlays (as records of the pane-kind registry), the projected protein masses and the
// labels (read in their older form through "SpectrumLabelTransformer" when the newer is missing).
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Error.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

class Axis_DisplayManager;
class KeyedArchiver;
class KeyedUnarchiver;
class SpectrumGraph_DisplayManager;
struct PaneEnvironment;

class SpectrumPaneArchive {
public:
  struct Parts {
    std::shared_ptr<Axis_DisplayManager> xAxis;
    std::shared_ptr<Axis_DisplayManager> yAxis;
    std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays;
    std::optional<std::vector<ProjectedProteinMass>> projectedProteinMasses;
    LabelRecords labels;
  };

  // environment: the kinds the overlays are recorded and made by.
  explicit SpectrumPaneArchive(const PaneEnvironment& environment);

  // Both axes; the overlays, masses and labels only when there are some.
  void encode(KeyedArchiver& archiver, const Parts& parts) const;
  // A missing axis is a new one; the error says which part is malformed.
  Expected<Parts> decode(KeyedUnarchiver& unarchiver) const;

private:
  const PaneEnvironment& environment_;
};

}  // namespace tessivane
