// DetectionDisc - the picture of the detection column of the fragments table: a filled disc, green
// for a fragment the selected candidate correlates with, red for one it does not. Made anew at
// every request. Main thread only (it reads the appearance's colours).
#pragma once

#include <QtGui/QImage>

#include "tessivane/displays/markers/rules/FragmentOverlayRules.h"

namespace tessivane {

class DetectionDisc {
public:
  static constexpr int side = 50;
  static constexpr int inset = 5;

  // A 50 × 50 picture with the disc in (5, 5, 40, 40); a null picture for Detection::none.
  static QImage image(FragmentOverlayRules::Detection detection);
  // The same picture of a disc in colour.
  static QImage imageWithColor(const QColor& colour);
  static QColor colourOf(FragmentOverlayRules::Detection detection);
};

}  // namespace tessivane
