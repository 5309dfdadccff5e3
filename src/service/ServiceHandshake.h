// ServiceHandshake - what an import service asks of the application when the connection begins:
// the store to import into and the user defaults to work with (both manager protocols name the two
// requests alike).
//
// The store must be one of this system's model version, a regular file inside the data library
// folder of this user's application data (the same place the application's own store lies); it is
// opened in a container of the service's own. A store refused or not opened is logged, and the
// service's store settles with the reason, which the next import reports. Only the application's
// dictionary becomes the service's registered defaults; nothing is written to the user's defaults.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "service/ServiceStore.h"

namespace tessivane {

class MainQueue;
class ServiceDelegate;
class ServiceConnection;
class UserDefaults;

class ServiceHandshake {
public:
  // Runs on the main queue once the application's defaults are registered.
  using DefaultsArrived = std::function<void(UserDefaults& defaults)>;

  // Sends both requests. The store is opened on the main queue (where containers are made) when its
  // reply comes; a failed request settles the store with the failure. Failures are logged under
  // logCategory.
  static void begin(ServiceConnection& connection, ServiceDelegate& delegate, std::shared_ptr<ServiceStore> store,
                    UserDefaults& defaults, MainQueue& mainQueue, std::string_view logCategory,
                    DefaultsArrived defaultsArrived = {});

  // The store named by the reply of the store request (model version, store reference), opened and
  // handed to the delegate. Requires: the main thread.
  [[nodiscard]] static Expected<ServiceStore::Open> openStore(const Value& modelVersion, const Value& storeReference,
                                                              ServiceDelegate& delegate);
  // The store file a reference names, when it is one the service may open.
  [[nodiscard]] static Expected<std::filesystem::path> checkedStorePath(const Value& modelVersion,
                                                                        const Value& storeReference,
                                                                        const std::filesystem::path& libraryFolder);
};

}  // namespace tessivane
