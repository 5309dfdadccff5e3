/*
 * Turns the two names in a level record into the view to show, by a linear search through a small
 * constant table.
 */
#include "tessivane/application/WorkFlowLevelView.h"

#include <array>

namespace tessivane {
namespace {

struct NamedLevelView {
  std::string_view viewControllerClassName;
  std::string_view builderName;
  WorkFlowLevelView view;
};

constexpr std::array<NamedLevelView, 3> levelViews{{
    {"NSViewController", "CalibrationWorkFlow1", WorkFlowLevelView::calibrationPeakSelection},
    {"CalibrationWorkFlow2", "CalibrationWorkFlow2", WorkFlowLevelView::calibrationValues},
    {"NSViewController", "CalibrationWorkFlow3", WorkFlowLevelView::calibrationDone},
}};

}  // namespace

std::optional<WorkFlowLevelView> workFlowLevelViewNamed(std::string_view viewControllerClassName,
                                                        std::string_view builderName) {
  for (const NamedLevelView& entry : levelViews) {
    // Both names have to match exactly: "NSViewController" stands in two rows, so only the builder
    // name tells calibrationPeakSelection from calibrationDone.
    if (entry.viewControllerClassName == viewControllerClassName && entry.builderName == builderName) {
      return entry.view;
    }
  }
  return std::nullopt;
}

}  // namespace tessivane
