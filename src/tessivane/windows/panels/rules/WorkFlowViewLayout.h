// WorkFlowViewLayout - the sizes of a work flow panel's info text area and level view container:
// both as wide as the level view (200 points without one), the container as high as the level
// view, and the info text one line high plus a line per level-view width its one-line form overruns.
#pragma once

#include <optional>

namespace tessivane {

struct PanelSize {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const PanelSize&, const PanelSize&) = default;
};

// The info text as measured on one line, and the point size at its last character.
struct InfoTextMetrics {
  bool empty = true;
  PanelSize oneLine;
  double lastCharacterPointSize = 0.0;
};

struct WorkFlowViewLayout {
  PanelSize infoText;
  PanelSize levelContainer;
  bool pinsLevelView = false;  // the level view fills the container edge to edge
  friend bool operator==(const WorkFlowViewLayout&, const WorkFlowViewLayout&) = default;
};

inline constexpr double emptyLevelViewSide = 200.0;

// The height of the info text over a level view width wide.
double workFlowInfoTextHeight(const InfoTextMetrics& text, double width);

// levelView: the size of the level view shown; none when the container is empty.
WorkFlowViewLayout workFlowViewLayout(std::optional<PanelSize> levelView, const InfoTextMetrics& text);

}  // namespace tessivane
