// InfoMarkGeometry - the data-space geometry of the marks of a graph's info layer: the bracket and
// label of a magnified x range, and the label and line of a fragment ion or marker fragment standing
// on the curve. Sizes given in points arrive converted to data units by the caller.
#pragma once

#include <array>
#include <optional>

#include "numerics/XYPoint.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

struct DataSegment {
  XYPoint from;
  XYPoint to;
  friend bool operator==(const DataSegment&, const DataSegment&) = default;
};

// Where the label of a magnifier hangs: centred over its range, 1.5 points below the top of the
// visible data rectangle.
XYPoint magnifierLabelAnchor(const Rect& visible, const Rect& magnifier, double dataHeightOf1_5Points);

struct MagnifierBracket {
  double left = 0.0;
  double right = 0.0;
  double lineY = 0.0;
  // The line, the tick at the left end and the tick half a point inside the right end.
  std::array<DataSegment, 3> segments;
  // The label is centred between the cut ends.
  double labelX = 0.0;
};
// The bracket below a label whose bottom is labelBottom: 6 points lower, cut 2 points inside the
// visible edges where the magnified range reaches past them.
MagnifierBracket magnifierBracket(const Rect& visible, const Rect& magnifier, double labelBottom,
                                  double dataWidthOf1Point, double dataHeightOf6Points);

// The foot of the lines of fragment ions and marker fragments: just above the bottom of the shown
// range (the smallest normal float keeps it above a bottom of 0).
double infoLineBase(double shownBottom);
// Where a mark stands on the curve at mz: above the highest drawn point near it (or the bottom, when
// that point is lower or not a number) by one point.
double markTop(double highestPointY, double shownBottom, double dataHeightOf1Point);
// A fragment ion whose search window holds no drawn point (the highest point answered is (0, 0))
// gets no label.
std::optional<XYPoint> fragmentIonLabelAnchor(double mz, const XYPoint& highestPoint, double shownBottom,
                                              double dataHeightOf1Point);
// The line from the base up to the given fraction of the way to the (magnified) top: 0.7 for
// fragment ions, 0.9 for marker fragments.
inline constexpr double fragmentIonLineFraction = 0.7;
inline constexpr double markerLineFraction = 0.9;
DataSegment infoLine(double mz, double base, double top, double fraction);

}  // namespace tessivane
