// Link - a typed tie between two displays, so that one follows or marks what the other shows: two
// graphs share their x range, a chromatogram shows where a linked spectrum was taken, a map marks a
// linked spectrum. A link has a kind (LinkKind, -1 until registered), a source and a target display
// manager, a flag saying whether it was filed with the target too ("bilateral"), and context data
// in which the displays keep what they drew for it ("DrawElements") and anything else they need.
//
// Registering files the link in its managers' link lists (LinkFiling) and performs its kind's
// wiring, which the subsystem owning the kind's classes registered with LinkWiring; unregister
// takes it out and undoes the wiring. The link owns its wiring state (observations, notification
// tokens), so unregistering drops it whatever was wired, and unregistering a refused or never-filed
// link does nothing harmful. A link can be registered again after unregister.
//
// Ownership: held by the link lists of its managers (and by what is being wired at the moment); it
// holds its ends weakly, and a manager going away unregisters its links. Archived only by its
// source manager, as restoration data that name each end by class and place in the collection's
// layout; restored as a new, unregistered link. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtGui/QColor>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/rules/LinkFiling.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane {

class DataCollection;
class DisplayPane;
class ManagedObjectContext;
class MutableDrawElementSet;

class Link : public std::enable_shared_from_this<Link> {
public:
  static constexpr std::string_view drawElementsKey = "DrawElements";
  static constexpr std::string_view sourceLinkAdministratorClassNameKey = "sourceLinkAdministratorClassName";
  static constexpr std::string_view sourceManagerClassNameKey = "sourceManagerClassName";
  static constexpr std::string_view sourceManagerPositionKey = "sourceManagerPosition";
  static constexpr std::string_view targetLinkAdministratorClassNameKey = "targetLinkAdministratorClassName";
  static constexpr std::string_view targetManagerClassNameKey = "targetManagerClassName";
  static constexpr std::string_view targetManagerPositionKey = "targetManagerPosition";
  static constexpr std::string_view bilateralKey = "bilateral";
  static constexpr std::string_view typeOfLinkKey = "typeOfLink";
  static constexpr std::string_view contextInfoKey = "contextInfo";
  static constexpr std::string_view dataCollectionURIKey = "dataCollectionURI";

  // A link between source and target, not registered: kind -1, not bilateral, an empty set of
  // draw elements.
  static std::shared_ptr<Link> make(DisplayPane_DisplayManager* source, DisplayPane_DisplayManager* target);
  // The link that restoration data describe, with its managers, kind, flag and context, not
  // registered; nullptr when the collection (in mainContext) or either end cannot be found where the
  // data say, or the data are damaged.
  static std::shared_ptr<Link> makeForRestoration(std::span<const std::uint8_t> data,
                                                  ManagedObjectContext* mainContext);

  static std::string_view stringFromTypeOfLinkage(std::int64_t kind) { return LinkKinds::stringFromTypeOfLinkage(kind); }
  static std::int64_t typeOfLinkageFromString(std::string_view name) { return LinkKinds::typeOfLinkageFromString(name); }
  // Taken anew on each call, so that it follows the colour manager and the appearance.
  static QColor displayColorForLinkType(std::int64_t kind);

  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  DisplayPane_DisplayManager* sourceOfLinkManager() const { return source_; }
  DisplayPane_DisplayManager* targetOfLinkManager() const { return target_; }
  // The managers' panes (made when not yet loaded); nullptr for an end that is gone.
  DisplayPane* sourceOfLink() const;
  DisplayPane* targetOfLink() const;
  // The pane's manager becomes the end.
  void setSourceOfLink(DisplayPane* pane);
  void setTargetOfLink(DisplayPane* pane);
  bool bilateral() const { return bilateral_; }
  std::int64_t typeOfLink() const { return typeOfLink_; }
  QColor displayColor() const { return displayColorForLinkType(typeOfLink_); }

  // "DrawElements": what the displays drew for this link; none after restoration until a display
  // draws it.
  const std::shared_ptr<MutableDrawElementSet>& drawElements() const { return drawElements_; }
  void setDrawElements(std::shared_ptr<MutableDrawElementSet> elements) { drawElements_ = std::move(elements); }
  // The rest of the context, archived with the link (plain values only).
  ArchiveValue::Dictionary& contextInfo() { return contextInfo_; }
  const ArchiveValue::Dictionary& contextInfo() const { return contextInfo_; }

  // Sets kind and flag (also when refused), files the link and wires its kind. False when a
  // delegate refused it; true otherwise, also when nothing new was filed.
  bool registerForLink(std::int64_t kind, bool bilateral);
  // Takes the link out of its managers' lists and undoes its kind's wiring; the link stays valid.
  void unregister();
  // Whether a registration is in effect (allowed and not unregistered since).
  bool isRegistered() const { return registered_; }

  // Keeps a piece of wiring (an observation, a notification token) until unregister.
  void holdWiring(Subscription wiring) { wiring_.push_back(std::move(wiring)); }
  std::size_t heldWiringCount() const { return wiring_.size(); }

  // The restoration data for collection; empty data without a collection or with an end gone.
  Data encodeForRestorationInDataCollection(DataCollection* collection) const;

private:
  Link(DisplayPane_DisplayManager* source, DisplayPane_DisplayManager* target);

  QPointer<DisplayPane_DisplayManager> source_;
  QPointer<DisplayPane_DisplayManager> target_;
  bool bilateral_ = false;
  std::int64_t typeOfLink_ = LinkKinds::unset;
  std::shared_ptr<MutableDrawElementSet> drawElements_;
  ArchiveValue::Dictionary contextInfo_;
  std::vector<Subscription> wiring_;
  bool filed_ = false;
  bool registered_ = false;
};

}  // namespace tessivane
