// TerminationSignalNotifier - turns SIGTERM into a call on the main thread, so that a request to
// end the program (from the session or a plain kill) takes the same orderly way as Quit.
//
// The signal handler only writes a byte into a pipe; a socket notifier reads it in the event loop.
// One notifier at a time; its destruction restores the default action. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QObject>

class QSocketNotifier;

namespace tessivane {

class TerminationSignalNotifier final : public QObject {
public:
  explicit TerminationSignalNotifier(std::function<void()> handler);
  ~TerminationSignalNotifier() override;
  TerminationSignalNotifier(const TerminationSignalNotifier&) = delete;
  TerminationSignalNotifier& operator=(const TerminationSignalNotifier&) = delete;

private:
  void readSignals();

  std::function<void()> handler_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tessivane
