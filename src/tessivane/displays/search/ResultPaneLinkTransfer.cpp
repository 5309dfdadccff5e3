/*
 * Rebuilds the links of one pane on another: for each carried kind it looks up the old pane's
 * links by name, works out which end is the partner, and registers a fresh link between that
 * partner and the new pane's manager. The old links are not removed here.
 */
#include "tessivane/displays/search/ResultPaneLinkTransfer.h"

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

namespace tessivane {
namespace {

bool isOfPartnerKind(const DisplayPane* pane, PartnerPaneKind kind) {
  switch (kind) {
    case PartnerPaneKind::map:
      return paneIsA<Map_Display>(pane);
    case PartnerPaneKind::spectrum:
      return paneIsA<Spectrum_Display>(pane);
    case PartnerPaneKind::fragmentSpectrum:
      return paneIsA<FragSpectrum_Display>(pane);
  }
  // Reached only for a value outside the enumerators; null or unmatched panes have already
  // returned from their case.
  return false;
}

}  // namespace

void transferPaneLinks(DisplayPane& from, DisplayPane& to, std::span<const CarriedLinkKind> kinds) {
  DisplayPane_DisplayManager* target = to.displayManager();
  ViewLinks* own = from.links();
  if (target == nullptr || own == nullptr) return;
  for (const CarriedLinkKind& kind : kinds) {
    auto found = own->find(kind.name);
    if (found == own->end()) continue;
    // The copied list also shares ownership of its links, so each one stays alive while its ends
    // are read.
    const LinkList carried = found->second;  // registration below may change the lists
    const std::int64_t kindNumber = Link::typeOfLinkageFromString(kind.name);
    for (const std::shared_ptr<Link>& link : carried) {
      // Only the source end is tested; a source of another kind makes partnerEndOfLink decide with
      // false.
      const bool sourceIsPartner = isOfPartnerKind(link->sourceOfLink(), kind.partner);
      DisplayPane_DisplayManager* partner = partnerEndOfLink(sourceIsPartner) == LinkEnd::source
                                                ? link->sourceOfLinkManager()
                                                : link->targetOfLinkManager();
      if (partner == nullptr || partner == from.displayManager() || partner == target) continue;
      // The partner is passed first and the new manager second, whichever way the old link ran.
      if (!Link::make(partner, target)->registerForLink(kindNumber, true))
        logWarning(displaysLogCategory, "A link of kind " + std::string(kind.name) + " was not taken by the new pane.");
    }
  }
}

}  // namespace tessivane
