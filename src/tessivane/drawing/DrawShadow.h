// DrawShadow - the shadow a drawable casts: a blur radius, an offset in view coordinates (y up) and
// a colour. The selection shadow of draw containers is a blur of 6 in the selected-text background
// colour; overlays cast theirs at (4, -4).
#pragma once

#include <QtCore/QPointF>

#include "foundations/Color.h"

namespace tessivane {

struct DrawShadow {
  double blurRadius = 0.0;
  QPointF offset;
  Color color = Color::sRGB(0.0, 0.0, 0.0, 1.0 / 3.0);
  friend bool operator==(const DrawShadow&, const DrawShadow&) = default;
};

}  // namespace tessivane
