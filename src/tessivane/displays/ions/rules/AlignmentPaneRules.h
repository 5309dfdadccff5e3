// AlignmentPaneRules - the arithmetic of the alignment pane, where the aligned run's map lies over
// the reference run's map and the user pairs points of the two with the mouse: the pairs and the
// anchors an alignment stores, the pairs' markers and the line between them, which pair a press
// picks, the curve that follows the mouse while a pair is made and how the making ends, the shift
// between the maps, the divider, when the calculation stores what, and what drops onto the pane do.
//
// Coordinates of the layer over the maps are the drawing layer's: y grows upwards, so the aligned
// map (the upper one) has the greater y.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stored/groups/AlignmentAnchor.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

// ---- Pairs

enum class AlignmentMapSide { reference, aligned };
// "referenceMap" and "alignmentMap", the keys of a pair's two points in the pane's archive.
std::string_view anchorPairKey(AlignmentMapSide side);
AlignmentMapSide otherMapSide(AlignmentMapSide side);

// A point of the aligned run's map and the matching point of the reference run's map, in the maps'
// data coordinates (m/z, time). A pair read from an old archive may lack one of them: it is shown
// where it can be and left out of what is stored.
struct AnchorPair {
  std::optional<Point> alignmentMap;
  std::optional<Point> referenceMap;

  std::optional<Point>& at(AlignmentMapSide side) { return side == AlignmentMapSide::aligned ? alignmentMap : referenceMap; }
  const std::optional<Point>& at(AlignmentMapSide side) const {
    return side == AlignmentMapSide::aligned ? alignmentMap : referenceMap;
  }
  friend bool operator==(const AnchorPair&, const AnchorPair&) = default;
};

// Both points there and finite.
bool isCompleteAnchorPair(const AnchorPair& pair);
// The pairs of stored anchors, in their order.
std::vector<AnchorPair> anchorPairsOfAnchors(std::span<const AlignmentAnchor> anchors);
// What is stored of pairs: one anchor per complete pair, in their order.
std::vector<AlignmentAnchor> anchorsOfPairs(std::span<const AnchorPair> pairs);

// ---- Markers

inline constexpr double anchorMarkerLength = 8.0;
inline constexpr double anchorMarkerRadius = 2.0;
// The square around a pair's end: origin (x - 4, y - 4) rounded half away from zero, side 8. A
// press hits it from its smaller edges (included) to its larger ones (excluded).
Rect anchorMarkerRect(Point centre);

// The line between a pair's two markers, from the upper edge of the reference map's marker (the
// lower map) to the lower edge of the aligned map's marker; its y rounded, its x not. It is drawn
// also when one of the markers lies outside its map.
struct AnchorLine {
  Point from;
  Point to;
  friend bool operator==(const AnchorLine&, const AnchorLine&) = default;
};
AnchorLine anchorLine(Point referenceEnd, Point alignedEnd);

// Where a data point of a map lies in the layer; none when the map cannot say.
using MapToLayer = std::function<std::optional<Point>(Point dataPoint)>;
// The first pair, in their order, whose marker in the pressed map holds press (in the layer).
std::optional<std::size_t> pickedAnchorPair(std::span<const AnchorPair> pairs, AlignmentMapSide pressedMap, Point press,
                                            const MapToLayer& toLayer);

// The map a point of the layer lies in: the aligned map wins where the two overlap; none outside.
std::optional<AlignmentMapSide> mapOfLayerPoint(const Rect& referenceArea, const Rect& alignedArea, Point point);

// ---- Making a pair

// The curve from the start to the mouse: a cubic whose control points lie at (0.5 dx, 0.2 dy) and
// (1.5 dx, 0.8 dy) from the start, rounded half away from zero. With Shift the mouse keeps the
// start's x.
struct AnchorCurve {
  Point start;
  Point control1;
  Point control2;
  Point end;
  friend bool operator==(const AnchorCurve&, const AnchorCurve&) = default;
};
AnchorCurve anchorCurve(Point start, Point mouse, bool shift);

// A press on a map while no pair is being made: with the creation mode on it starts a pair there;
// with it off, a press on a marker takes that pair apart and starts from its other end, and any
// other press is the map's.
enum class AnchorPressAction { passToMap, pickPair, startPair };
AnchorPressAction anchorPressAction(bool creationModeOn, bool onMarker);

// The pair being made, from its first press to the next press on a map. A pair taken apart by a
// press on its marker comes back when the making ends without a new pair.
class AnchorPairMaking {
public:
  // start: the first end's map and its position in the layer; picked: the pair taken apart.
  AnchorPairMaking(AlignmentMapSide startMap, Point start, std::optional<AnchorPair> picked = std::nullopt);

  AlignmentMapSide startMap() const { return startMap_; }
  AlignmentMapSide targetMap() const { return otherMapSide(startMap_); }
  Point start() const { return start_; }
  // The pair taken apart at the start: its start end keeps its data point exactly.
  const std::optional<AnchorPair>& picked() const { return picked_; }
  AnchorCurve follow(Point mouse, bool shift) const { return anchorCurve(start_, mouse, shift); }

  // How the making ends at a press on endMap (none: outside both maps).
  struct End {
    // The two ends in the layer when the press was in the other map (Shift keeps the start's x).
    std::optional<Point> startEnd;
    std::optional<Point> targetEnd;
    // The pair taken apart at the start, to be put back, when no new pair is made.
    std::optional<AnchorPair> restored;
  };
  End finish(std::optional<AlignmentMapSide> endMap, Point press, bool shift) const;

private:
  AlignmentMapSide startMap_;
  Point start_;
  std::optional<AnchorPair> picked_;
};

