/*
 * Implements a link between two display managers: its colour, its registration and its restoration
 * data. Registering files the link through LinkFiling and then wires it through LinkWiring;
 * unregistering undoes both in that order and drops the subscriptions. For restoration, each end
 * is archived as a class name and a place in the collection's layout, not as a pointer. Decoding
 * finds the collection by its URI, looks up both places and accepts a display only if its class
 * name still matches.
 */
#include "tessivane/displays/framework/Link.h"

#include <limits>

#include "foundations/ProcessAlias.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DataCollection.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPaneDelegateProtocol.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {

namespace {

// What the restoration data say of one end.
struct ArchivedLinkEnd {
  std::string managerClassName;
  // Set only for an embedded display. The position is then the administrator's, and resolveLinkEnd
  // compares this name instead of managerClassName.
  std::optional<std::string> administratorClassName;
  Point position;
};

// The archive keys of one end, so that the same encoding and decoding functions serve source and
// target.
struct LinkEndKeys {
  std::string_view administratorClassName;
  std::string_view managerClassName;
  std::string_view position;
};

constexpr LinkEndKeys sourceEndKeys{Link::sourceLinkAdministratorClassNameKey, Link::sourceManagerClassNameKey,
                                    Link::sourceManagerPositionKey};
constexpr LinkEndKeys targetEndKeys{Link::targetLinkAdministratorClassNameKey, Link::targetManagerClassNameKey,
                                    Link::targetManagerPositionKey};

Point locationInCollection(const DataCollection& collection, const DisplayPane_DisplayManager* manager) {
  // A collection without an arrangement gives the not-found place, the same answer encodeLinkEnd
  // tests for.
  if (const PaneArrangement* arrangement = PaneArrangement::of(&collection)) return arrangement->viewControllerLocation(manager);
  return Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation};
}

// Stored as the array [x, y], the only shape decodePoint accepts.
ArchiveValue archivedPoint(Point point) { return ArchiveValue(ArchiveValue::Array{ArchiveValue(point.x), ArchiveValue(point.y)}); }

// The end as the collection's layout knows it: its own place, or its link administrator's when it
// is not in the layout itself (an embedded display).
void encodeLinkEnd(KeyedArchiver& archiver, const LinkEndKeys& keys, const DataCollection& collection,
                   const DisplayPane_DisplayManager* manager) {
  Point position = locationInCollection(collection, manager);
  if (manager != nullptr && PaneGeometry::isNotFound(position) && manager->delegate() != nullptr)
    if (const DisplayPane_DisplayManager* administrator = manager->delegate()->linkAdminstrator()) {
      const Point administratorPosition = locationInCollection(collection, administrator);
      position.y = administratorPosition.y;
      // The administrator's name is written only when the administrator itself has a place, since
      // decodeLinkEnd takes the key's presence to mean an embedded display. With the administrator
      // at (2, 1), the archive holds (2, 1), its name and the embedded manager's own name.
      if (!PaneGeometry::isNotFound(administratorPosition)) {
        position.x = administratorPosition.x;
        archiver.encodeString(keys.administratorClassName, administrator->archiveTag());
      }
    }
  archiver.encodeString(keys.managerClassName, manager != nullptr ? manager->archiveTag() : std::string_view());
  archiver.encodeValue(keys.position, archivedPoint(position));
}

Expected<Point> decodePoint(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  const ArchiveValue::Array* pair = value->arrayValue();
  // Rejects a missing array, a wrong length such as [3], and elements that are not numbers, so the
  // dereferences below always have a value.
  if (pair == nullptr || pair->size() != 2 || !(*pair)[0].doubleValue() || !(*pair)[1].doubleValue())
    return unexpected(Error::invalidArgument(unarchiver.currentPath() + " \"" + std::string(key) + "\" is not a point"));
  return Point{*(*pair)[0].doubleValue(), *(*pair)[1].doubleValue()};
}

Expected<ArchivedLinkEnd> decodeLinkEnd(KeyedUnarchiver& unarchiver, const LinkEndKeys& keys) {
  ArchivedLinkEnd end;
  Expected<std::string> managerClassName = unarchiver.decodeString(keys.managerClassName);
  if (!managerClassName) return unexpected(managerClassName.error());
  end.managerClassName = std::move(*managerClassName);
  // The one optional key of an end; a missing class name or position fails the whole end.
  if (unarchiver.containsValueForKey(keys.administratorClassName)) {
    Expected<std::string> administrator = unarchiver.decodeString(keys.administratorClassName);
    if (!administrator) return unexpected(administrator.error());
    end.administratorClassName = std::move(*administrator);
  }
  Expected<Point> position = decodePoint(unarchiver, keys.position);
  if (!position) return unexpected(position.error());
  end.position = *position;
  return end;
}

