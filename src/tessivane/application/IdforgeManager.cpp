// IdforgeManager - the manager exported to the search result import service.
#include "tessivane/application/IdforgeManager.h"

#include "foundations/protocols/IdforgeManagerProtocol.h"

namespace tessivane {

// Makes the manager in two steps, construction and then the hookup of its progress displays once a
// shared pointer owns it, and names the protocol it is exported with; the rest comes from
// RawforgeManager.
std::shared_ptr<IdforgeManager> IdforgeManager::make(ProgressManagerFactory makeProgressManager, StoreFile storeFile,
                                                     UserDefaults& defaults) {
  std::shared_ptr<IdforgeManager> manager(new IdforgeManager(std::move(storeFile), defaults));
  manager->receiveProgress(std::move(makeProgressManager));
  return manager;
}

InterfaceDescription IdforgeManager::managerInterface() const { return IdforgeManagerProtocol::interface(); }

}  // namespace tessivane
