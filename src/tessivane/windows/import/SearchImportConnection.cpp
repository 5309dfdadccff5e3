// SearchImportConnection - the search result import service's connection, shared by count.
#include "tessivane/windows/import/SearchImportConnection.h"

#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"

namespace tessivane {

SearchImportConnection::SearchImportConnection(std::shared_ptr<ServiceConnection> connection,
                                               std::weak_ptr<ConnectionSet> connections)
    : connection_(std::move(connection)), connections_(std::move(connections)) {}

SearchImportConnection::~SearchImportConnection() = default;

// With two holders the first release goes from 2 to 1 and keeps the connection; the second reaches
// 0 and closes it. The guard stops the unsigned count from wrapping below 0.
void SearchImportConnection::release() {
  if (holders_ > 0) --holders_;
  if (holders_ == 0) close();
}

void SearchImportConnection::close() {
  if (!connection_) return;
  // Moving the pointer out first makes isOpen false at once, so a repeated close returns early,
  // while the local copy keeps the connection alive through invalidate.
  std::shared_ptr<ServiceConnection> connection = std::move(connection_);
  ConnectionSet::remove(connections_, connection.get());
  connection->invalidate();
}

}  // namespace tessivane
