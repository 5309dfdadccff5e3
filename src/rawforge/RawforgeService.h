// RawforgeService - the process of the MS data import service: it takes the connection the
// application handed it, exports a RawforgeObject on it, asks for the store and the defaults, and
// serves requests until the connection has closed and the imports it started have finished.
//
// One process serves one connection, so everything the service holds belongs to that connection.
// Made and run on the main thread, which runs the main queue all the while: the requests are
// handled on the connection's thread and their work runs on the default queue.
#pragma once

#include <chrono>
#include <memory>

#include "platform/core/Error.h"
#include "rawforge/RawforgeObject.h"

namespace tessivane {

class FormatImportOperations;
class ImportManagerProxy;
class RawforgeDelegate;
class ServiceConnection;
class ServiceStore;

class RawforgeService {
public:
  RawforgeService(RawforgeDelegate& delegate, const FormatImportOperations& formats, RawforgeObject::Settings settings);
  ~RawforgeService();

  // Accepts the inherited connection (refused when its peer is not this process's parent of the
  // same user) and begins the handshake.
  [[nodiscard]] Expected<void> start();
  // Runs the main queue until the connection has closed and the default queue is idle.
  void run();

private:
  RawforgeDelegate& delegate_;
  std::shared_ptr<ServiceStore> store_;
  std::shared_ptr<RawforgeObject> object_;
  std::shared_ptr<ServiceConnection> connection_;
  std::shared_ptr<ImportManagerProxy> importManager_;
};

}  // namespace tessivane
