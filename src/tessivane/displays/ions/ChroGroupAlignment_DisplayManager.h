// ChroGroupAlignment_DisplayManager - the manager of the alignment pane ("MapAlignmentView"): one
// ChromatogramAlignment shown as the aligned run's map over the reference run's map. It owns the
// two map managers (made when it first gets an alignment, archived with their own state), the
// anchor pairs being edited (rebuilt from the alignment's stored anchors whenever the alignment is
// set), the shift between the maps and the "MapMap" link that carries it ("TargetCoordinateShift"),
// and it draws the pairs into the pane's anchor layer whenever the reference map shows another
// region. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/displays/ions/rules/AlignmentPaneRules.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class ChroGroupAlignment_Display;
class Link;
class Map_Display;
class Map_DisplayManager;

class ChroGroupAlignment_DisplayManager : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "ChroGroupAlignment_DisplayManager";
  static constexpr std::string_view mapAlignmentViewNib = "MapAlignmentView";
  static constexpr std::string_view referenceMapDisplayManagerKey = "referenceMapDisplayManager";
  static constexpr std::string_view alignedMapDisplayManagerKey = "alignedMapDisplayManager";
  static constexpr std::string_view alignmentPointsKey = "alignmentPoints";
  static constexpr std::string_view chromatogramAlignmentURIKey = "chromatogramAlignmentURI";
  static constexpr std::string_view xDataShiftKey = "xDataShift";
  static constexpr std::string_view yDataShiftKey = "yDataShift";
  static constexpr std::string_view referenceTitleText = " - Reference Map";
  static constexpr std::string_view alignedTitleText = " - Aligned Map";
  static constexpr unsigned alignmentPointMarkerLength = 8;

  explicit ChroGroupAlignment_DisplayManager(ChromatogramAlignment* alignment = nullptr);
  ~ChroGroupAlignment_DisplayManager() override;

  ChromatogramAlignment* alignment() const;
  // Shows alignment: the map managers are made when there are none yet, the pairs are read anew
  // from the alignment's stored anchors. The alignment already shown changes nothing.
  void setAlignment(ChromatogramAlignment* alignment);

  // Cleared, the flag is cleared on both map managers too.
  void setHasChanges(bool changes) override;

  Map_DisplayManager* referenceMapDisplayManager() const { return referenceMap_.get(); }
  Map_DisplayManager* alignedMapDisplayManager() const { return alignedMap_.get(); }
  Map_Display* referenceMapDisplay() const;
  Map_Display* alignedMapDisplay() const;
  ChroGroupAlignment_Display* alignmentDisplay() const;
  Link* mapCoordinateLink() const { return link_.get(); }

  // ---- Shift
  double xDataShift() const { return xDataShift_; }
  double yDataShift() const { return yDataShift_; }
  // A shift that is no finite number is refused (the field shows the kept one again).
  void setXDataShift(double shift);
  void setYDataShift(double shift);
  // Without the setters' follow-up: what a restored pane starts with.
  void restoreDataShift(double x, double y);
  // The link carries the shift, and the reference map is drawn over the aligned map's region moved
  // by minus it, unless it shows that region already.
  void adjustAlignedMapToCurrentCoordinateShift();

  // ---- Pairs
  std::vector<AnchorPair>& alignmentPoints() { return alignmentPoints_; }
  const std::vector<AnchorPair>& alignmentPoints() const { return alignmentPoints_; }
  bool anchorPointCreationStateIsOff() const { return creationStateIsOff_; }
  void setAnchorPointCreationStateIsOff(bool off) { creationStateIsOff_ = off; }
  bool anchorPointsEdited() const { return anchorPointsEdited_; }
  void setAnchorPointsEdited(bool edited) { anchorPointsEdited_ = edited; }
  // A map data point in the anchor layer's coordinates; none without the map or the layer.
  std::optional<Point> layerPointOfDataPoint(AlignmentMapSide side, Point dataPoint) const;
  std::optional<Point> dataPointOfLayerPoint(AlignmentMapSide side, Point layerPoint) const;
  // The region of a map's image in the anchor layer's coordinates (the zero rectangle without it).
  Rect mapAreaInLayer(AlignmentMapSide side) const;
  // One element per pair with a visible end: its markers and the line between them.
  DrawContainer::Drawables generateAlignmentPointsDrawObjects() const;
  void composeInfoViewDrawElements();

  // ---- Runs
  // The run joins the group when it is not a member and becomes the aligned run, with its
  // alignment to the reference (made when it has none); the former alignment goes when it was never
  // computed. The reference or the aligned run change nothing.
  void replaceAlignedChromatogramWithChromatogram(Chromatogram* chromatogram);
  // The map under the mouse shows its whole run.
  void drawMap();
  void displayAxisAlignment();

  std::string titleOfContent() const override;
  std::string kindOfObject() const override { return "Chromatogram Alignment"; }
  void mutateToViewController(DisplayPane_DisplayManager& other) override;
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  std::string_view archiveTag() const override { return className; }
  // The grid's, and the two maps'.
  void setParentViewController(PaneGridHost* parent) override;
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;

  // Called by the pane once it is built: the map views go into its split, the reference map's region
  // is followed and the maps are linked.
  void placeMapsInto(ChroGroupAlignment_Display& pane);

protected:
  DisplayPane* makeView() override;
  // Shows the alignment it was made for, with the maps of its two runs.
  void awakeInEnvironment() override;

private:
  std::shared_ptr<Map_DisplayManager> makeMap(Chromatogram* run, std::string_view titleText) const;
  void readAlignmentPoints();

  ManagedObjectHandle alignmentToShow_;
  std::shared_ptr<Map_DisplayManager> referenceMap_;
  std::shared_ptr<Map_DisplayManager> alignedMap_;
  std::shared_ptr<Link> link_;
  Subscription referenceBoundsObservation_;
  Subscription groupNameObservation_;
  std::vector<AnchorPair> alignmentPoints_;
  double xDataShift_ = 0.0;
  double yDataShift_ = 0.0;
  bool creationStateIsOff_ = true;
  bool anchorPointsEdited_ = false;
};

}  // namespace tessivane
