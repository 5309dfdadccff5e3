// rawforge - the MS data import service. The application starts it, one process per connection,
// with the connection on descriptor 3; it ends when the connection has closed, its imports have
// finished and the folders of cancelled ones are removed.
//
// Settings from the environment, for tests and for machines that want them:
//   TESSIVANE_RAWFORGE_THREADS        the number of parallel slices of an import (default: processors)
//   TESSIVANE_RAWFORGE_STORE_WAIT_MS  how long an import waits for the application to name its store
#include "foundations/ProcessAlias.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/core/ApplicationPaths.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/LogCategory.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZXMLImportOperation.h"
#include "rawforge/RawforgeErrors.h"
#include "rawforge/RawforgeObject.h"
#include "service/ServiceDelegate.h"
#include "service/ServiceProcess.h"
#include "stored/TessivaneModel.h"
#include "stored/datafiles/DataFolderTrash.h"
#include "operations/RunOperations.h"

int main() {
  using namespace tessivane;
  // Before any thread starts: the home of the store and its folders, the same for every part and child.
  resolveApplicationDataFolderAtStart();
  keepFreedMemoryForReuse();
  MainQueue::shared().bindToCurrentThread();
  // The model registers the value transformers of its attributes before any store is opened.
  tessivaneModel();
  ServiceDelegate delegate;
  delegate.setMaximumNumberOfThreads(
      ServiceProcess::positiveIntegerFromEnvironment("TESSIVANE_RAWFORGE_THREADS", rawforgeLogCategory));
  ProcessAlias::setDelegate(&delegate);
  // The characterisation of the separation and the map data fill that completing an import runs.
  registerRunOperations(delegate.services());
  FormatImportOperations& formats = delegate.services().registry<FormatImportOperations>();
  formats.registerOperation(std::string(MassDataFileDictionary::mzML),
                            [] { return std::make_shared<MZMLImportOperation>(); });
  formats.registerOperation(std::string(MassDataFileDictionary::mzXML),
                            [] { return std::make_shared<MZXMLImportOperation>(); });
  formats.registerOperation(std::string(MassDataFileDictionary::mzData),
                            [] { return std::make_shared<MZDataImportOperation>(); });
  RawforgeObject::Settings settings;
  if (std::optional<std::int64_t> wait =
          ServiceProcess::positiveIntegerFromEnvironment("TESSIVANE_RAWFORGE_STORE_WAIT_MS", rawforgeLogCategory))
    settings.storeWait = std::chrono::milliseconds(*wait);
  int status = 0;
  {
    ServiceProcess process(delegate, RawforgeManagerProtocol::interface(), rawforgeLogCategory);
    std::shared_ptr<RawforgeObject> object =
        RawforgeObject::make(delegate, process.store(), formats, settings);
    if (Expected<std::shared_ptr<ImportManager>> manager = process.accept(object->exportedObject()); manager) {
      object->setImportManager(*manager);
      process.resume();
      process.run();
    } else {
      logError(rawforgeLogCategory, manager.error().description());
      status = 1;
    }
  }
  // The folders of cancelled imports are still being removed in the background.
  DataFolderTrash::waitUntilDone();
  ProcessAlias::setDelegate(nullptr);
  return status;
}
