// DataGraphObject - one data series of a generic graph pane: x/y points kept in ascending x, how
// they are drawn (point symbol, curve, colour, line width, label, hidden flag), a chain to the
// series that belong with it, link information, and the caches drawing needs (separate x and y
// values, the spline's second derivative, the draw elements of the last drawing). Model code hands
// curves to graph panes as lists of these (see GraphSeries).
//
// Points are shared immutable arrays: setting the array already held changes nothing. Observers of
// "dataPoints" hear every change of the points and of colour, style, connection, width, label and
// hidden flag (each of which is observable under its own name too). The chain
// links are weak; setting one side sets the other. The chain is archived by the container that
// holds both series (as positions in its content), since an archive keeps no object identity.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/Color.h"
#include "numerics/XYPoint.h"
#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/observe/Observable.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class DrawElement;
class KeyedUnarchiver;
struct GraphSeries;

class DataGraphObject : public Archivable,
                        public Observable,
                        public std::enable_shared_from_this<DataGraphObject> {
public:
  static constexpr std::string_view typeName = "DataGraphObject";
  static constexpr std::string_view unlabeled = "unlabeled";
  static constexpr std::string_view chromatogramURIStringKey = "chromatogramURIString";
  static constexpr std::uint64_t defaultPointStyle = 2;  // the cross

  using Points = std::shared_ptr<const std::vector<XYPoint>>;
  using LinkInfo = std::map<std::string, std::string, std::less<>>;
  // The draw elements of the last drawing, by role: "points", "line", "label".
  using DrawElements = std::map<std::string, std::shared_ptr<DrawElement>, std::less<>>;

  // Points first (none for nullptr), then the defaults: the cross, not connected, width 1, the text
  // colour, "unlabeled", shown, not editable.
  explicit DataGraphObject(Points points = nullptr);
  static std::shared_ptr<DataGraphObject> make(std::vector<XYPoint> points);
  // A series made from what model code hands over.
  static std::shared_ptr<DataGraphObject> fromGraphSeries(const GraphSeries& series);

  const Points& dataPoints() const { return dataPoints_; }
  std::span<const XYPoint> points() const { return *dataPoints_; }
  // Sorts by x when some pair descends, clears the caches, recomputes the data bounds and calls the
  // change handler. The array already held changes nothing.
  void setDataPoints(Points points);

  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> color);
  std::uint64_t pointStyle() const { return pointStyle_; }
  // Also sets the symbol; style 0 makes the series connected.
  void setPointStyle(std::uint64_t style);
  bool connected() const { return connected_; }
  // Unconnecting a style-0 series gives it filled circles (style 3).
  void setConnected(bool connected);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  const std::string& label() const { return label_; }
  // Empty text stores "unlabeled".
  void setLabel(std::string label);
  bool isHidden() const { return isHidden_; }
  void setIsHidden(bool hidden);
  bool xValuesEditable() const { return xValuesEditable_; }
  void setXValuesEditable(bool editable) { xValuesEditable_ = editable; }
  bool yValuesEditable() const { return yValuesEditable_; }
  void setYValuesEditable(bool editable) { yValuesEditable_ = editable; }
  const LinkInfo& linkInfo() const { return linkInfo_; }
  void setLinkInfo(LinkInfo info) { linkInfo_ = std::move(info); }

  std::shared_ptr<DataGraphObject> nextObject() const { return nextObject_.lock(); }
  std::shared_ptr<DataGraphObject> formerObject() const { return formerObject_.lock(); }
  void setNextObject(const std::shared_ptr<DataGraphObject>& next);
  void setFormerObject(const std::shared_ptr<DataGraphObject>& former);

  // Whether every point is a finite number, and the bounds of the finite points (the zero rectangle
  // for none): worked out once for each points array.
  bool pointsAreFinite() const;
  const Rect& finitePointsBounds() const;

  const Rect& dataBounds() const { return dataBounds_; }
  void setDataBounds(const Rect& bounds) { dataBounds_ = bounds; }
  const std::optional<BezierPath>& pointSymbol() const { return pointSymbol_; }
  void setPointSymbol(std::optional<BezierPath> symbol) { pointSymbol_ = std::move(symbol); }

  // The caches, filled on first use; empty for a series without points.
  std::span<const double> xValues();
  std::span<const double> yValues();
  // The spline's second derivative at each x; none when the points cannot make a spline.
  std::optional<std::span<const double>> secondDerivative();

  const DrawElements& drawElements() const { return drawElements_; }
  // Stores them and makes the data bounds those of the drawn symbols and curve.
  void setDrawElements(DrawElements elements);

  using ChangeHandler = std::function<void(const Points&)>;
  void setDataPointsChange(ChangeHandler handler) { dataPointsChange_ = std::move(handler); }
  const ChangeHandler& dataPointsChange() const { return dataPointsChange_; }

  // Whether a point lies within four view points of point ((w, h): one view point in data units).
  bool testMouseHitForPoints(Point point, double unitWidth, double unitHeight) const;
  // The lowest, then the highest point with x in [x1, x2].
  std::vector<XYPoint> yExtremaBetween(double x1, double x2) const;

  // The symbol of a style in view points around (0, 0); none for style 0 and unknown styles.
  static std::optional<BezierPath> pointSymbolForPointStyle(std::uint64_t style);
  // Whether the graph fills the symbols of a style (else it strokes them).
  static bool pointStyleIsFilled(std::uint64_t style);

  // A copy of points, colour, style, connection, width, label, editability and link information;
  // not of the hidden flag, the chain, the change handler or the caches.
  std::shared_ptr<DataGraphObject> copy() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

private:
  friend class DataGraphObjectsContainer;
  // Brackets change with the will- and did-change calls of key.
  template <typename Change>
  void changeValueForKey(std::string_view key, Change change) {
    willChangeValueForKey(key);
    change();
    didChangeValueForKey(key);
  }

  void separateXAndYValues();
  void examinePoints() const;

  Points dataPoints_;
  std::optional<Color> color_;
  std::uint64_t pointStyle_ = defaultPointStyle;
  bool connected_ = false;
  double lineWidth_ = 1.0;
  std::string label_{unlabeled};
  std::weak_ptr<DataGraphObject> nextObject_;
  std::weak_ptr<DataGraphObject> formerObject_;
  bool isHidden_ = false;
  bool xValuesEditable_ = false;
  bool yValuesEditable_ = false;
  LinkInfo linkInfo_;
  Rect dataBounds_;
  std::optional<BezierPath> pointSymbol_;
  std::optional<std::vector<double>> xValues_;
  std::optional<std::vector<double>> yValues_;
  std::optional<std::vector<double>> secondDerivative_;
  DrawElements drawElements_;
  ChangeHandler dataPointsChange_;
  struct PointsSurvey {
    bool allFinite = true;
    Rect finiteBounds;
  };
  mutable std::optional<PointsSurvey> pointsSurvey_;
};

}  // namespace tessivane
