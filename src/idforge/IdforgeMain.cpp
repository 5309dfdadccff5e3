// idforge - the search result import service. The application starts it, one process per
// connection, with the connection on descriptor 3; it ends when the connection has closed and its
// imports have finished.
//
// Settings from the environment, for tests and for machines that want them:
//   TESSIVANE_IDFORGE_THREADS        the number of parallel slices of an import (default: processors)
//   TESSIVANE_IDFORGE_STORE_WAIT_MS  how long an import waits for the application to name its store
#include "foundations/ProcessAlias.h"
#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "idforge/IdforgeDelegate.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/IdforgeObject.h"
#include "idforge/LogCategory.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "service/ServiceProcess.h"
#include "stored/TessivaneModel.h"

int main() {
  using namespace tessivane;
  // Before any thread starts: the home of the store and its folders, the same for every part and child.
  resolveApplicationDataFolderAtStart();
  keepFreedMemoryForReuse();
  MainQueue::shared().bindToCurrentThread();
  // The model registers the value transformers of its attributes before any store is opened.
  tessivaneModel();
  IdforgeDelegate delegate;
  delegate.setMaximumNumberOfThreads(
      ServiceProcess::positiveIntegerFromEnvironment("TESSIVANE_IDFORGE_THREADS", idforgeLogCategory));
  ProcessAlias::setDelegate(&delegate);
  int status = 0;
  {
    ServiceProcess process(delegate, IdforgeManagerProtocol::interface(), idforgeLogCategory);
    IdforgeObject::Settings settings;
    if (std::optional<std::int64_t> wait =
            ServiceProcess::positiveIntegerFromEnvironment("TESSIVANE_IDFORGE_STORE_WAIT_MS", idforgeLogCategory))
      settings.storeWait = std::chrono::milliseconds(*wait);
    std::shared_ptr<IdforgeObject> object = IdforgeObject::make(delegate, process.store(), settings);
    if (Expected<std::shared_ptr<ImportManager>> manager = process.accept(object->exportedObject()); manager) {
      object->setImportManager(*manager);
      process.resume([&delegate](UserDefaults& defaults) { delegate.openResidueLibrary(defaults); });
      process.run();
    } else {
      logError(idforgeLogCategory, manager.error().description());
      status = 1;
    }
  }
  ProcessAlias::setDelegate(nullptr);
  return status;
}
