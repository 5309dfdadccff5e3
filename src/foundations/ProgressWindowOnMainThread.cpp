// ProgressWindowOnMainThread - the progress window of an operation, made on the main thread.
#include "foundations/ProgressWindowOnMainThread.h"

#include <mutex>

#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {
namespace {

// Keeps the state of the progress for whoever reads it, shows nothing.
class UnshownProgressManager final : public ProgressManager {
protected:
  void present(const ProgressUpdate&, const ProgressState&) override {}
};

struct InstalledProgressWindowFactory {
  std::mutex mutex;
  ProgressWindowFactory factory;
};

InstalledProgressWindowFactory& installedProgressWindowFactory() {
  static InstalledProgressWindowFactory installed;
  return installed;
}

std::shared_ptr<ProgressManager> makeProgressWindowManagerHere() {
  ProgressWindowFactory factory;
  {
    std::lock_guard lock(installedProgressWindowFactory().mutex);
    factory = installedProgressWindowFactory().factory;
  }
  std::shared_ptr<ProgressManager> manager = factory ? factory() : nullptr;
  if (!manager) manager = std::make_shared<UnshownProgressManager>();
  return manager;
}

}  // namespace

void setProgressWindowFactory(ProgressWindowFactory factory) {
  std::lock_guard lock(installedProgressWindowFactory().mutex);
  installedProgressWindowFactory().factory = std::move(factory);
}

std::shared_ptr<ProgressManager> makeProgressWindowManagerOnMainThread() {
  MainQueue& mainQueue = MainQueue::shared();
  if (mainQueue.isMainThread() || !mainQueue.isBound()) return makeProgressWindowManagerHere();
  std::shared_ptr<ProgressManager> manager;
  if (!mainQueue.performAndWait([&manager] { manager = makeProgressWindowManagerHere(); })) {
    // The queue lost its thread between the check and the call: no window can be shown.
    return std::make_shared<UnshownProgressManager>();
  }
  return manager;
}

}  // namespace tessivane
