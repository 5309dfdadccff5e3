// MapMeasuringGesture - a Command drag in a map measures: an L-shaped line from the press down or up
// to the pointer's height and on to the pointer, the shaded rectangle they span, its extent in m/z
// (∆x) and in time (∆y), and the summed intensity inside it (∑), which shows "calculating" until
// the sum has been computed in the background once the pointer rested (IntensitySumSchedule). The
// ∑ text is the front layer's managed element "intensitySum", replaced on its own when the sum
// arrives. On the release the measurement is taken out again and nothing is kept; a sum that still
// runs is cancelled. A sum cancelled by a move ends before the next one starts, so that two never
// run at once; the main thread does not block for it: the next starts when the cancelled one ends.
//
//   press --moves in the map: drawn anew, the sum stale--> ...
//   ... --periodic check after rest: a sum starts--> ... --sum arrives: ∑ shown--> ...
//   ... --move while a sum runs: the sum cancelled; one due meanwhile starts once it has ended--> ...
//   ... --release: the measurement removed, the running sum cancelled
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QString>

#include "platform/text/AttributedText.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/chromatogram/rules/IntensitySumSchedule.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/FrontLayerFeedback.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class Map_Display;
class Operation;

class MapMeasuringGesture final : public Gesture {
public:
  static constexpr const char* calculatingText = "calculating";

  explicit MapMeasuringGesture(Map_Display& pane);
  ~MapMeasuringGesture() override;

  Progress start(const GestureEvent& press) override;
  Progress move(const GestureEvent& event) override;
  Progress release(const GestureEvent& event) override;
  Progress timer(double now) override;
  std::optional<double> timerTime() const override;

  // The attributes of every label of a measurement: the system font of 1.22 times the label font
  // size of the user's "LabelFontSize" (9 when unset), in a dark red.
  static TextAttributes labelTextAttributes();

private:
  void startSum(IntensitySumSchedule::SumNumber number);
  void cancelSum();

  Map_Display& pane_;
  TextAttributes attributes_;
  NumberFormatter xFormatter_;
  Point press_;
  std::shared_ptr<IntensitySumSchedule> schedule_;
  std::shared_ptr<Operation> sum_;
  FrontLayerFeedback feedback_;
  // Where the shown measurement draws: its shaded rectangle, and its line and labels.
  std::optional<Rect> shownRect_;
  std::vector<Rect> shownAreas_;
};

}  // namespace tessivane
