// ImportManagerProxy - the import manager of a service: the application's manager on the other
// side of the service's connection, reached through the manager protocol's one-way progress methods.
//
// Updates sent faster than the connection takes them merge by the progress dictionary's rules, so
// that the threads reporting progress never wait for the connection. Thread-safe.
#pragma once

#include <memory>

#include "foundations/protocols/ImportManager.h"
#include "platform/ipc/ProgressSender.h"

namespace tessivane {

class ServiceConnection;

class ImportManagerProxy final : public ImportManager {
public:
  // The connection is held weakly: once it is gone, what is sent is dropped.
  explicit ImportManagerProxy(std::weak_ptr<ServiceConnection> connection);
  // Waits until what was sent is on its way.
  ~ImportManagerProxy() override;

  void openProgressManager() override;
  void updateProgressManager(Value::Dictionary values) override;
  void closeProgressManager() override;

private:
  ProgressSender sender_;
};

}  // namespace tessivane
