/*
 * Draws what lies over a map: bands for linked spectra and chromatograms, and ovals for the points
 * that linked displays report. For each link the display at its other end supplies the data, which
 * become draw elements of one layer made on first use. Bands are held as managed elements, and
 * each link also remembers its own, so that one band can be replaced alone. Ovals are rebuilt
 * together by drawIonMarker, which sets the ion ovals first and then lets drawMarkerLabels add the
 * marker ovals to them.
 */
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"

#include <cmath>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "stored/ChromatogramSpectrum.h"
#include "stored/Spectrum.h"
#include "tessivane/displays/chromatogram/MapMarkerSource.h"
#include "tessivane/displays/chromatogram/MapOvalMarks.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {

namespace {

Color colourOf(const QColor& colour) { return Color::sRGB(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()); }

// A shape without an outline: the path is filled and the line width is zero.
std::shared_ptr<DrawElement> filledPath(const QPainterPath& path, const Color& colour, DrawContainer* layer) {
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = path});
  element->setFillBezierPath(true);
  element->setLineWidth(0.0);
  element->setColor(colour);
  element->setDrawView(layer);
  return element;
}

// Ovals in drawing order; a run of them of one size and colour becomes one element, so that
// thousands of ovals are a few elements, drawn in the same order.
class OvalRuns {
public:
  explicit OvalRuns(DrawContainer* layer) : layer_(layer) {}

  void add(Point centre, DataExtent size, const Color& colour) {
    // Compares with the run under way only, never with earlier ones, or the drawing order would
    // change: green, green, red, green gives three elements. Before the first oval there is no
    // colour and no centre, so a new run starts.
    const bool continues = !centres_.empty() && size.width == size_.width && size.height == size_.height &&
                           colour_ == colour;
    if (!continues) {
      close();
      size_ = size;
      colour_ = colour;
    }
    centres_.push_back(centre);
  }

  // The last run is still open when the ovals end and would be lost without this close. The marks
  // are moved out, so take is called once, at the end.
  DrawContainer::Drawables take() {
    close();
    return std::move(marks_);
  }

private:
  void close() {
    // An empty run makes no element; this also keeps the colour from being read before the first
    // oval has set it.
    if (!centres_.empty())
      marks_.push_back(std::make_shared<MapOvalMarks>(std::move(centres_), size_, *colour_, layer_));
    // The vector was moved from above; clearing it gives a known empty state for the next run.
    centres_.clear();
  }

  DrawContainer* layer_;
  DrawContainer::Drawables marks_;
  std::vector<Point> centres_;
  DataExtent size_{};
  std::optional<Color> colour_;
};

// The display at the other end of a link of the map.
DisplayPane_DisplayManager* otherEnd(const Link& link, const Map_DisplayManager& map) {
  // Expects a link of this map: where the map is not the target, the target is taken to be the
  // other display.
  return link.targetOfLinkManager() == &map ? link.sourceOfLinkManager() : link.targetOfLinkManager();
}

// Returns a copy, which shares ownership of the links, so a caller's loop does not depend on the
// map's own list staying unchanged.
LinkList linksOfKind(const Map_DisplayManager& map, LinkKind kind) {
  const auto found = map.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
  return found == map.viewLinks().end() ? LinkList{} : found->second;
}

LinkedTraceKind traceKindOf(const SpectrumSingle* spectrum) {
  if (spectrum == nullptr) return LinkedTraceKind::none;
  // typeid asks for the exact class, where a dynamic_cast would also accept classes derived from
  // it; any other class counts as none.
  if (typeid(*spectrum) == typeid(Spectrum)) return LinkedTraceKind::ms1Spectrum;
  if (typeid(*spectrum) == typeid(ChromatogramSpectrum)) return LinkedTraceKind::chromatogramTrace;
  return LinkedTraceKind::none;
}

// Null when no band has been drawn yet, or when the entry under the key is not a single mutable
// set.
std::shared_ptr<MutableDrawElementSet> linkRepresentation(DrawContainer& layer) {
  auto& groups = layer.managedDrawElements();
  const auto found = groups.find(MapInfo_DisplayManager::linkRepresentationKey);
  if (found == groups.end()) return nullptr;
  const auto* single = std::get_if<std::shared_ptr<Drawable>>(&found->second);
  return single != nullptr ? std::dynamic_pointer_cast<MutableDrawElementSet>(*single) : nullptr;
}

}  // namespace

MapInfo_DisplayManager::MapInfo_DisplayManager(Map_DisplayManager& map) : map_(map) {}

MapInfo_DisplayManager::~MapInfo_DisplayManager() {
  // A view that was given a parent is deleted by that parent under Qt's ownership; only one
  // without a parent is deleted here.
  if (view_ != nullptr && view_->parent() == nullptr) delete view_.data();
}