// The manager an archived end names: the display at its place when it is exactly of the archived
// class, or the embedded display of the link administrator found there; nullptr otherwise.
DisplayPane_DisplayManager* resolveLinkEnd(const PaneArrangement& arrangement, const ArchivedLinkEnd& end) {
  std::shared_ptr<DisplayPane_DisplayManager> found = arrangement.viewControllerAtLocation(end.position);
  if (found == nullptr) return nullptr;
  // The display found at the place is the administrator for an embedded end, so its class is the
  // one to compare. A layout that changed since archiving usually fails here instead of linking
  // the wrong display.
  const std::string& expected = end.administratorClassName ? *end.administratorClassName : end.managerClassName;
  if (found->archiveTag() != expected) return nullptr;
  if (!end.administratorClassName) return found.get();
  auto* administrator = dynamic_cast<DisplayPaneDelegateProtocol*>(found.get());
  if (administrator == nullptr) return nullptr;
  found->view();
  return administrator->linkedDisplayManager();
}

// The collection a URI names in the main context; nullptr for a malformed URI, one of another
// store, an object that is gone or one of another entity.
DataCollection* collectionOfURI(ManagedObjectContext* context, const Url& uri) {
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr) return nullptr;
  std::optional<ManagedObjectID> id = context->persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri.absoluteString);
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context->existingObjectWithID(*id);
  return object ? dynamic_cast<DataCollection*>(*object) : nullptr;
}

}  // namespace

Link::Link(DisplayPane_DisplayManager* source, DisplayPane_DisplayManager* target)
    : source_(source), target_(target), drawElements_(std::make_shared<MutableDrawElementSet>()) {}

Link::~Link() = default;

std::shared_ptr<Link> Link::make(DisplayPane_DisplayManager* source, DisplayPane_DisplayManager* target) {
  // Links have to be owned by a shared_ptr, because registerForLink and unregister call
  // shared_from_this.
  return std::shared_ptr<Link>(new Link(source, target));
}

QColor Link::displayColorForLinkType(std::int64_t kind) {
  // The rule names where the colour comes from. The text colour is returned unchanged and a
  // calibrated one carries its own alpha, while the three user-set colours leave the switch to get
  // the rule's alpha.
  const LinkKinds::ColorRule rule = LinkKinds::colorRule(kind);
  using Source = LinkKinds::ColorRule::Source;
  QColor color;
  switch (rule.source) {
    case Source::text:
      return NamedColors::color(NamedColor::textColor);
    case Source::calibrated:
      return QColor::fromRgbF(static_cast<float>(rule.red), static_cast<float>(rule.green), static_cast<float>(rule.blue),
                              static_cast<float>(rule.alpha));
    case Source::spectrum:
      color = ColorManager(UserDefaults::standard()).colorOfSpectrum();
      break;
    case Source::chromatogramSpectrum:
      color = ColorManager(UserDefaults::standard()).colorOfChromatogramSpectrum();
      break;
    case Source::overlay:
      color = ColorManager(UserDefaults::standard()).colorOfOverlay();
      break;
  }
  // Replaces whatever alpha the user's colour had: a rule alpha of 0.5 gives a half-transparent
  // link in the chosen hue.
  color.setAlphaF(static_cast<float>(rule.alpha));
  return color;
}

// The ends are kept as managers, and the panes are looked up through them on each call, so a null
// end gives a null pane.
DisplayPane* Link::sourceOfLink() const { return source_ != nullptr ? source_->view() : nullptr; }

DisplayPane* Link::targetOfLink() const { return target_ != nullptr ? target_->view() : nullptr; }

// Stores the pane's manager; a null pane clears the end. Neither setter refiles or rewires a link
// already registered.
void Link::setSourceOfLink(DisplayPane* pane) { source_ = pane != nullptr ? pane->displayManager() : nullptr; }

void Link::setTargetOfLink(DisplayPane* pane) { target_ = pane != nullptr ? pane->displayManager() : nullptr; }

// ---- Registration

