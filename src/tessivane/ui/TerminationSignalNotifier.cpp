// TerminationSignalNotifier - SIGTERM through a self-pipe into the event loop.
#include "tessivane/ui/TerminationSignalNotifier.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QtCore/QSocketNotifier>

#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// A read end of -1 marks that no notifier exists; the constructor tests it and the destructor
// restores it.
int signalPipe[2] = {-1, -1};

extern "C" void writeSignalByte(int) {
  // The write may change errno, which the interrupted code may be about to read, so it is put
  // back.
  const int savedErrno = errno;
  const char byte = 1;
  // The pipe does not block: when it is full the byte is lost, but the unread ones already wake
  // the event loop.
  [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

TerminationSignalNotifier::TerminationSignalNotifier(std::function<void()> handler) : handler_(std::move(handler)) {
  if (signalPipe[0] != -1) fatalError("only one TerminationSignalNotifier may exist at a time");
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) fatalError("cannot make the pipe for termination signals");
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignalNotifier::readSignals);
  struct sigaction action {};
  action.sa_handler = writeSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Installed last, when the pipe and its reader are ready.
  if (::sigaction(SIGTERM, &action, nullptr) != 0) fatalError("cannot handle SIGTERM");
}

TerminationSignalNotifier::~TerminationSignalNotifier() {
  // The default action returns before the pipe closes, so the handler cannot write to a closed
  // descriptor.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  delete notifier_;
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignalNotifier::readSignals() {
  char bytes[64];
  // Emptying the pipe first turns several waiting signals into one call.
  bool received = false;
  while (::read(signalPipe[0], bytes, sizeof bytes) > 0) received = true;
  if (received && handler_) handler_();
}

}  // namespace tessivane
