// ArchivedObjectURIs - stored objects named inside archived values.
#include "stored/groups/ArchivedObjectURIs.h"

#include <fmt/format.h>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {
namespace {
// Resolves archived URLs to object IDs through the coordinator in force on the calling thread.
// Each scope saves the current thread-local pointer and puts it back when it ends, so scopes must
// end in reverse order on the thread that made them. Decoding asks that pointer first, then the
// process delegate.
thread_local const PersistentStoreCoordinator* scopedCoordinator = nullptr;
}

ArchivedObjectURIScope::ArchivedObjectURIScope(const PersistentStoreCoordinator* coordinator)
    : previous_(scopedCoordinator) {
  scopedCoordinator = coordinator;
}

ArchivedObjectURIScope::~ArchivedObjectURIScope() { scopedCoordinator = previous_; }

const PersistentStoreCoordinator* coordinatorForArchivedObjectURIs() {
  // A scope made with nullptr therefore does not hide the delegate's coordinator.
  if (scopedCoordinator != nullptr) return scopedCoordinator;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return delegate->persistentStoreCoordinator().get();
  return nullptr;
}

Expected<std::optional<ManagedObjectID>> decodeArchivedObjectID(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<ManagedObjectID>();
  Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
  if (!value) return unexpected(value.error());
  if (value->isNull()) return std::optional<ManagedObjectID>();
  const Url* url = value->urlValue();
  if (url == nullptr)
    return unexpected(Error::malformedInput(fmt::format("{}.\"{}\": not a URL", unarchiver.currentPath(), key)));
  const PersistentStoreCoordinator* coordinator = coordinatorForArchivedObjectURIs();
  // Checked after the type, so a value that is not a URL is an error even without a coordinator.
  if (coordinator == nullptr) return std::optional<ManagedObjectID>();
  return coordinator->managedObjectIDForURIRepresentation(url->absoluteString);
}

}  // namespace tessivane
