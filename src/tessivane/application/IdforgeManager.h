// IdforgeManager - the object the application exports on each connection to the search result
// import service: a RawforgeManager exported with the search result service's manager protocol,
// whose methods are the same.
#pragma once

#include "tessivane/application/RawforgeManager.h"

namespace tessivane {

class IdforgeManager final : public RawforgeManager {
public:
  static std::shared_ptr<IdforgeManager> make(ProgressManagerFactory makeProgressManager, StoreFile storeFile,
                                              UserDefaults& defaults);

  InterfaceDescription managerInterface() const override;

private:
  using RawforgeManager::RawforgeManager;
};

}  // namespace tessivane
