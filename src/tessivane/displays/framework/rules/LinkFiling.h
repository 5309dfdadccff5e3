// LinkFiling - how a link is filed in the link lists of the two displays it ties, and taken out
// again, and how a display that keeps one link of a kind drops its older links.
//
// Filing a link of kind k from source S to target T: S's delegate, then T's, may refuse it (nothing
// is filed). Otherwise it is new for S unless S's list for k already holds a link of kind k between
// S and T in either direction, and new for T on the same test of T's list when the link is
// bilateral. A new link is appended to the list; S's state is invalidated when it is new for S
// (never T's), and each side that got it refreshes its pane controls. A second registration
// between the same two displays, in either direction, therefore files nothing again.
//
// The algorithms are templates over the display (End) and the link (L) so that they are tested
// with plain fakes:
//   End: bool allowsLink(std::int64_t kind, End& other)   the delegate's answer (true without one)
//        std::vector<std::shared_ptr<L>>& viewLinksNamed(std::string_view name)  made when missing
//        void invalidateState();  void adjustPaneControls();
//   L:   std::int64_t typeOfLink() const;  End* sourceOfLinkManager() const;
//        End* targetOfLinkManager() const;  void unregister();
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane::LinkFiling {

// Which of the two sides a registration filed the link with.
struct Filed {
  bool sourceNew = false;
  bool targetNew = false;
  bool any() const { return sourceNew || targetNew; }
  friend bool operator==(const Filed&, const Filed&) = default;
};

// Whether list holds a link of kind between a and b, in either direction.
template <typename L, typename End>
bool holdsLinkBetween(const std::vector<std::shared_ptr<L>>& list, std::int64_t kind, const End* a, const End* b) {
  return std::any_of(list.begin(), list.end(), [&](const std::shared_ptr<L>& filed) {
    if (filed == nullptr || filed->typeOfLink() != kind) return false;
    const End* source = filed->sourceOfLinkManager();
    const End* target = filed->targetOfLinkManager();
    return (source == a && target == b) || (source == b && target == a);
  });
}

// Files link (already carrying kind and the bilateral flag) with source and, when bilateral, with
// target; nothing when a delegate refuses it.
template <typename L, typename End>
std::optional<Filed> fileLink(const std::shared_ptr<L>& link, std::int64_t kind, bool bilateral, End& source, End& target) {
  if (!source.allowsLink(kind, target)) return std::nullopt;
  if (!target.allowsLink(kind, source)) return std::nullopt;
  const auto name = LinkKinds::stringFromTypeOfLinkage(kind);
  std::vector<std::shared_ptr<L>>& sourceList = source.viewLinksNamed(name);
  Filed filed;
  filed.sourceNew = !holdsLinkBetween(sourceList, kind, &source, &target);
  if (bilateral) filed.targetNew = !holdsLinkBetween(target.viewLinksNamed(name), kind, &source, &target);
  if (filed.sourceNew) {
    sourceList.push_back(link);
    source.invalidateState();
    source.adjustPaneControls();
  }
  if (filed.targetNew) {
    target.viewLinksNamed(name).push_back(link);
    target.adjustPaneControls();
  }
  return filed;
}

// Takes link out of source's list (invalidating source's state) and, when bilateral, out of
// target's; each side refreshes its pane controls. A link filed nowhere is taken out of nothing.
template <typename L, typename End>
void unfileLink(const L& link, bool bilateral, End& source, End* target) {
  const auto name = LinkKinds::stringFromTypeOfLinkage(link.typeOfLink());
  auto isThisLink = [&link](const auto& filed) { return filed.get() == &link; };
  std::erase_if(source.viewLinksNamed(name), isThisLink);
  source.invalidateState();
  source.adjustPaneControls();
  if (!bilateral || target == nullptr) return;
  std::erase_if(target->viewLinksNamed(name), isThisLink);
  target->adjustPaneControls();
}

// The list a kind's replacement works on: the one the registration filed the link in last.
enum class ReplacementList { none, source, target };

inline ReplacementList listForReplacement(Filed filed) {
  if (filed.targetNew) return ReplacementList::target;
  if (filed.sourceNew) return ReplacementList::source;
  return ReplacementList::none;
}

// Keeps newLink as the only link of list: with at least two links, every other link is unregistered
// (over a copy of the list, since unregistering takes links out of it) and newLink ends up last.
template <typename L>
void replaceOlderLinks(std::vector<std::shared_ptr<L>>& list, const std::shared_ptr<L>& newLink) {
  if (list.size() < 2) return;
  std::erase(list, newLink);
  const std::vector<std::shared_ptr<L>> older = list;
  for (const std::shared_ptr<L>& link : older) link->unregister();
  list.push_back(newLink);
}

}  // namespace tessivane::LinkFiling
