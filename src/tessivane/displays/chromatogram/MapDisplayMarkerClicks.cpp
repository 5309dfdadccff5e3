/*
 * Answers a click on a map by finding the object whose marker lies under it and having the linked
 * display show that object. One kind of link is chosen first; its handler takes candidates from
 * what the linked display lists or represents, tests them against a rectangle in data coordinates
 * around the press, and hands the hit back to the same display. Nothing is kept here between
 * clicks, and a missing link, an unsuitable display or a miss ends the click silently.
 */
#include "tessivane/displays/chromatogram/MapDisplayCoordinates.h"
#include "tessivane/displays/chromatogram/MapDisplayMarkerClicks.h"

#include <set>

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "tessivane/displays/chromatogram/MapInfo_DisplayManager.h"
#include "tessivane/displays/chromatogram/MapMarkerHits.h"
#include "tessivane/displays/common/MapMarkerClickTarget.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane {

namespace {

// The display at the other end of the first link of kind, when the map has one.
DisplayPane_DisplayManager* firstLinkedDisplay(const Map_DisplayManager& map, LinkKind kind) {
  // Links are filed under the text name of their kind, and only the first one of a kind is
  // followed.
  const auto found = map.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
  if (found == map.viewLinks().end() || found->second.empty() || found->second.front() == nullptr) return nullptr;
  const Link& link = *found->second.front();
  // The map can be either end of a link, so the end that is not this map is answered.
  return link.sourceOfLinkManager() == &map ? link.targetOfLinkManager() : link.sourceOfLinkManager();
}

bool hasLinkOfKind(const Map_DisplayManager& map, LinkKind kind) {
  const auto found = map.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
  // A first link that is null still counts here, whereas firstLinkedDisplay answers nullptr for
  // it; the click then ends in that kind's handler and does not move on to the next kind.
  return found != map.viewLinks().end() && !found->second.empty();
}

template <typename T>
T* representedAs(const DisplayPane_DisplayManager& display) {
  // Null when the display represents nothing or an object of another type, which lets callers try
  // one type after another.
  return dynamic_cast<T*>(display.representedObject().storedObject.get());
}

// The fragment spectra of identifications, each once, in the order first met.
template <typename Identification>
std::vector<FragmentSpectrum*> fragmentSpectraOf(const std::vector<Identification*>& identifications) {
  std::vector<FragmentSpectrum*> spectra;
  std::set<FragmentSpectrum*> met;
  for (Identification* identification : identifications) {
    if (identification == nullptr) continue;
    // The insertion reports whether the spectrum was new, so two identifications sharing a
    // spectrum add it once; the vector keeps the order that the pointer-sorted set would lose.
    for (FragmentSpectrum* spectrum : identification->fragmentSpectrum())
      if (spectrum != nullptr && met.insert(spectrum).second) spectra.push_back(spectrum);
  }
  return spectra;
}

PeptideID* anyIdentificationOf(const FragmentSpectrum& spectrum) {
  const std::vector<PeptideID*> identifications = spectrum.peptideIDs();
  return identifications.empty() ? nullptr : identifications.front();
}

}  // namespace

