// ProgressSender - sends progress events to the peer of a connection as one-way messages, from
// any number of threads, merging updates while earlier messages are still being written, so that
// the threads that report progress never wait for the connection.
#pragma once

#include <memory>
#include <string>

#include "platform/ipc/ProgressCoalescer.h"
#include "platform/ipc/SerialDispatchQueue.h"

namespace tessivane {

class ServiceConnection;

// The peer's one-way methods for the events; open and close take no arguments, update takes
// the update's dictionary.
struct ProgressMethods {
  std::string open;
  std::string update;
  std::string close;
};

class ProgressSender {
public:
  ProgressSender(std::weak_ptr<ServiceConnection> connection, ProgressMethods methods, ProgressCoalescingRules rules);
  // Waits until what was added has been sent.
  ~ProgressSender();
  ProgressSender(const ProgressSender&) = delete;
  ProgressSender& operator=(const ProgressSender&) = delete;

  void open();
  void update(Value::Dictionary values);
  // Returns once the close (and everything before it) has been written, so that a reply sent
  // after it arrives after it.
  void close();

private:
  void sendEvent(const ProgressEvent& event);

  std::weak_ptr<ServiceConnection> connection_;
  ProgressMethods methods_;
  SerialDispatchQueue queue_;
  std::shared_ptr<ProgressCoalescer> coalescer_;
};

}  // namespace tessivane