DrawContainer* MapInfo_DisplayManager::view() {
  if (view_ == nullptr) {
    view_ = new DrawContainer();
    view_->setHandleMouseDownEvent(false);
    view_->setDisplayManager(this);
  }
  // Each call brings the layer to the range the map shows now, so sizes converted through it fit
  // the current zoom. A zero range or a layer without a size gives no scale, and the zoom is left
  // as it is.
  const Rect shown = map_.displayedDataBounds();
  if (!isZeroRect(shown) && view_->width() > 0 && view_->height() > 0) view_->zoomToDataBounds(shown);
  return view_;
}

// Turns a size on screen into m/z and time at the present zoom: with 1000 m/z across 500 points,
// 10 points are 20 m/z wide. The absolute values drop the sign an axis running the other way would
// bring.
DataExtent MapInfo_DisplayManager::dataExtentOfPoints(double points) {
  const QSizeF size = transformSize(view()->viewToDataTransformation(), QSizeF(points, points));
  return DataExtent{std::abs(size.width()), std::abs(size.height())};
}

void MapInfo_DisplayManager::drawInfoLabels() {
  drawMapLinkMarker();
  drawIonMarker();
}

void MapInfo_DisplayManager::drawMapLinkMarker() {
  for (LinkKind kind : {LinkKind::ChromMap, LinkKind::SpectrumMap})
    for (const std::shared_ptr<Link>& link : linksOfKind(map_, kind)) drawMapLinkMarkerForSpectrum(nullptr, *link);
}

void MapInfo_DisplayManager::drawMapLinkMarkerForSpectrum(SpectrumSingle* spectrum, Link& link) {
  // A null spectrum means the one shown by the spectrum display at the other end. If that end is
  // another kind of display the spectrum stays null, and the band is worked out for the kind none.
  if (spectrum == nullptr)
    if (auto* pane = dynamic_cast<Spectrum_DisplayManager*>(otherEnd(link, map_))) spectrum = pane->spectrum();
  // The bands show MS1 spectra and chromatogram traces, both spectra with a second x range.
  const auto* ranged = dynamic_cast<const Spectrum*>(spectrum);
  const double start = ranged != nullptr ? ranged->startX2().value_or(0.0) : 0.0;
  const double end = ranged != nullptr ? ranged->endX2().value_or(0.0) : 0.0;
  placeBand(linkBandRect(traceKindOf(spectrum), start, end, map_.displayedDataBounds(), dataExtentOfPoints(minimumBandPoints)),
            link);
}

void MapInfo_DisplayManager::drawMapLinkMarkerForChromatogramOfInterval(Interval window, Link& link) {
  // The window's start and length set the band; the smallest band size is converted from points
  // anew, as it depends on the zoom.
  placeBand(mzWindowBandRect(window.location, window.length, map_.displayedDataBounds(),
                             dataExtentOfPoints(minimumBandPoints)),
            link);
}

// Only the areas of the old and the new band are repainted: a held arrow moves the band at every
// key repeat, and the map under the layer is redrawn wherever the layer is.
void MapInfo_DisplayManager::placeBand(const Rect& band, Link& link) {
  DrawContainer* layer = view();
  // A reference into the link, so it must be used up before setDrawElements below: after that it
  // could name the new band, and minusSet would take that one away.
  const std::shared_ptr<MutableDrawElementSet>& old = link.drawElements();
  const bool hadBand = old != nullptr && old->count() > 0;
  // Nothing to erase and nothing to draw. A zero band over an old one goes on, since the old one
  // has to disappear.
  if (!hadBand && isZeroRect(band)) return;
  const Rect cleared = hadBand ? old->bounds() : zeroRect;
  QPainterPath path;
  path.addRect(QRectF(band.x, band.y, band.width, band.height));
  auto element = filledPath(path, colourOf(link.displayColor()), layer);
  if (std::shared_ptr<MutableDrawElementSet> bands = linkRepresentation(*layer)) {
    bands->addObject(element);
    if (hadBand) bands->minusSet(*old);
  } else {
    auto made = MutableDrawElementSet::setWithObject(element);
    made->setDrawView(layer);
    // The first band makes the shared set; bands of other links join it through the branch above.
    layer->managedDrawElements()[std::string(linkRepresentationKey)] = std::shared_ptr<Drawable>(made);
  }
  link.setDrawElements(MutableDrawElementSet::setWithObject(element));
  layer->calculateBoundsOfElements();
  const Rect drawn = element->bounds();
  // A zero rectangle means no area and is left out of the union, which might otherwise reach
  // beyond the bands.
  const Rect repainted = isZeroRect(cleared) ? drawn : isZeroRect(drawn) ? cleared : unionRect(drawn, cleared);
  constexpr double repaintMargin = 2.0;
  // The negative inset widens the area by 2 on every side: an old band from 100 to 103 and a new
  // one from 110 to 113 repaint 98 to 115.
  layer->update(layer->widgetRectFromView(insetRect(repainted, -repaintMargin, -repaintMargin)).toAlignedRect());
}

