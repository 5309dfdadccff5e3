/*
 * Turns the second range of a spectrum into a filled rectangle in data coordinates and puts it in
 * the info layer in place of the link's earlier one. The drawing methods settle which spectrum
 * counts and how its range becomes a rectangle, then hand over to placeBand, which compares,
 * replaces and repaints. The link's own set and the layer's shared group hold the same element,
 * and that is how one link's band can be taken out of the group without touching the others.
 */
#include "tessivane/displays/chromatogram/ChromatogramTimeMarkers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>

#include "stored/Spectrum.h"
#include "tessivane/displays/chromatogram/rules/ChromatogramTraceRules.h"
#include "tessivane/displays/chromatogram/rules/MapMarkerGeometry.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawingGeometry.h"
#include "tessivane/drawing/MutableDrawElementSet.h"

namespace tessivane {

namespace {

constexpr LinkKind timeMarkerKinds[] = {LinkKind::ChromSpec, LinkKind::PrecursorChrom, LinkKind::ChromFragSpec};
// How far around a band's bounds its old area is repainted, in points.
constexpr double repaintMargin = 2.0;

Color bandColourOf(const QColor& colour) {
  return Color::sRGB(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF());
}

// Gives null both when the group is missing and when its entry is not a single mutable set;
// placeBand then stores a new set under the key.
std::shared_ptr<MutableDrawElementSet> bandSetOf(DrawContainer& layer) {
  auto& groups = layer.managedDrawElements();
  const auto found = groups.find(ChromatogramTimeMarkers::linkRepresentationKey);
  if (found == groups.end()) return nullptr;
  const auto* single = std::get_if<std::shared_ptr<Drawable>>(&found->second);
  return single != nullptr ? std::dynamic_pointer_cast<MutableDrawElementSet>(*single) : nullptr;
}

// The data rectangle of a band element: the bounds of its path.
Rect dataRectOf(const Drawable& element) {
  // An element without a path reads as zeroRect, the value placeBand also uses for a link that has
  // no band yet.
  const auto* drawn = dynamic_cast<const DrawElement*>(&element);
  const auto* path = drawn != nullptr ? std::get_if<BezierPath>(&drawn->graphic()) : nullptr;
  if (path == nullptr) return zeroRect;
  const QRectF box = path->path.boundingRect();
  return Rect{box.x(), box.y(), box.width(), box.height()};
}

// The second range of a spectrum (its time range; a trace's m/z window).
struct SecondRange {
  double start = 0.0;
  double end = 0.0;
};
SecondRange secondRangeOf(const SpectrumSingle* spectrum) {
  // The cast also gives null for a null spectrum, so both cases read as 0 to 0; a single missing
  // end is taken as 0 by itself.
  const auto* ranged = dynamic_cast<const Spectrum*>(spectrum);
  if (ranged == nullptr) return {};
  return SecondRange{ranged->startX2().value_or(0.0), ranged->endX2().value_or(0.0)};
}

// Whether two bands are the same: their edges agree up to the rounding of a path's corners (a path
// keeps x and x + width, not the width).
bool sameBand(const Rect& band, const Rect& previous) {
  const auto same = [](double a, double b) {
    // The tolerance is absolute up to magnitude 1 and relative above it: edges near 2000 may
    // differ by 2e-9, edges near 0.5 by 1e-12.
    return std::abs(a - b) <= 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
  };
  return same(band.x, previous.x) && same(band.maxX(), previous.maxX()) && same(band.y, previous.y) &&
         same(band.maxY(), previous.maxY());
}

}  // namespace

double ChromatogramTimeMarkers::minimumBandWidth() const {
  DrawContainer* layer = main_.infoDisplayManager().view();
  // The minimum is fixed in points, so its width in data units follows the layer's current
  // transformation and has to be worked out anew for each band. The absolute value drops the sign
  // that a mirrored axis would give.
  return std::abs(
      transformSize(layer->viewToDataTransformation(), QSizeF(minimumBandPoints, minimumBandPoints)).width());
}

void ChromatogramTimeMarkers::drawChromatogramTimeMarker() {
  for (const LinkKind kind : timeMarkerKinds) {
    const auto found = main_.viewLinks().find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
    if (found == main_.viewLinks().end() || found->second.empty()) continue;
    // The copied pointer keeps the link alive during the drawing, whatever happens to the list
    // meanwhile.
    const std::shared_ptr<Link> first = found->second.front();
    drawChromatogramTimeMarkerForSpectrum(nullptr, *first);
  }
}

void ChromatogramTimeMarkers::drawChromatogramTimeMarkerForSpectrum(SpectrumSingle* spectrum, Link& link) {
  if (spectrum == nullptr) {
    // This manager can be either end of the link, so the other pane is the target unless the
    // target is this manager itself.
    DisplayPane_DisplayManager* other =
        link.targetOfLinkManager() != &main_ ? link.targetOfLinkManager() : link.sourceOfLinkManager();
    if (auto* spectrumPane = dynamic_cast<Spectrum_DisplayManager*>(other)) spectrum = spectrumPane->spectrum();
  }
  const SecondRange range = secondRangeOf(spectrum);
  placeBand(timeBandRect(range.start, range.end, main_.displayedDataBounds(), minimumBandWidth()), link);
}

void ChromatogramTimeMarkers::drawSpectrumMZMarkerForChromatogramSpectrum(const SpectrumSingle& trace, Link& link) {
  if (link.typeOfLink() != LinkKinds::value(LinkKind::ParallelFragSpecChromatogram)) return;
  const SecondRange range = secondRangeOf(&trace);
  // Unlike timeBandRect, which is handed both ends, linkBandRect is handed a start and a width: a
  // window of 500 to 502 goes in as 500 and 2.
  placeBand(linkBandRect(range.start, range.end - range.start, main_.displayedDataBounds(), minimumBandWidth()), link);
}

void ChromatogramTimeMarkers::placeBand(const Rect& band, Link& link) {
  DrawContainer* layer = main_.infoDisplayManager().view();
  const std::shared_ptr<MutableDrawElementSet> old = link.drawElements();
  Rect previous = zeroRect;
  Rect cleared = zeroRect;
  if (old != nullptr && old->count() > 0) {
    const std::shared_ptr<Drawable>& element = old->drawElements().front();
    previous = dataRectOf(*element);
    // The negative inset grows the old bounds on each side, so 10 points of width become 14. They
    // are read here because the old element leaves the layer further down.
    cleared = insetRect(element->bounds(), -repaintMargin, -repaintMargin);
  }
  // Without an earlier band previous is still zeroRect, so a first band with an edge away from 0
  // goes on to be drawn.
  if (sameBand(band, previous)) return;

  QPainterPath path;
  path.addRect(QRectF(band.x, band.y, band.width, band.height));
  auto element = std::make_shared<DrawElement>();
  element->setGraphic(BezierPath{.path = path, .lineWidth = 0.0});
  element->setFillBezierPath(true);
  element->setLineWidth(0.0);
  element->setColor(bandColourOf(link.displayColor()));
  element->setDrawView(layer);
  if (std::shared_ptr<MutableDrawElementSet> bands = bandSetOf(*layer)) {
    // Only this link's elements are added and removed, so the bands of other links in the group
    // stay as they are.
    bands->addObject(element);
    if (old != nullptr) bands->minusSet(*old);
  } else {
    auto made = MutableDrawElementSet::setWithObject(element);
    made->setDrawView(layer);
    layer->managedDrawElements()[std::string(linkRepresentationKey)] = std::shared_ptr<Drawable>(made);
  }
  const Rect drawn = element->bounds();
  const Rect repainted = isEmptyRect(cleared) ? drawn : unionRect(drawn, cleared);
  // The link gets a set of its own. If it shared the layer's group, the next minusSet would take
  // out the bands of all links.
  link.setDrawElements(MutableDrawElementSet::setWithObject(element));
  // Bounds are in the layer's view coordinates and update needs widget pixels. Rounding goes
  // outward, so an extent of 1.4 to 3.2 becomes 1 to 4 and no partly covered pixel is missed.
  const QRect area = layer->widgetRectFromView(repainted).toAlignedRect();
  layer->update(area);
  // The layer is a child of the pane, which repaints the same area in its own coordinates.
  if (DisplayPane* pane = main_.viewIfLoaded(); pane != nullptr && layer->parentWidget() == pane)
    pane->update(area.translated(layer->pos()));
}

void ChromatogramTimeMarkers::removeLinkBand(Link& link) {
  const std::shared_ptr<MutableDrawElementSet> old = link.drawElements();
  // With no layer loaded there is nothing to take out or repaint, and only the link's own set is
  // replaced.
  if (DrawContainer* layer = main_.infoDisplayManager().viewIfLoaded(); layer != nullptr && old != nullptr) {
    if (std::shared_ptr<MutableDrawElementSet> bands = bandSetOf(*layer)) bands->minusSet(*old);
    layer->update();
  }
  // An empty set counts as no band in placeBand, so the link could be given a new band afterwards.
  link.setDrawElements(std::make_shared<MutableDrawElementSet>());
}

}  // namespace tessivane
