// ArchivedObjectURIs - stored objects named inside archived values: written as the URI of their
// object ID, read back into an ID through a store coordinator.
//
// Decoding resolves URIs through the coordinator of the innermost ArchivedObjectURIScope of the
// thread, else through the process delegate's; without either, or for a URI the coordinator does
// not know, the ID reads as none.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class KeyedUnarchiver;
class PersistentStoreCoordinator;

// Sets the coordinator that decoding on this thread resolves object URIs with, while it lives.
class ArchivedObjectURIScope {
public:
  explicit ArchivedObjectURIScope(const PersistentStoreCoordinator* coordinator);
  ~ArchivedObjectURIScope();
  ArchivedObjectURIScope(const ArchivedObjectURIScope&) = delete;
  ArchivedObjectURIScope& operator=(const ArchivedObjectURIScope&) = delete;

private:
  const PersistentStoreCoordinator* previous_;
};

// The coordinator decoding on this thread resolves URIs with; nullptr when there is none.
const PersistentStoreCoordinator* coordinatorForArchivedObjectURIs();

inline Url archivedObjectURI(const ManagedObjectID& id) { return Url{id.uriRepresentation()}; }

// The object ID under key: none when the key is absent or null, or names no object of the store;
// an error when the value is not a URL.
[[nodiscard]] Expected<std::optional<ManagedObjectID>> decodeArchivedObjectID(KeyedUnarchiver& unarchiver,
                                                                             std::string_view key);

}  // namespace tessivane
