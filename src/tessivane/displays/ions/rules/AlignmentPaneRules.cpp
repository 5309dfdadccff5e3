/*
 * Works out the answers a two-map pane needs while points are paired, stored, labelled and
 * dropped, without touching a widget. For a press, mapOfLayerPoint gives the map, pickedAnchorPair
 * the marker hit there, and anchorPressAction what the press means. AnchorPairMaking then keeps
 * the start until finish yields two layer points or the pair to put back. Pairs and stored anchors
 * convert both ways, and incomplete pairs are lost only on the way to storage. Apart from
 * AnchorPairMaking, nothing here keeps state between calls.
 */
#include "tessivane/displays/ions/rules/AlignmentPaneRules.h"

#include <cmath>

#include "tessivane/displays/chromatogram/rules/LinkedMapBounds.h"

namespace tessivane {
namespace {

// has_value comes first because reading an empty optional is undefined. A NaN or infinite
// coordinate counts as a missing point, both when picking a marker and when choosing what is
// stored.
bool isFinitePoint(const std::optional<Point>& point) {
  return point.has_value() && std::isfinite(point->x) && std::isfinite(point->y);
}

// Shared by anchorCurve and finish, so the point set at the second press is the one the curve led
// to. From start (10, 20), a mouse at (35, 60) with Shift gives (10, 60).
Point keptX(Point start, Point mouse, bool shift) { return shift ? Point{start.x, mouse.y} : mouse; }

constexpr AlignmentMenuItem menuItems[] = {
    {"Zoom...", "zoomPanel:", false},
    {"Full Range", "drawMap", true},
    {"Label Peaks", "labelSelectedPeaks:", false},
    {"Remove Labels", "removeAllLabels:", false},
    {"Chromatogram...", "displayChromatogramPanel:", false},
    {"Spectrum...", "displaySpectrumPanel:", false},
    {"Time Axis Alignment", "displayAxisAlignment:", false},
};

constexpr AlignmentHelpRow helpRows[] = {
    {"Map", "Click in \"New Anchor Points\"-mode", "Generated the first of two anchor points for alignment"},
    {"Map", "Click into the region of an existing anchor point", "Edits the anchor point pair"},
    {"Map", "Click and drag mouse", "Generates a selection area for peak labeling"},
    {"Map", "\u21e7 Click and drag mouse", "Adds a selection area"},
    {"Map", "\u2325 Click and drag mouse", "Zooms both maps to the chosen region"},
    {"Map", "\u2325 \u21e7 Click and drag mouse", "Zooms both maps while keeping the x/y ratio constant"},
    {"Map", "Double mouse click", "Restores the former views"},
    {"Map", "\u2325 \u2318 Click and drag mouse",
     "Generates a chromatogram from the chosen x-axis interval or\na spectrum from the chosen y-axis interval"},
    {"Map", "\u2325 \u2318 Click", "Generates a spectrum at the chosen time coordinate"},
    {"Map", "\u2318 Click and drag mouse", "Measures within the map"},
    {"Map", "\u2191, \u2193, \u2192, \u2190", "Moves zoomed maps into the chosen direction"},
    {"Map", "\u2325\u2191, \u2325\u2193, \u2325\u2192, \u2325\u2190", "Shifts zoomed maps into the chosen direction"},
    {"Map", "Scroll wheel", "Shifts zoomed maps into the chosen direction"},
    {"Map", "Click on an precursor ion selection marker", "Displays the fragment spectrum"},
    {"Map", "Click on an ion selection marker", "Displays the ion chromatogram"},
    {"Map", "Click on an peptide selection marker", "Displays the fragment spectrum linked to the sequence"},
    {"Map", "Editing the x- or y-shift values", "Shifts the Reference Map against the Aligned Map"},
    {"Staining Slider", "Click shift slider", "Sets the ion intensity for the maximum staining level"},
    {"Staining Slider", "\u2325 Click shift slider", "Sets the ion intensity for the minimum staining level"},
    {"Staining Slider Fields", "Fill in an ion intensity in the form 1e6 (= 1 000 000)", "Sets the range of the staining slider"},
};

}  // namespace

// ---- Pairs

std::string_view anchorPairKey(AlignmentMapSide side) {
  // These strings are archive keys: renaming one would stop it matching archives written with the
  // old name.
  return side == AlignmentMapSide::aligned ? "alignmentMap" : "referenceMap";
}

AlignmentMapSide otherMapSide(AlignmentMapSide side) {
  return side == AlignmentMapSide::aligned ? AlignmentMapSide::reference : AlignmentMapSide::aligned;
}

bool isCompleteAnchorPair(const AnchorPair& pair) {
  return isFinitePoint(pair.alignmentMap) && isFinitePoint(pair.referenceMap);
}

// Every anchor yields a pair, so indexes agree between input and result. x takes the m/z and y the
// time; a non-finite value is carried over and makes the pair incomplete later.
std::vector<AnchorPair> anchorPairsOfAnchors(std::span<const AlignmentAnchor> anchors) {
  std::vector<AnchorPair> pairs;
  pairs.reserve(anchors.size());
  for (const AlignmentAnchor& anchor : anchors)
    pairs.push_back({Point{anchor.alignedMZ, anchor.alignedTime}, Point{anchor.referenceMZ, anchor.referenceTime}});
  return pairs;
}

// Leaving out incomplete pairs shifts the indexes: if pair 1 of pairs 0, 1 and 2 is incomplete,
// anchors 0 and 1 come from pairs 0 and 2. The anchor is filled by position, so this relies on the
// field order aligned m/z, aligned time, reference m/z, reference time.
std::vector<AlignmentAnchor> anchorsOfPairs(std::span<const AnchorPair> pairs) {
  std::vector<AlignmentAnchor> anchors;
  for (const AnchorPair& pair : pairs)
    if (isCompleteAnchorPair(pair))
      anchors.push_back({pair.alignmentMap->x, pair.alignmentMap->y, pair.referenceMap->x, pair.referenceMap->y});
  return anchors;
}

// ---- Markers

Rect anchorMarkerRect(Point centre) {
  const double half = anchorMarkerLength / 2.0;
  // Only the origin is rounded, so the side stays exactly 8. Centre (20.3, 10.5) gives 16.3 and
  // 6.5, hence origin (16, 7).
  return Rect{std::round(centre.x - half), std::round(centre.y - half), anchorMarkerLength, anchorMarkerLength};
}

AnchorLine anchorLine(Point referenceEnd, Point alignedEnd) {
  const double half = anchorMarkerLength / 2.0;
  // With y growing upwards, adding half reaches the top of the lower marker and subtracting it the
  // bottom of the upper one: ends at y 50.3 and 200.3 give a line from 54 to 196.
  return AnchorLine{Point{referenceEnd.x, std::round(referenceEnd.y + half)}, Point{alignedEnd.x, std::round(alignedEnd.y - half)}};
}

std::optional<std::size_t> pickedAnchorPair(std::span<const AnchorPair> pairs, AlignmentMapSide pressedMap, Point press,
                                            const MapToLayer& toLayer) {
  for (std::size_t index = 0; index < pairs.size(); ++index) {
    const std::optional<Point>& end = pairs[index].at(pressedMap);
    // A pair lacking its end in this map has no marker to hit here, and toLayer is never asked
    // about such a point.
    if (!isFinitePoint(end)) continue;
    const std::optional<Point> inLayer = toLayer(*end);
    // An end that toLayer cannot place skips this pair without ending the search. Where markers
    // overlap, the lowest index wins.
    if (inLayer && rectContainsPoint(anchorMarkerRect(*inLayer), press)) return index;
  }
  return std::nullopt;
}

std::optional<AlignmentMapSide> mapOfLayerPoint(const Rect& referenceArea, const Rect& alignedArea, Point point) {
  if (rectContainsPoint(alignedArea, point)) return AlignmentMapSide::aligned;
  if (rectContainsPoint(referenceArea, point)) return AlignmentMapSide::reference;
  return std::nullopt;
}

// ---- Making a pair

AnchorCurve anchorCurve(Point start, Point mouse, bool shift) {
  const Point end = keptX(start, mouse, shift);
  const double dx = end.x - start.x;
  const double dy = end.y - start.y;
  // Only the control points are rounded; both ends stay exact. From (100, 100) to (140, 200) they
  // are (120, 120) and (160, 180), so the second lies beyond the mouse in x. With Shift dx is 0
  // and the curve runs vertically.
  return AnchorCurve{start, Point{std::round(start.x + 0.5 * dx), std::round(start.y + 0.2 * dy)},
                     Point{std::round(start.x + 1.5 * dx), std::round(start.y + 0.8 * dy)}, end};
}

AnchorPressAction anchorPressAction(bool creationModeOn, bool onMarker) {
  // The mode is tested first, so a press on a marker during creation starts a new pair and leaves
  // the existing one whole.
  if (creationModeOn) return AnchorPressAction::startPair;
  return onMarker ? AnchorPressAction::pickPair : AnchorPressAction::passToMap;
}

// For a pair taken apart, start is the end that stays, so startMap is the map that was not pressed
// and targetMap() the one that was.
AnchorPairMaking::AnchorPairMaking(AlignmentMapSide startMap, Point start, std::optional<AnchorPair> picked)
    : startMap_(startMap), start_(start), picked_(std::move(picked)) {}

AnchorPairMaking::End AnchorPairMaking::finish(std::optional<AlignmentMapSide> endMap, Point press, bool shift) const {
  End end;
  // An empty endMap compares unequal to any side, so a press outside both maps ends the same way
  // as one on the start map. For a brand-new pair picked_ is empty too, and the result holds
  // nothing at all.
  if (endMap != targetMap()) {
    end.restored = picked_;
    return end;
  }
  // restored stays empty here, so a pair taken apart is replaced by the new one rather than kept
  // beside it.
  end.startEnd = start_;
  end.targetEnd = keptX(start_, press, shift);
  return end;
}

// ---- Shift, divider, resize

std::optional<Rect> referenceRangeForShift(const Rect& alignedBounds, const Rect& referenceBounds, Point shift) {
  return linkedMapRedrawBounds(alignedBounds, LinkedMapEnd{.changedMapIsTarget = false, .shift = shift, .otherBounds = referenceBounds});
}

// Only NaN and infinities are turned down; no range is imposed on a finite value.
double acceptedShift(double typed, double current) { return std::isfinite(typed) ? typed : current; }

// Rounded to a whole position: a height of 301 gives 151.
double alignmentSplitPosition(double height) { return std::round(height / 2.0); }

// The comparison is strict, so a height of exactly 200 keeps the layers hidden.
bool anchorLayersShownAtHeight(double height) { return height > anchorLayersMinimumHeight; }

// ---- Menus and help

std::string_view anchorModeMenuTitle(bool creationModeOn) {
  return creationModeOn ? exitAnchorPointCreationTitle : createAnchorPointsTitle;
}

std::span<const AlignmentMenuItem> alignmentContextMenuItems() { return menuItems; }

std::span<const AlignmentHelpRow> alignmentHelpRows() { return helpRows; }

// ---- Calculation

AnchorCalculation anchorCalculation(std::size_t pairCount, std::size_t completePairCount) {
  // This test counts all pairs, the next only complete ones, so incomplete pairs still protect the
  // stored anchors from being erased. One pair erases; five pairs with two complete are too few;
  // five with three complete apply.
  if (pairCount < 2) return AnchorCalculation::erase;
  if (completePairCount < minimumAnchorsForTransformation) return AnchorCalculation::tooFew;
  return AnchorCalculation::apply;
}

AlignmentMessage alignmentErasedMessage() {
  return {"Chromatogram alignment erased", "Less than two alignment points submitted"};
}

AlignmentMessage alignmentAppliedMessage() { return {"Chromatogram alignment successfully applied", {}}; }

AlignmentMessage alignmentFailedMessage(std::string_view reason) {
  return {"Chromatogram alignment failed", std::string(reason)};
}

// ---- Drops

std::optional<AlignmentDropKind> alignmentDropKind(bool offersMap, bool offersRows) {
  if (offersMap) return AlignmentDropKind::map;
  if (offersRows) return AlignmentDropKind::groupRows;
  return std::nullopt;
}

bool alignmentDropAccepted(AlignmentDropKind kind, bool sourceInOtherWindow, std::optional<DroppedRunRole> mapRun,
                           bool rowsOfOwnGroup) {
  if (sourceInOtherWindow) return false;
  // A map whose run is unknown is refused, since an empty mapRun never equals other.
  if (kind == AlignmentDropKind::map) return mapRun == DroppedRunRole::other;
  return rowsOfOwnGroup;
}

AlignmentDropOutcome alignmentMapDropOutcome(bool sourceInOtherWindow, std::optional<DroppedRunRole> mapRun) {
  AlignmentDropOutcome outcome;
  // Leaves both replacements and message empty, which is the silent refusal.
  if (sourceInOtherWindow || !mapRun) return outcome;
  switch (*mapRun) {
    // A map brings a single run, so its index is always 0.
    case DroppedRunRole::other: outcome.replacements.push_back(0); break;
    case DroppedRunRole::reference: outcome.message = droppedIsReferenceMessage; break;
    case DroppedRunRole::aligned: outcome.message = droppedIsAlignedMessage; break;
  }
  return outcome;
}

AlignmentDropOutcome alignmentRowsDropOutcome(bool sourceInOtherWindow, bool rowsOfOwnGroup,
                                              std::span<const DroppedRunRole> roles) {
  AlignmentDropOutcome outcome;
  if (sourceInOtherWindow || !rowsOfOwnGroup) return outcome;
  // The indexes count positions in roles, including the runs passed over: aligned, other, other
  // gives 1 and 2. A message appears only if no run qualifies, so a mixed drop says nothing about
  // the runs it skipped.
  for (std::size_t index = 0; index < roles.size(); ++index)
    if (roles[index] == DroppedRunRole::other) outcome.replacements.push_back(index);
  if (outcome.replacements.empty()) outcome.message = droppedAlreadyShownMessage;
  return outcome;
}

}  // namespace tessivane
