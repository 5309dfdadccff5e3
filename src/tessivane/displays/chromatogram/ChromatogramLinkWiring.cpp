/*
 * Fills the wiring table with, for each link kind, a function that runs when a link is registered
 * and, for all kinds but MapMap, one that runs when it is unregistered. Both work out the pane to
 * act on from the link's two ends, so no pane is remembered between the two calls. The drawing
 * functions stop when the filing reports nothing new. The two maps of a MapMap link are wired by
 * notification observations instead, which the link itself holds.
 */
#include "tessivane/displays/chromatogram/ChromatogramLinkWiring.h"

#include <string>

#include <QtCore/QPointer>

#include "platform/observe/NotificationCenter.h"
#include "tessivane/displays/chromatogram/ChromatogramTimeMarkers.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"

namespace tessivane {

namespace {

// A null manager gives null, since dynamic_cast passes null through; a link with a missing end
// therefore needs no check of its own.
Map_DisplayManager* asMap(DisplayPane_DisplayManager* manager) { return dynamic_cast<Map_DisplayManager*>(manager); }

// The map end of a link: its source when that is a map, else its target when that is one.
Map_DisplayManager* mapEndOf(const Link& link) {
  // The source wins, so a link with a map at both ends has its marker drawn and removed on the
  // source map alone.
  if (Map_DisplayManager* source = asMap(link.sourceOfLinkManager())) return source;
  return asMap(link.targetOfLinkManager());
}

// The link serves only to find the map; the info layer is then asked for its link marker as a
// whole, whereas the removal below names the one link.
void drawBandOfLink(Link& link, LinkFiling::Filed filed) {
  if (!filed.any()) return;
  if (Map_DisplayManager* map = mapEndOf(link)) map->infoDisplayManager().drawMapLinkMarker();
}

// The link's ends must still answer when this runs, because the map is looked up again here;
// without a map end the call does nothing.
void removeBandOfLink(Link& link) {
  if (Map_DisplayManager* map = mapEndOf(link)) map->infoDisplayManager().removeLinkRepresentation(link);
}

void drawOvalsOfLink(Link& link, LinkFiling::Filed filed) {
  if (!filed.any()) return;
  if (Map_DisplayManager* map = mapEndOf(link)) map->infoDisplayManager().drawIonMarker();
}

void redrawOvalsWithoutLink(Link& link) {
  if (Map_DisplayManager* map = mapEndOf(link)) map->infoDisplayManager().drawIonMarker();
}

// The map is looked up once for both steps, and the link's band entry goes before the ovals are
// drawn, so the new drawing follows the removal.
void removeBandAndRedrawOvals(Link& link) {
  Map_DisplayManager* map = mapEndOf(link);
  if (map == nullptr) return;
  map->infoDisplayManager().removeLinkRepresentation(link);
  map->infoDisplayManager().drawIonMarker();
}

// The class alone does not settle it: a spectrum pane manager counts only when it was loaded from
// the chromatogram nib, and the others give null.
Spectrum_DisplayManager* asChromatogramPane(DisplayPane_DisplayManager* manager) {
  auto* pane = dynamic_cast<Spectrum_DisplayManager*>(manager);
  return pane != nullptr && pane->nibName() == Spectrum_DisplayManager::chromSpectrumViewNib ? pane : nullptr;
}

// The chromatogram end of a time marker link: its target when that is a chromatogram pane, else its
// source when that is one.
Spectrum_DisplayManager* chromatogramEndOf(const Link& link) {
  // The target is asked first here, the reverse of mapEndOf; with chromatogram panes at both ends
  // the markers go to the target.
  if (Spectrum_DisplayManager* target = asChromatogramPane(link.targetOfLinkManager())) return target;
  return asChromatogramPane(link.sourceOfLinkManager());
}

// The ChromatogramTimeMarkers object lives for this one statement, so it can keep nothing for the
// later removal, which builds another around the same pane.
void drawTimeMarkersOfLink(Link& link, LinkFiling::Filed filed) {
  if (!filed.any()) return;
  if (Spectrum_DisplayManager* pane = chromatogramEndOf(link)) ChromatogramTimeMarkers(*pane).drawChromatogramTimeMarker();
}

void removeTimeMarkerOfLink(Link& link) {
  if (Spectrum_DisplayManager* pane = chromatogramEndOf(link)) ChromatogramTimeMarkers(*pane).removeLinkBand(link);
}

// The listener hears the map view of `poster` start extractions; the link holds the observation.
void hearExtractionsOf(Link& link, MapView_DisplayManager& listener, MapView_DisplayManager& poster) {
  // Both views must exist by now; when one is null no observation is made, and nothing here tries
  // again later.
  MapView* listening = listener.mapView();
  MapView* posting = poster.mapView();
  if (listening == nullptr || posting == nullptr) return;
  // The posting view is given as the sender, which ties the observation to that one map.
  link.holdWiring(NotificationCenter::defaultCenter().addObserver(
      std::string(MapView_DisplayManager::dataExtractionTermination), posting,
      [view = QPointer<MapView>(listening)](const Notification& notification) {
        // The QPointer turns null when the listening view is destroyed, so a notification arriving
        // after that is ignored.
        if (view != nullptr) view->cancelDataExtractionOperation(notification);
      }));
}

// Each flag adds one direction: with both ends new the two maps hear each other, with only the
// target new just the target starts to hear the source. No flag set adds nothing, so any() is not
// asked.
void wireLinkedMaps(Link& link, LinkFiling::Filed filed) {
  auto* source = dynamic_cast<MapView_DisplayManager*>(link.sourceOfLinkManager());
  auto* target = dynamic_cast<MapView_DisplayManager*>(link.targetOfLinkManager());
  if (source == nullptr || target == nullptr) return;
  if (filed.sourceNew) hearExtractionsOf(link, *source, *target);
  if (filed.targetNew) hearExtractionsOf(link, *target, *source);
}

// A marker pane newly linked to a map keeps only its newest "MarkerMap" link: the side tested is the
// one that is no map while the other end is one.
LinkWiring::Replacement markerPaneKeepsNewestLink(LinkWiring::Replacement::Side side) {
  // The side is captured by value because the predicate is kept in the table and called after this
  // function has returned.
  return LinkWiring::Replacement{
      .side = side, .applies = [side](const Link& link) {
        const bool sourceSide = side == LinkWiring::Replacement::Side::sourceNew;
        DisplayPane_DisplayManager* tested = sourceSide ? link.sourceOfLinkManager() : link.targetOfLinkManager();
        DisplayPane_DisplayManager* other = sourceSide ? link.targetOfLinkManager() : link.sourceOfLinkManager();
        // The null test is needed on its own: asMap gives null for a missing end too, which would
        // otherwise pass as a pane that is no map. Two linked maps give false.
        return tested != nullptr && asMap(tested) == nullptr && asMap(other) != nullptr;
      }};
}

}  // namespace

// The enum kinds are turned into the values the table is keyed by. Kinds that behave alike are
// given the same wiring.
void registerChromatogramLinkWiring(LinkWiring& wiring) {
  const auto kind = [](LinkKind linkKind) { return LinkKinds::value(linkKind); };
  const LinkWiring::KindWiring bands{.wire = drawBandOfLink, .unwire = removeBandOfLink, .replacements = {}};
  wiring.add(kind(LinkKind::ChromMap), bands);
  wiring.add(kind(LinkKind::SpectrumMap), bands);
  const LinkWiring::KindWiring timeMarkers{.wire = drawTimeMarkersOfLink, .unwire = removeTimeMarkerOfLink, .replacements = {}};
  wiring.add(kind(LinkKind::ChromSpec), timeMarkers);
  wiring.add(kind(LinkKind::PrecursorChrom), timeMarkers);
  wiring.add(kind(LinkKind::ChromFragSpec), timeMarkers);
  wiring.add(kind(LinkKind::PrecursorMap),
             LinkWiring::KindWiring{.wire = drawOvalsOfLink, .unwire = removeBandAndRedrawOvals, .replacements = {}});
  const LinkWiring::KindWiring ovals{.wire = drawOvalsOfLink, .unwire = redrawOvalsWithoutLink, .replacements = {}};
  wiring.add(kind(LinkKind::DatabaseSearchMap), ovals);
  wiring.add(kind(LinkKind::IonGroupMap), ovals);
  // No unwire function is given, as the observations made in hearExtractionsOf are held by the
  // link.
  wiring.add(kind(LinkKind::MapMap), LinkWiring::KindWiring{.wire = wireLinkedMaps, .unwire = nullptr, .replacements = {}});
  // Two rules are needed because the marker pane may be either end. For one link at most one
  // applies, since each demands a map at the end the other tests as no map.
  wiring.add(kind(LinkKind::MarkerMap),
             LinkWiring::KindWiring{.wire = drawOvalsOfLink,
                                    .unwire = redrawOvalsWithoutLink,
                                    .replacements = {markerPaneKeepsNewestLink(LinkWiring::Replacement::Side::sourceNew),
                                                     markerPaneKeepsNewestLink(LinkWiring::Replacement::Side::targetNew)}});
}

}  // namespace tessivane
