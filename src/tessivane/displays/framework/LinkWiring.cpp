/*
 * Runs what a link's kind asks for once the link is filed: the kind's map entry gives a wire step,
 * then rules that clear older links of that kind from one manager's list. The wiring defined here
 * serves both axis kinds, passing changes of one manager's displayed bounds to the other. The link
 * holds those observations, so these kinds register no unwire step.
 */
#include "tessivane/displays/framework/LinkWiring.h"

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/Link.h"

namespace tessivane {

namespace {

// observer follows observed's displayed data range through link, and observed's pane lays out
// again so that it shows the range to follow.
void followDisplayedDataBounds(Link& link, DisplayPane_DisplayManager& observer, DisplayPane_DisplayManager& observed) {
  // A shared_ptr captured here would keep the link alive through its own subscription.
  Link* held = &link;  // the observation is the link's own and ends with it
  QPointer<DisplayPane_DisplayManager> observerEnd(&observer);
  QPointer<DisplayPane_DisplayManager> observedEnd(&observed);
  link.holdWiring(observed.observe(std::string(DisplayPane_DisplayManager::displayedDataBoundsKey), [held, observerEnd, observedEnd](const Change&) {
    if (observerEnd != nullptr && observedEnd != nullptr) observerEnd->observeLinkedDisplayedDataBounds(*held, *observedEnd);
  }));
  // The observation is in place first, so a bounds change made by this layout already reaches the
  // observer.
  if (DisplayPane* pane = observed.viewIfLoaded()) pane->resizeSubviewsWithOldSize(pane->boundsSize());
}

// With only targetNew set, the target follows the source; with both flags set, two observations
// make each side follow the other.
void wireAxisFollowing(Link& link, LinkFiling::Filed filed) {
  DisplayPane_DisplayManager* source = link.sourceOfLinkManager();
  DisplayPane_DisplayManager* target = link.targetOfLinkManager();
  if (source == nullptr || target == nullptr) return;
  if (filed.sourceNew) followDisplayedDataBounds(link, *source, *target);
  if (filed.targetNew) followDisplayedDataBounds(link, *target, *source);
}

}  // namespace

LinkWiring& LinkWiring::shared() {
  // Filled through a local object, because calling shared() during this initialisation would
  // re-enter it.
  static LinkWiring wiring = [] {
    LinkWiring made;
    registerFrameworkLinkWiring(made);
    return made;
  }();
  return wiring;
}

void LinkWiring::add(std::int64_t kind, KindWiring wiring) { kinds_.insert_or_assign(kind, std::move(wiring)); }

const LinkWiring::KindWiring* LinkWiring::wiringOf(std::int64_t kind) const {
  auto found = kinds_.find(kind);
  return found != kinds_.end() ? &found->second : nullptr;
}

void LinkWiring::wire(Link& link, LinkFiling::Filed filed) const {
  const KindWiring* wiring = wiringOf(link.typeOfLink());
  if (wiring == nullptr) return;
  if (wiring->wire) wiring->wire(link, filed);
  // Taken from the filing, not from a rule's side, so each rule that applies clears the same list.
  const LinkFiling::ReplacementList which = LinkFiling::listForReplacement(filed);
  for (const Replacement& rule : wiring->replacements) {
    const bool sideNew = rule.side == Replacement::Side::sourceNew ? filed.sourceNew : filed.targetNew;
    if (!sideNew || !rule.applies || !rule.applies(link)) continue;
    DisplayPane_DisplayManager* owner =
        which == LinkFiling::ReplacementList::target ? link.targetOfLinkManager() : link.sourceOfLinkManager();
    if (which == LinkFiling::ReplacementList::none || owner == nullptr) continue;
    LinkFiling::replaceOlderLinks(owner->viewLinksNamed(Link::stringFromTypeOfLinkage(link.typeOfLink())), link.shared_from_this());
  }
}

void LinkWiring::unwire(Link& link) const {
  // Looked up by the link's present kind, which must therefore still be the one it was wired
  // under.
  const KindWiring* wiring = wiringOf(link.typeOfLink());
  if (wiring != nullptr && wiring->unwire) wiring->unwire(link);
}

void registerFrameworkLinkWiring(LinkWiring& wiring) {
  wiring.add(LinkKinds::value(LinkKind::XAxis), LinkWiring::KindWiring{.wire = wireAxisFollowing, .unwire = nullptr, .replacements = {}});
  wiring.add(LinkKinds::value(LinkKind::XYAxis), LinkWiring::KindWiring{.wire = wireAxisFollowing, .unwire = nullptr, .replacements = {}});
  wiring.add(LinkKinds::value(LinkKind::FragSpec), LinkWiring::KindWiring{});
}

}  // namespace tessivane
