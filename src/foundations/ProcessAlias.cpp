// ProcessAlias - how shared code finds the delegate of its own program.
#include "foundations/ProcessAlias.h"

#include <atomic>

namespace tessivane {
namespace {

std::atomic<ProcessDelegateProtocol*>& installedDelegate() {
  static std::atomic<ProcessDelegateProtocol*> delegate{nullptr};
  return delegate;
}

}  // namespace

ProcessDelegateProtocol* ProcessAlias::delegate() { return installedDelegate().load(std::memory_order_acquire); }

void ProcessAlias::setDelegate(ProcessDelegateProtocol* delegate) {
  installedDelegate().store(delegate, std::memory_order_release);
}

}  // namespace tessivane
