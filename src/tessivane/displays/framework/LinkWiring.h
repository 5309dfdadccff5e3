// LinkWiring - what registering a link of each kind does beyond filing it: the observations,
// notifications and marker drawing that tie the two displays, and the rule by which a display of
// certain classes keeps only its newest link of a kind. Each kind is registered by the subsystem
// that owns the classes it names, so the pane framework names no later class; a kind nobody
// registered is filed, coloured and archived, and wires nothing.
//
// The contract for a kind's wiring:
// - wire runs after filing at every registration that was allowed, told which sides were new;
//   what it sets up it hands to the link (Link::holdWiring), which drops it at unregister.
// - unwire runs at unregister of a link whose registration was allowed, before the held wiring is
//   dropped; it undoes what cannot be held (markers drawn into a pane's info view).
// - wire and unwire choose the pane they act on (the map pane, the chromatogram-spectrum pane)
//   with one and the same function, so that unregistering finds the pane registration used.
// - a replacement rule applies when its side was new and its test of the panes holds; the link's
//   list is then cleared of older links (LinkFiling::replaceOlderLinks) after wire has run.
// "Is a" tests are dynamic_cast (paneIsA), "exactly" tests typeid (paneIsExactly). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <typeinfo>
#include <vector>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/rules/LinkFiling.h"

namespace tessivane {

class DisplayPane;
class Link;

class LinkWiring {
public:
  struct Replacement {
    enum class Side { sourceNew, targetNew };
    Side side = Side::sourceNew;
    std::function<bool(const Link&)> applies;
  };
  struct KindWiring {
    std::function<void(Link&, LinkFiling::Filed)> wire;
    std::function<void(Link&)> unwire;
    std::vector<Replacement> replacements;
  };

  // The application's registry, holding the pane framework's own kinds ("XAxis", "XYAxis",
  // "FragSpec"); the other subsystems add theirs at start.
  static LinkWiring& shared();

  // Registers kind's wiring, replacing an earlier one.
  void add(std::int64_t kind, KindWiring wiring);
  void remove(std::int64_t kind) { kinds_.erase(kind); }
  // nullptr for a kind nobody registered.
  const KindWiring* wiringOf(std::int64_t kind) const;

  // Runs kind's wiring and replacement rules for link, filed as filed.
  void wire(Link& link, LinkFiling::Filed filed) const;
  void unwire(Link& link) const;

private:
  std::map<std::int64_t, KindWiring> kinds_;
};

// Adds the wiring of the framework's kinds: "XAxis" and "XYAxis" (each newly linked side follows
// the other's "displayedDataBounds", and the other pane lays out again) and "FragSpec" (nothing).
void registerFrameworkLinkWiring(LinkWiring& wiring);

// Whether pane is of one of the classes or a subclass.
template <typename... Panes>
bool paneIsA(const DisplayPane* pane) {
  return pane != nullptr && (... || (dynamic_cast<const Panes*>(pane) != nullptr));
}

// Whether pane is exactly of class Pane.
template <typename Pane>
bool paneIsExactly(const DisplayPane* pane) {
  return pane != nullptr && typeid(*pane) == typeid(Pane);
}

}  // namespace tessivane