MapDisplayMarkerClicks::MapDisplayMarkerClicks(Map_Display& pane, Map_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void MapDisplayMarkerClicks::click(const GestureEvent& press) {
  // Only one branch runs. With both a PrecursorMap and a MarkerMap link, a click that misses the
  // precursors is not tried on the markers.
  if (hasLinkOfKind(manager_, LinkKind::PrecursorMap)) {
    displayPrecursorMapLink(press);
  } else if (hasLinkOfKind(manager_, LinkKind::DatabaseSearchMap)) {
    displayDatabaseSearchMapLink(press);
  } else if (hasLinkOfKind(manager_, LinkKind::IonGroupMap)) {
    displayIonGroupMapLink(press);
  } else if (hasLinkOfKind(manager_, LinkKind::MarkerMap)) {
    displayMarkerMapLink(press);
  }
}

Rect MapDisplayMarkerClicks::markerHitRect(const GestureEvent& press) const {
  // The press passes from widget to front selection view, to map view, to data coordinates; each
  // step expects the result of the one before.
  const QPointF inFront = pane_.viewOfFrontSelection()->viewPointFromWidget(press.position);
  const Point inMap = pane_.coordinates().mapViewPointFromPaneView(Point{inFront.x(), inFront.y()});
  const QPointF data = pane_.viewOfMap()->viewToDataTransformation().map(QPointF(inMap.x, inMap.y));
  const DataExtent size = manager_.infoDisplayManager().dataExtentOfPoints(MapInfo_DisplayManager::sizeOfIdentifiedPrecursorMarker);
  // Centres the rectangle: for a press at m/z 500 and time 30 with an extent of 0.4 by 2, it runs
  // from 499.8 to 500.2 and from 29 to 31.
  return Rect{data.x() - size.width / 2.0, data.y() - size.height / 2.0, size.width, size.height};
}

MapMarkerClickTarget* MapDisplayMarkerClicks::markerClickTarget(LinkKind kind) const {
  // Null both without a link and for a display that cannot take marker clicks.
  return dynamic_cast<MapMarkerClickTarget*>(firstLinkedDisplay(manager_, kind));
}

void MapDisplayMarkerClicks::displayPrecursorMapLink(const GestureEvent& press) {
  MapMarkerClickTarget* target = markerClickTarget(LinkKind::PrecursorMap);
  if (target == nullptr) return;
  const std::vector<FragmentSpectrum*> listed = target->listedFragmentSpectra();
  if (listed.empty()) return;
  FragmentSpectrum* hit = firstChromatographicObject(listed, markerHitRect(press));
  if (hit == nullptr) return;
  // A spectrum without an identification is shown as well, with nullptr in its place.
  target->displayFragmentSpectrum(*hit, anyIdentificationOf(*hit), pane_.viewOfMap());
  target->selectListedFragmentSpectrum(*hit);
}

void MapDisplayMarkerClicks::displayDatabaseSearchMapLink(const GestureEvent& press) {
  auto* display = firstLinkedDisplay(manager_, LinkKind::DatabaseSearchMap);
  auto* target = dynamic_cast<MapMarkerClickTarget*>(display);
  if (target == nullptr) return;
  if (auto* group = representedAs<ProteinGroup>(*display)) {
    const std::vector<Peptide*> peptides = group->peptides();
    Peptide* hit = peptides.empty() ? nullptr : firstChromatographicObject(peptides, markerHitRect(press));
    if (hit == nullptr) return;
    target->displayPeptideChromatogram(*hit, manager_.chromatogram());
    if (target->showsProteinTable() && hit->protein() != nullptr) target->selectProtein(*hit->protein());
    // The peptide is selected whether or not its protein was, unlike in the branch for search
    // results below.
    target->selectPeptide(*hit);
    return;
  }
  std::vector<FragmentSpectrum*> candidates;
  if (auto* join = representedAs<DatabaseSearchJoin>(*display)) {
    candidates = fragmentSpectraOf(join->peptideIDsJoined());
  } else if (auto* result = representedAs<DatabaseSearchResult>(*display)) {
    candidates = fragmentSpectraOf(result->peptideID());
  } else {
    return;
  }
  FragmentSpectrum* hit = candidates.empty() ? nullptr : firstChromatographicObject(candidates, markerHitRect(press));
  if (hit == nullptr) return;
  PeptideID* identification = anyIdentificationOf(*hit);
  target->displayFragmentSpectrum(*hit, identification, pane_.viewOfMap());
  // What follows concerns selection beside the protein table; without that table, or without an
  // identification, showing the spectrum was all.
  if (identification == nullptr || !target->showsProteinTable()) return;
  const std::vector<ProteinID*> proteins = identification->proteinID();
  // The peptide is selected only where its protein could be.
  if (!proteins.empty() && proteins.front() != nullptr && target->selectProtein(*proteins.front()))
    target->selectPeptide(*identification);
}

void MapDisplayMarkerClicks::displayIonGroupMapLink(const GestureEvent& press) {
  auto* display = firstLinkedDisplay(manager_, LinkKind::IonGroupMap);
  auto* target = dynamic_cast<MapMarkerClickTarget*>(display);
  auto* group = display != nullptr ? representedAs<IonGroup>(*display) : nullptr;
  if (target == nullptr || group == nullptr || group->ionSet().empty()) return;
  const std::shared_ptr<ChromatographicIon> hit = firstChromatographicObject(group->ionSet(), markerHitRect(press));
  if (hit != nullptr) target->displayMZChromatogramForIon(*hit, manager_.chromatogram());
}

void MapDisplayMarkerClicks::displayMarkerMapLink(const GestureEvent& press) {
  auto* display = firstLinkedDisplay(manager_, LinkKind::MarkerMap);
  auto* target = dynamic_cast<MapMarkerClickTarget*>(display);
  if (target == nullptr) return;
  std::vector<MolecularMarker*> markers;
  if (auto* group = representedAs<MolecularMarkerGroup>(*display)) markers = group->molecularMarkers();
  else if (auto* set = representedAs<MarkerSet>(*display)) markers = set->molecularMarkers();
  // Also reached when the display represents neither a group nor a set, as the list then stays
  // empty.
  if (markers.empty()) return;
  Chromatogram* run = manager_.chromatogram();
  // Unlike the other searches this one is also given the run, which the two calls below get too.
  MolecularMarker* hit = firstChromatographicObject(markers, markerHitRect(press), run);
  if (hit == nullptr) return;
  target->displayMarkerFragmentCorrelation(*hit, run, true);
  target->displayMultipleSelectionFragmentSpectrum(*hit, run, &pane_);
}

}  // namespace tessivane