void MapInfo_DisplayManager::removeLinkRepresentation(Link& link) {
  const std::shared_ptr<MutableDrawElementSet>& old = link.drawElements();
  // Asks view_ and not view(), so that removing a band never creates the layer.
  if (view_ != nullptr && old != nullptr) {
    if (std::shared_ptr<MutableDrawElementSet> bands = linkRepresentation(*view_)) bands->minusSet(*old);
    view_->update();
  }
  // An empty set tells the next placeBand that this link has no band to erase.
  link.setDrawElements(std::make_shared<MutableDrawElementSet>());
}

void MapInfo_DisplayManager::drawIonMarker() {
  DrawContainer* layer = view();
  const Rect shown = map_.displayedDataBounds();
  const DataExtent large = dataExtentOfPoints(sizeOfIdentifiedPrecursorMarker);
  const DataExtent small = dataExtentOfPoints(sizeOfUnidentifiedPrecursorMarker);
  const Color identified = Color::sRGB(0.0, 1.0, 0.0, 0.8);
  const Color unidentified = Color::sRGB(1.0, 0.0, 0.0, 0.5);
  OvalRuns ovals(layer);
  // The order of the kinds is the order of drawing, and links of one kind follow their order in
  // the list.
  for (LinkKind kind : {LinkKind::IonGroupMap, LinkKind::PrecursorMap, LinkKind::DatabaseSearchMap}) {
    for (const std::shared_ptr<Link>& link : linksOfKind(map_, kind)) {
      const auto* source = dynamic_cast<const MapMarkerSource*>(otherEnd(*link, map_));
      if (source == nullptr || link->typeOfLink() != LinkKinds::value(kind)) continue;
      for (const MapOval& oval : source->mapOvals(LinkKinds::value(kind), map_.chromatogram())) {
        // Points the shown range does not mark are skipped, so the ovals have to be made again
        // whenever that range changes.
        if (!isMarkedMapPoint(oval.point, shown)) continue;
        switch (oval.look) {
          case MapOval::Look::identified:
            ovals.add(oval.point, large, identified);
            break;
          case MapOval::Look::unidentified:
            ovals.add(oval.point, small, unidentified);
            break;
          case MapOval::Look::linkColour:
            ovals.add(oval.point, large, colourOf(link->displayColor()));
            break;
          default:
            break;  // marker looks belong to "MarkerMap" links
        }
      }
    }
  }
  // Replaces the former ovals as a whole. The marker ovals must come after this call, which would
  // otherwise discard them.
  layer->setDrawElements(ovals.take());
  drawMarkerLabels();
  layer->update();
}

// Adds to the elements already in the layer, so it relies on drawIonMarker having just replaced
// them; run twice on its own it would put the same markers in twice.
void MapInfo_DisplayManager::drawMarkerLabels() {
  const LinkList links = linksOfKind(map_, LinkKind::MarkerMap);
  if (links.empty()) return;
  DrawContainer* layer = view();
  const Rect shown = map_.displayedDataBounds();
  const DataExtent large = dataExtentOfPoints(sizeOfIdentifiedPrecursorMarker);
  OvalRuns runs(layer);
  for (const std::shared_ptr<Link>& link : links) {
    const auto* source = dynamic_cast<const MapMarkerSource*>(otherEnd(*link, map_));
    if (source == nullptr) continue;
    for (const MapOval& oval : source->mapOvals(LinkKinds::value(LinkKind::MarkerMap), map_.chromatogram())) {
      if (!isMarkedMapPoint(oval.point, shown)) continue;
      // Stays empty for looks that are not marker looks, and such ovals are skipped.
      std::optional<Color> colour;
      if (oval.look == MapOval::Look::markerDetected) colour = Color::named(NamedColor::systemGreen);
      if (oval.look == MapOval::Look::markerCorrelated) colour = Color::sRGB(1.0, 0.71, 0.35, 1.0);
      if (oval.look == MapOval::Look::markerWeak) colour = Color::sRGB(1.0, 0.33, 0.0, 1.0);
      if (colour) runs.add(oval.point, large, *colour);
    }
  }
  DrawContainer::Drawables markers = runs.take();
  const DrawContainer::Drawables present = layer->drawElements();
  // The markers go in front of the ion ovals, so they come earlier in the drawing order.
  markers.insert(markers.end(), present.begin(), present.end());
  layer->setDrawElements(std::move(markers));
  layer->update();
}

}  // namespace tessivane
