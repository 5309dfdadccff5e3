// PersistentStoreCoordinator - joins a model to its store and resolves object IDs and their URIs.
#include "platform/store/PersistentStoreCoordinator.h"

#include <charconv>

#include "platform/store/StoreFile.h"

namespace tessivane {
namespace {

constexpr std::string_view uriScheme = "tessivane-store://";

// Splits "<uuid>/<Entity>/p<pk>"; nullopt for anything else.
struct UriParts {
  // Both views point into the URI passed to splitUri, so the parts must not outlive that text.
  std::string_view store;
  std::string_view entity;
  std::int64_t primaryKey;
};

std::optional<UriParts> splitUri(std::string_view uri) {
  if (!uri.starts_with(uriScheme)) return std::nullopt;
  uri.remove_prefix(uriScheme.size());
  std::size_t firstSlash = uri.find('/');
  if (firstSlash == std::string_view::npos) return std::nullopt;
  std::size_t secondSlash = uri.find('/', firstSlash + 1);
  if (secondSlash == std::string_view::npos) return std::nullopt;
  std::string_view key = uri.substr(secondSlash + 1);
  if (key.size() < 2 || key.front() != 'p') return std::nullopt;
  std::int64_t primaryKey = 0;
  auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), primaryKey);
  // The end check refuses "p7x" and "p7/x", the error check a number too large for 64 bits, and
  // the sign check "p0" and "p-3".
  if (error != std::errc() || end != key.data() + key.size() || primaryKey <= 0) return std::nullopt;
  return UriParts{uri.substr(0, firstSlash), uri.substr(firstSlash + 1, secondSlash - firstSlash - 1), primaryKey};
}

}  // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() = default;

void PersistentStoreCoordinator::setLentServices(std::any services) {
  std::lock_guard lock(lentServicesMutex_);
  // The old value is destroyed under the lock, so its destructor must not call back into these two
  // methods.
  lentServices_ = std::move(services);
}

std::any PersistentStoreCoordinator::lentServices() const {
  std::lock_guard lock(lentServicesMutex_);
  return lentServices_;
}

Expected<PersistentStore*> PersistentStoreCoordinator::addPersistentStore(const PersistentStoreDescription& description) {
  if (store_ != nullptr)
    return unexpected(Error::unsupported(description.url.string() + ": a coordinator holds one store, and has one"));
  Expected<std::unique_ptr<PersistentStore>> store = PersistentStore::open(model_, description);
  if (!store) return unexpected(store.error());
  // Assigned only after a successful open, so a failed one leaves the coordinator empty and ready
  // for another try.
  store_ = std::move(*store);
  // A copy, because storeIdentifier() must still answer after the store is removed.
  storeIdentifier_ = store_->identifier();
  return store_.get();
}

Expected<void> PersistentStoreCoordinator::removePersistentStore() {
  if (store_ == nullptr) return unexpected(Error::notFound("the coordinator has no store to remove"));
  // Pointers handed out by addPersistentStore and persistentStore dangle from here on.
  store_.reset();
  return {};
}

std::optional<ManagedObjectID> PersistentStoreCoordinator::managedObjectIDForURIRepresentation(std::string_view uri) const {
  if (store_ == nullptr) return std::nullopt;
  std::optional<UriParts> parts = splitUri(uri);
  if (!parts) return std::nullopt;
  std::optional<Uuid> store = Uuid::fromString(parts->store);
  if (!store || *store != store_->identifier()) return std::nullopt;
  const EntityDescription* entity = model_->entity(parts->entity);
  if (entity == nullptr) return std::nullopt;
  return ManagedObjectID(*store, *entity, parts->primaryKey);
}

Expected<StoreMetadata> PersistentStoreCoordinator::metadataForPersistentStore(const std::filesystem::path& path,
                                                                               std::chrono::milliseconds busyTimeout) {
  return StoreFile::readMetadata(path, busyTimeout);
}

}  // namespace tessivane
