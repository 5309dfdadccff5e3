// ProgressWindowOnMainThread - the progress window of an operation, made on the main thread.
#include "foundations/ProgressWindowOnMainThread.h"

#include "foundations/InstalledFunction.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/ProgressManager.h"

namespace tessivane {
namespace {

// Keeps the state of the progress for whoever reads it, shows nothing.
class UnshownProgressManager final : public ProgressManager {
protected:
  void present(const ProgressUpdate&, const ProgressState&) override {}
};

struct ProgressWindowFactoryTag;
using InstalledProgressWindowFactory = InstalledFunction<ProgressWindowFactoryTag, ProgressWindowFactory>;

std::shared_ptr<ProgressManager> makeProgressWindowManagerHere(const ProcessServices& services) {
  ProgressWindowFactory factory = InstalledProgressWindowFactory::of(services);
  std::shared_ptr<ProgressManager> manager = factory ? factory() : nullptr;
  if (!manager) manager = std::make_shared<UnshownProgressManager>();
  return manager;
}

}  // namespace

void setProgressWindowFactory(const ProcessServices& services, ProgressWindowFactory factory) {
  InstalledProgressWindowFactory::install(services, std::move(factory));
}

std::shared_ptr<ProgressManager> makeProgressWindowManagerOnMainThread(const ProcessServices& services) {
  MainQueue& mainQueue = MainQueue::shared();
  if (mainQueue.isMainThread() || !mainQueue.isBound()) return makeProgressWindowManagerHere(services);
  std::shared_ptr<ProgressManager> manager;
  if (!mainQueue.performAndWait([&] { manager = makeProgressWindowManagerHere(services); })) {
    // The queue lost its thread between the check and the call: no window can be shown.
    return std::make_shared<UnshownProgressManager>();
  }
  return manager;
}

}  // namespace tessivane
