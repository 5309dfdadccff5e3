// ContainerLink - links an object read from an exchange document into its container by the name of
// the container's relationship that the document gives.
//
// The name and the pairing come from outside, so the link is checked before it is made: the
// relationship must exist on the container's entity, and the object must be of its destination entity
// or one of its sub-entities. A to-many relationship gets the object added to its set (adding a member
// again changes nothing); a to-one relationship is set to the object. Shared by the readers of both
// exchange formats; call on the thread of the objects' context.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObject;

struct ContainerLinkFailure {
  enum class Kind {
    noSuchRelationship,  // the container's entity has no relationship of that name
    wrongDestination,    // the object is not of the relationship's destination entity
    notLinked,           // the store refused the change; error says why
  };
  Kind kind;
  std::optional<Error> error{};
};

[[nodiscard]] std::expected<void, ContainerLinkFailure> linkToContainer(ManagedObject& container,
                                                                        std::string_view relationshipName,
                                                                        ManagedObject& object);

}  // namespace tessivane
