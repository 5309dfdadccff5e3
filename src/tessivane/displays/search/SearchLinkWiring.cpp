#include "tessivane/displays/search/SearchLinkWiring.h"

#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"

namespace tessivane {
namespace {

// The newest link replaces the older ones of the side's list when that side is a result pane.
LinkWiring::Replacement resultPaneKeepsNewestLink(LinkWiring::Replacement::Side side) {
  return LinkWiring::Replacement{.side = side, .applies = [side](const Link& link) {
                                   const bool sourceSide = side == LinkWiring::Replacement::Side::sourceNew;
                                   const DisplayPane* tested = sourceSide ? link.sourceOfLink() : link.targetOfLink();
                                   return paneIsA<DatabaseSearchPeptide_Display>(tested);
                                 }};
}

// A reference spectrum linked from a result pane: the result pane is the source, or the target is
// a peptide pane of a result or protein group.
LinkWiring::Replacement referenceSpectrumKeepsNewestLink() {
  return LinkWiring::Replacement{.side = LinkWiring::Replacement::Side::sourceNew, .applies = [](const Link& link) {
                                   return paneIsA<DatabaseSearchPeptide_Display>(link.sourceOfLink()) ||
                                          paneIsA<DatabaseSearchPeptide_Display>(link.targetOfLink());
                                 }};
}

}  // namespace

void registerSearchLinkWiring(LinkWiring& wiring) {
  using Side = LinkWiring::Replacement::Side;
  const LinkWiring::KindWiring* chromatogram = wiring.wiringOf(LinkKinds::value(LinkKind::IonChromatogram));
  LinkWiring::KindWiring ionChromatogram = chromatogram != nullptr ? *chromatogram : LinkWiring::KindWiring{};
  ionChromatogram.replacements = {resultPaneKeepsNewestLink(Side::sourceNew), resultPaneKeepsNewestLink(Side::targetNew)};
  wiring.add(LinkKinds::value(LinkKind::IonChromatogram), std::move(ionChromatogram));
  wiring.add(LinkKinds::value(LinkKind::ReferenceIonSpectrum),
             LinkWiring::KindWiring{.wire = nullptr,
                                    .unwire = nullptr,
                                    .replacements = {referenceSpectrumKeepsNewestLink(),
                                                     resultPaneKeepsNewestLink(Side::targetNew)}});
}

}  // namespace tessivane