bool Link::registerForLink(std::int64_t kind, bool bilateral) {
  // Kind and direction are stored before the checks, so they change even when registration returns
  // false.
  typeOfLink_ = kind;
  bilateral_ = bilateral;
  if (source_ == nullptr || target_ == nullptr) return false;
  std::shared_ptr<Link> self = shared_from_this();  // alive while it is filed and wired
  std::optional<LinkFiling::Filed> filed = LinkFiling::fileLink(self, kind, bilateral, *source_, *target_);
  // No result means the link was refused. A result in which nothing was newly filed still goes on
  // to be wired and counts as registered.
  if (!filed) return false;
  // Keeps an earlier true, so registering again without filing anything does not make unregister
  // skip the unfiling.
  filed_ = filed_ || filed->any();
  registered_ = true;
  LinkWiring::shared().wire(*this, *filed);
  return true;
}

void Link::unregister() {
  std::shared_ptr<Link> self = shared_from_this();  // the lists may hold the last references
  // The target may be gone already and is passed as a pointer that can be null; only the source is
  // required. The two flags turn a second unregister into a no-op for filing and wiring.
  if (filed_ && source_ != nullptr) LinkFiling::unfileLink(*this, bilateral_, *source_, target_.data());
  filed_ = false;
  if (registered_) LinkWiring::shared().unwire(*this);
  registered_ = false;
  // Moved out so that wiring_ is already empty when the subscriptions are destroyed at the end of
  // the function. That happens before self is released, so the link is still alive then.
  std::vector<Subscription> wiring = std::move(wiring_);
  wiring_.clear();
}

// ---- Restoration data

Data Link::encodeForRestorationInDataCollection(DataCollection* collection) const {
  if (collection == nullptr || source_ == nullptr || target_ == nullptr) return {};  // an end that went names nothing
  KeyedArchiver archiver;
  encodeLinkEnd(archiver, sourceEndKeys, *collection, source_);
  encodeLinkEnd(archiver, targetEndKeys, *collection, target_);
  archiver.encodeBool(bilateralKey, bilateral_);
  // Written as a 32-bit integer, the range makeForRestoration accepts.
  archiver.encodeInteger(typeOfLinkKey, static_cast<std::int32_t>(typeOfLink_));
  archiver.encodeValue(contextInfoKey, ArchiveValue(contextInfo_));
  // Restoration reads this first, since the places of the ends mean something only within this
  // collection's layout.
  archiver.encodeUrl(dataCollectionURIKey, Url{collection->objectID().uriRepresentation()});
  return archiver.encodedData();
}

// Answers nullptr at the first thing that cannot be read or found, so a link is made only when
// both ends resolve. The link comes back with its kind, direction and context set but neither
// filed nor wired; registerForLink does that.
std::shared_ptr<Link> Link::makeForRestoration(std::span<const std::uint8_t> data, ManagedObjectContext* mainContext) {
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(data);
  if (!unarchiver) return nullptr;
  Expected<Url> uri = unarchiver->decodeUrl(dataCollectionURIKey);
  if (!uri) return nullptr;
  DataCollection* collection = collectionOfURI(mainContext, *uri);
  const PaneArrangement* arrangement = collection != nullptr ? PaneArrangement::of(collection) : nullptr;
  if (arrangement == nullptr) return nullptr;
  Expected<ArchivedLinkEnd> sourceEnd = decodeLinkEnd(*unarchiver, sourceEndKeys);
  Expected<ArchivedLinkEnd> targetEnd = decodeLinkEnd(*unarchiver, targetEndKeys);
  if (!sourceEnd || !targetEnd) return nullptr;
  DisplayPane_DisplayManager* source = resolveLinkEnd(*arrangement, *sourceEnd);
  DisplayPane_DisplayManager* target = resolveLinkEnd(*arrangement, *targetEnd);
  if (source == nullptr || target == nullptr) return nullptr;
  Expected<bool> bilateral = unarchiver->decodeBool(bilateralKey);
  Expected<std::int64_t> kind = unarchiver->decodeInteger(typeOfLinkKey);
  Expected<ArchiveValue> context = unarchiver->decodeValue(contextInfoKey, AllowedTypes{});
  // The context must be a dictionary, because its pointer is dereferenced below without another
  // test.
  if (!bilateral || !kind || !context || context->dictionaryValue() == nullptr) return nullptr;
  // 2147483647 is still accepted, while 2147483648 makes the restoration fail.
  if (*kind < std::numeric_limits<std::int32_t>::min() || *kind > std::numeric_limits<std::int32_t>::max()) return nullptr;
  std::shared_ptr<Link> link = make(source, target);
  link->bilateral_ = *bilateral;
  link->typeOfLink_ = *kind;
  link->contextInfo_ = *context->dictionaryValue();
  // Drops the set the constructor made, so code that reads drawElements_ must allow null for a
  // restored link.
  link->drawElements_ = nullptr;
  return link;
}

}  // namespace tessivane
