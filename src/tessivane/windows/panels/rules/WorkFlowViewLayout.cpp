/*
 * Sizes a work flow panel from its level view, estimating the info text's wrapped height from
 * one-line measurements.
 */
#include "tessivane/windows/panels/rules/WorkFlowViewLayout.h"

#include <cmath>

namespace tessivane {
namespace {

// Leading added to each wrapped line beyond the font's point size.
constexpr double lineLeading = 4.0;

}  // namespace

double workFlowInfoTextHeight(const InfoTextMetrics& text, double width) {
  if (text.empty) return 0.0;
  // Written as negations so that a NaN width also ends here, and zero isn't divided by.
  if (!(text.oneLine.width > width) || !(width > 0.0)) return text.oneLine.height;
  // One line of 500 over 200: 1.5 rounds up to 2, plus 1 gives 3 added lines.
  const double lines = std::trunc(std::ceil((text.oneLine.width - width) / width) + 1.0);
  return text.oneLine.height + (text.lastCharacterPointSize + lineLeading) * lines;
}

WorkFlowViewLayout workFlowViewLayout(std::optional<PanelSize> levelView, const InfoTextMetrics& text) {
  const PanelSize container = levelView.value_or(PanelSize{emptyLevelViewSide, emptyLevelViewSide});
  return WorkFlowViewLayout{
      .infoText = {container.width, workFlowInfoTextHeight(text, container.width)},
      .levelContainer = container,
      .pinsLevelView = levelView.has_value(),
  };
}

}  // namespace tessivane
