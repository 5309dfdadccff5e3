/*
 * Gives two link kinds replacement rules, so that a new link can push out older ones depending on
 * the pane at one of its ends. registerMarkerLinkWiring takes the wiring a kind already has, puts
 * in a pair of rules, one for each side, and adds the result under the same kind. The rules are
 * predicates that are handed over here and tested later against links.
 */
#include "tessivane/displays/markers/MarkerLinkWiring.h"

#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/markers/MolecularMarker_Display.h"
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"

namespace tessivane {
namespace {

// Either side's newest link replaces the older ones when the link's source pane is one of the two.
LinkWiring::Replacement sourcePaneKeepsNewestLink(LinkWiring::Replacement::Side side) {
  // The source pane is tested whichever side the rule is for, so under targetNew the type of the
  // target pane plays no part.
  return LinkWiring::Replacement{.side = side, .applies = [](const Link& link) {
                                   return paneIsA<PrecursorListGroup_Display, ChromSpectrum_Display>(link.sourceOfLink());
                                 }};
}

// A marker pane keeps its newest link of the kind: the side the registration filed the link on is
// tested.
LinkWiring::Replacement markerPaneKeepsNewestLink(LinkWiring::Replacement::Side side) {
  // side is captured by value because the predicate outlives this call. A rule for sourceNew looks
  // at the link's source pane, one for targetNew at its target pane.
  return LinkWiring::Replacement{.side = side, .applies = [side](const Link& link) {
                                   const bool sourceSide = side == LinkWiring::Replacement::Side::sourceNew;
                                   return paneIsA<MolecularMarker_Display>(sourceSide ? link.sourceOfLink() : link.targetOfLink());
                                 }};
}

}  // namespace

void registerMarkerLinkWiring(LinkWiring& wiring) {
  using Side = LinkWiring::Replacement::Side;
  const LinkWiring::KindWiring* registered = wiring.wiringOf(LinkKinds::value(LinkKind::FragIonChrom));
  // Starts from a copy of the registered wiring, or an empty one when the kind has none, so that
  // its other settings survive. Only replacements is overwritten, which drops rules set there
  // earlier.
  LinkWiring::KindWiring fragmentIonChromatogram = registered != nullptr ? *registered : LinkWiring::KindWiring{};
  fragmentIonChromatogram.replacements = {sourcePaneKeepsNewestLink(Side::sourceNew),
                                          sourcePaneKeepsNewestLink(Side::targetNew)};
  wiring.add(LinkKinds::value(LinkKind::FragIonChrom), std::move(fragmentIonChromatogram));
  const LinkWiring::KindWiring* markerRegistered = wiring.wiringOf(LinkKinds::value(LinkKind::MarkerChromatogram));
  LinkWiring::KindWiring markerChromatogram = markerRegistered != nullptr ? *markerRegistered : LinkWiring::KindWiring{};
  markerChromatogram.replacements = {markerPaneKeepsNewestLink(Side::sourceNew), markerPaneKeepsNewestLink(Side::targetNew)};
  wiring.add(LinkKinds::value(LinkKind::MarkerChromatogram), std::move(markerChromatogram));
}

}  // namespace tessivane
