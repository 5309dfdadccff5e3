// SearchImportConnection - the connection to the search result import service that the import
// windows of one analysis share: the search result window and the MaxQuant window each hold it
// while they may still import, and the last to let go (after its import's reply, on Cancel, or
// when its window closes with no import pending) closes it. Neither window's import is lost to
// the other's.
//
// Closing takes the connection out of the application's set of open connections (when the set is
// still there) and invalidates it. Main thread only.
#pragma once

#include <cstddef>
#include <memory>

namespace tessivane {

class ConnectionSet;
class ServiceConnection;

class SearchImportConnection {
public:
  SearchImportConnection(std::shared_ptr<ServiceConnection> connection, std::weak_ptr<ConnectionSet> connections);
  ~SearchImportConnection();
  SearchImportConnection(const SearchImportConnection&) = delete;
  SearchImportConnection& operator=(const SearchImportConnection&) = delete;

  // The connection; null once closed.
  const std::shared_ptr<ServiceConnection>& connection() const { return connection_; }
  bool isOpen() const { return connection_ != nullptr; }
  std::size_t holders() const { return holders_; }

  // One more window works with the connection.
  void hold() { ++holders_; }
  // A window is done with it; the last closes it.
  void release();
  // Closes the connection now, whoever holds it.
  void close();

private:
  std::shared_ptr<ServiceConnection> connection_;
  std::weak_ptr<ConnectionSet> connections_;
  std::size_t holders_ = 0;
};

}  // namespace tessivane
