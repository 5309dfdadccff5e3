// ServiceHandshake - the store and the defaults the application gives an import service.
#include "service/ServiceHandshake.h"

#include <fmt/format.h>

#include <system_error>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibrary.h"
#include "foundations/StoreStartup.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "service/ChosenFile.h"
#include "service/ServiceDelegate.h"
#include "stored/TessivaneModel.h"

namespace tessivane {
namespace {

// Asks the application for its store and its defaults in two independent calls and acts on each
// reply as it comes. The store's reply goes to the main queue, where openStore() checks the model
// version and the path, loads the container and hands it to the delegate. The shared ServiceStore
// is then settled with the opened store or with the error. A failure to get the defaults is only
// logged and leaves the store alone.
constexpr std::string_view containerName = "Tessivane";

Error refused(std::string reason) { return Error::invalidArgument(std::move(reason)); }

// Compares whole path components, not characters: from /a/lib, /a/lib/x.db gives "x.db" and lies
// inside, while /a/lib2/x.db gives "../lib2/x.db" and does not. The folder itself gives "." and is
// refused too. Links are not followed, so both paths must already be canonical.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::filesystem::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

Expected<void> checkModelVersion(const Value& modelVersion) {
  const std::string* version = modelVersion.stringValue();
  if (version == nullptr) return unexpected(refused("The application named no object model."));
  if (*version != tessivaneModelVersion)
    return unexpected(refused(fmt::format("The application's object model {} is not the service's, {}.",
                                          quotedPeerText(*version), tessivaneModelVersion)));
  return {};
}

// The delegate is captured by reference and must outlive the posted task; the store is shared and
// kept alive by it. Success and failure both end in settle().
void settleOnMainQueue(MainQueue& mainQueue, std::shared_ptr<ServiceStore> store, ServiceDelegate& delegate,
                       Value modelVersion, Value storeReference, std::string logCategory) {
  mainQueue.post([store, &delegate, logCategory = std::move(logCategory), modelVersion = std::move(modelVersion),
                  storeReference = std::move(storeReference)] {
    Expected<ServiceStore::Open> opened = ServiceHandshake::openStore(modelVersion, storeReference, delegate);
    if (!opened)
      logError(logCategory, fmt::format("Fatal error when loading the store for the import operation. The store could "
                                        "not be opened. Reason: {}",
                                        opened.error().description()));
    store->settle(std::move(opened));
  });
}

}  // namespace

void ServiceHandshake::begin(ServiceConnection& connection, ServiceDelegate& delegate,
                             std::shared_ptr<ServiceStore> store, UserDefaults& defaults, MainQueue& mainQueue,
                             std::string_view logCategory, DefaultsArrived defaultsArrived) {
  std::string category(logCategory);
  connection.call(RawforgeManagerProtocol::sendObjectModelAndStoreURL, {},
                  [store, &delegate, &mainQueue, category](Expected<Value::Array> reply) {
                    if (!reply) {
                      logError(category, fmt::format("The application did not name its store: {}",
                                                     reply.error().description()));
                      // No task is posted on this path, so without this call the store would stay
                      // unsettled.
                      store->settle(unexpected(reply.error()));
                      return;
                    }
                    settleOnMainQueue(mainQueue, store, delegate, (*reply)[0], (*reply)[1], category);
                  });
  connection.call(RawforgeManagerProtocol::sendUserDefaultsDictionary, {},
                  [&defaults, &mainQueue, category, defaultsArrived = std::move(defaultsArrived)](
                      Expected<Value::Array> reply) {
                    if (!reply) {
                      logError(category,
                               fmt::format("The application sent no defaults: {}", reply.error().description()));
                      return;
                    }
                    defaults.registerDefaults(*(*reply)[0].dictionaryValue());
                    // The defaults are registered before this is posted, so defaultsArrived finds
                    // the new values when it runs on the main queue.
                    if (defaultsArrived) mainQueue.post([&defaults, defaultsArrived] { defaultsArrived(defaults); });
                  });
}

Expected<std::filesystem::path> ServiceHandshake::checkedStorePath(const Value& modelVersion,
                                                                   const Value& storeReference,
                                                                   const std::filesystem::path& libraryFolder) {
  if (Expected<void> model = checkModelVersion(modelVersion); !model) return unexpected(model.error());
  if (storeReference.isNull()) return unexpected(refused("The application named no store."));
  Expected<std::filesystem::path> path = ChosenFile::regularFile(storeReference);
  if (!path) return unexpected(path.error());
  std::error_code error;
  // The store's path is canonical, so the library's must be as well. With /home/u/lib a link to
  // /data/lib, the store /data/lib/x.db would otherwise count as outside.
  std::filesystem::path library = std::filesystem::canonical(libraryFolder, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", libraryFolder.string(), error.message())));
  if (!liesInside(*path, library))
    return unexpected(refused(fmt::format("{}: the store does not lie in the data library {}",
                                          quotedPeerText(path->string(), 256), library.string())));
  // Comes last, so that a file outside the library is refused before its model version is looked
  // at.
  if (Expected<void> store = checkStoreModelVersion(*path, tessivaneModelVersion); !store) return unexpected(store.error());
  return path;
}

Expected<ServiceStore::Open> ServiceHandshake::openStore(const Value& modelVersion, const Value& storeReference,
                                                         ServiceDelegate& delegate) {
  Expected<std::filesystem::path> libraryFolder = ApplicationDataContainer::defaultDirectoryURL();
  if (!libraryFolder) return unexpected(libraryFolder.error());
  Expected<std::filesystem::path> path = checkedStorePath(modelVersion, storeReference, *libraryFolder);
  if (!path) return unexpected(path.error());
  auto container = std::make_shared<ApplicationDataContainer>(std::string(containerName), tessivaneModel());
  // Uses the canonical path that passed the checks, not the reference, so the container opens the
  // path that was checked.
  container->setPersistentStoreDescription({.url = *path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) return unexpected(loaded.error());
  Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
  if (!library) return unexpected(library.error());
  // Adopted only once the container has loaded and the library exists, so every earlier error
  // return leaves the delegate as it was.
  delegate.adoptStore(container, *library);
  return ServiceStore::Open{container->persistentStoreCoordinator(), *library};
}

}  // namespace tessivane
