// ContainerLink - links an object read from an exchange document into its container.
#include "exchange/ContainerLink.h"

#include "platform/store/ManagedObject.h"

namespace tessivane {

// Links in two stages: the name and the object's entity are checked first, and only then is the
// container changed, so the first two failure kinds leave it untouched. The relationship's
// cardinality picks between setting a value and adding to a set.
std::expected<void, ContainerLinkFailure> linkToContainer(ManagedObject& container, std::string_view relationshipName,
                                                          ManagedObject& object) {
  const RelationshipDescription* relationship = container.entity().relationship(relationshipName);
  if (relationship == nullptr) return std::unexpected(ContainerLinkFailure{ContainerLinkFailure::Kind::noSuchRelationship});
  if (!object.entity().isKindOfEntity(relationship->destinationEntity()))
    return std::unexpected(ContainerLinkFailure{ContainerLinkFailure::Kind::wrongDestination});
  // The lambda brings three calls that can fail to one result, so a refusal by the setter, the set
  // lookup or the insert ends as notLinked with its error.
  Expected<void> linked = [&]() -> Expected<void> {
    if (!relationship->isToMany()) return container.setValueForKey(relationship->name(), PropertyValue(std::in_place_type<ManagedObject*>, &object));
    Expected<RelationshipSet> members = container.mutableSetValueForKey(relationship->name());
    if (!members) return unexpected(members.error());
    return members->insert(&object);
  }();
  if (!linked) return std::unexpected(ContainerLinkFailure{ContainerLinkFailure::Kind::notLinked, linked.error()});
  return {};
}

}  // namespace tessivane