// ---- Shift, divider, resize

// The range the reference map must be drawn to after the shift became (x, y) while the aligned map
// shows alignedBounds and the reference map referenceBounds; none when the two already agree
// within 0.01.
std::optional<Rect> referenceRangeForShift(const Rect& alignedBounds, const Rect& referenceBounds, Point shift);
// A typed shift is taken when it is a finite number; otherwise the current one stays.
double acceptedShift(double typed, double current);
// The divider between the maps stays at half the height.
double alignmentSplitPosition(double height);
// The pairs and shift fields show again after a resize only when the pane is higher than this.
inline constexpr double anchorLayersMinimumHeight = 200.0;
bool anchorLayersShownAtHeight(double height);

// ---- Menus and help

inline constexpr std::string_view createAnchorPointsTitle = "Create New Anchor Points";
inline constexpr std::string_view exitAnchorPointCreationTitle = "Exit Anchor Point Creation";
// The View menu item's title while the mode is on or off.
std::string_view anchorModeMenuTitle(bool creationModeOn);

struct AlignmentMenuItem {
  std::string_view title;
  std::string_view selector;
  bool toManager;  // sent to the pane's manager rather than the pane
};
std::span<const AlignmentMenuItem> alignmentContextMenuItems();

struct AlignmentHelpRow {
  std::string_view region;
  std::string_view action;
  std::string_view infoText;
};
// The twenty rows the pane adds to its help, in order.
std::span<const AlignmentHelpRow> alignmentHelpRows();

inline constexpr int createAnchorsControlTag = 10;
inline constexpr int calculateAlignmentControlTag = 11;
inline constexpr int deleteAnchorsControlTag = 12;
inline constexpr std::string_view createAnchorsToolTip =
    "Enter \"Anchor Point Creation\" mode and create two new anchor points for the chromatographic alignment.";
inline constexpr std::string_view calculateAlignmentToolTip =
    "Calculate the chromatogram alignment based on the current anchor points.";
inline constexpr std::string_view deleteAnchorsToolTip = "Deletes all current anchor points.";
inline constexpr std::string_view xShiftToolTip = "Amount of x-axis shift of the reference chromatogram versus the aligned chromatogram";
inline constexpr std::string_view yShiftToolTip = "Amount of y-axis shift of the reference chromatogram versus the aligned chromatogram";

// ---- Calculation

// What a calculation does with the pairs shown: fewer than two pairs erase the stored anchors and
// the transformation; fewer than three complete pairs are too few for a transformation and change
// neither, so that the stored anchors always match the transformation; otherwise the anchors are
// stored and the transformation computed from them.
enum class AnchorCalculation { erase, tooFew, apply };
AnchorCalculation anchorCalculation(std::size_t pairCount, std::size_t completePairCount);
inline constexpr std::size_t minimumAnchorsForTransformation = 3;

struct AlignmentMessage {
  std::string message;
  std::string informative;  // empty: none
  friend bool operator==(const AlignmentMessage&, const AlignmentMessage&) = default;
};
AlignmentMessage alignmentErasedMessage();
AlignmentMessage alignmentAppliedMessage();
AlignmentMessage alignmentFailedMessage(std::string_view reason);

// ---- Drops

inline constexpr std::string_view alignmentMapDropType = "MapLinkage";
inline constexpr std::string_view alignmentRowsDropType = "ChromatogramGroupChromatograms";
inline constexpr std::string_view replaceChromatogramPopover = "Replace chromatogram";
inline constexpr std::string_view droppedIsReferenceMessage = "The dropped chromatogram is identical with the reference chromatogram.";
inline constexpr std::string_view droppedIsAlignedMessage = "The dropped chromatogram is identical with the aligned chromatogram.";
inline constexpr std::string_view droppedAlreadyShownMessage = "The chromatogram dropped is already displayed.";

// What a dropped run is to the alignment.
enum class DroppedRunRole { reference, aligned, other };

// The drop's kind: a map pane counts before group rows; none for anything else.
enum class AlignmentDropKind { map, groupRows };
std::optional<AlignmentDropKind> alignmentDropKind(bool offersMap, bool offersRows);

// Whether a drag over the pane is taken (with the "Replace chromatogram" popover): a map of a run
// other than the two shown, or rows of the alignment's own group pane; never from another window.
bool alignmentDropAccepted(AlignmentDropKind kind, bool sourceInOtherWindow, std::optional<DroppedRunRole> mapRun,
                           bool rowsOfOwnGroup);

// What a drop does: the runs that replace the aligned one in turn (indexes into the dropped runs;
// the last stays), or the message that tells why nothing was replaced; neither for a silent refusal.
struct AlignmentDropOutcome {
  std::vector<std::size_t> replacements;
  std::optional<std::string_view> message;
  bool accepted() const { return !replacements.empty(); }
};
AlignmentDropOutcome alignmentMapDropOutcome(bool sourceInOtherWindow, std::optional<DroppedRunRole> mapRun);
// roles: each resolved dropped run (unresolved ones already left out); rowsOfOwnGroup: the rows
// come from the pane of the alignment's group.
AlignmentDropOutcome alignmentRowsDropOutcome(bool sourceInOtherWindow, bool rowsOfOwnGroup,
                                              std::span<const DroppedRunRole> roles);

}  // namespace tessivane
