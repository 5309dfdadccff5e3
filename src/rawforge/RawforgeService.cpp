// RawforgeService - the process of the MS data import service.
#include "rawforge/RawforgeService.h"

#include "foundations/protocols/ImportManagerProxy.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "rawforge/RawforgeDelegate.h"
#include "rawforge/ServiceHandshake.h"
#include "rawforge/ServiceStore.h"

namespace tessivane {
namespace {

// The end condition in run() needs polling, because nothing in this class signals the main queue
// when the connection closes or the last operation ends.
constexpr std::chrono::milliseconds idleCheckInterval{50};
constexpr std::chrono::hours loopSpan{1};

}  // namespace

// The object takes its own share of store_, so store_ must stay declared before object_: members
// are initialized in order of declaration.
RawforgeService::RawforgeService(RawforgeDelegate& delegate, const FormatImportOperations& formats,
                                 RawforgeObject::Settings settings)
    : delegate_(delegate),
      store_(std::make_shared<ServiceStore>()),
      object_(RawforgeObject::make(delegate, store_, formats, std::move(settings))) {}

// The imports have finished (run() waits for them); what is left is let go before the delegate.
RawforgeService::~RawforgeService() {
  // connection_ is null when start() was never called or failed.
  if (connection_) connection_->invalidate();
}

Expected<void> RawforgeService::start() {
  Expected<std::shared_ptr<ServiceConnection>> connection =
      ServiceConnection::acceptInherited({object_->exportedObject(), RawforgeManagerProtocol::interface()});
  if (!connection) return unexpected(connection.error());
  connection_ = *connection;
  // The import manager is set before resume(), so that no request can reach the object without it;
  // the handshake then needs the resumed connection.
  importManager_ = std::make_shared<ImportManagerProxy>(connection_);
  object_->setImportManager(importManager_);
  connection_->resume();
  ServiceHandshake::begin(*connection_, delegate_, store_, UserDefaults::standard(), MainQueue::shared());
  return {};
}

void RawforgeService::run() {
  // A missing connection counts as closed, and both halves must hold: imports still queued keep
  // the process alive after the peer has gone.
  auto done = [this] {
    return (!connection_ || !connection_->isValid()) && delegate_.defaultOperationQueue().operationCount() == 0;
  };
  // An hour passing without the condition only starts another round.
  while (!MainQueue::shared().runUntil(done, loopSpan, idleCheckInterval)) {
  }
}

}  // namespace tessivane
