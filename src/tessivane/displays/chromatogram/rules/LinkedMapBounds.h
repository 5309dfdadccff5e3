// LinkedMapBounds - the ranges of two maps linked "MapMap". The link may carry a coordinate shift S:
// the map at the link's target shows the range of the map at its source moved by -S.
#pragma once

#include <optional>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// The shift a link carries: none stands for (0, 0); so does a shift that is not finite, which would
// otherwise send the linked map to a range it cannot show (the caller says so once in the log).
Point usableCoordinateShift(std::optional<Point> stored);
bool isUsableCoordinateShift(Point shift);

// One "MapMap" link seen from the map whose range changed.
struct LinkedMapEnd {
  // True when the map whose range changed is the link's target (the shift then counts negated).
  bool changedMapIsTarget = false;
  Point shift;
  // What the other map shows now; the zero rectangle when it has no controller.
  Rect otherBounds;
};

// The range the other map must be drawn to after the changed map came to show `newBounds`, or none
// when it already shows it: each rectangle encloses the other shrunk by 0.01 on every side. That
// tolerance ends the exchange between the two maps; an empty shrunk rectangle is never enclosed.
std::optional<Rect> linkedMapRedrawBounds(const Rect& newBounds, const LinkedMapEnd& other);

// The range this map should show while a linked map extracts `dataRange` (the zero rectangle: the
// linked map's displayed bounds `linkedBounds`), given the shift of the link and which end this map is.
Rect desiredBoundsFollowingLinkedMap(const Rect& dataRange, const Rect& linkedBounds, Point shift,
                                     bool thisMapIsTarget);

// Whether a map's running extraction of `running` still serves the range it wants now: each
// rectangle encloses the other shrunk by 0.1 on every side (an empty shrunk rectangle is never
// enclosed). Otherwise the extraction is cancelled.
bool runningExtractionServes(const Rect& running, const Rect& wanted);

}  // namespace tessivane
