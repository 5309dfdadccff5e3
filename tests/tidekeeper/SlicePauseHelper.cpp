// tidekeeper-slice-pause-helper - runs the deletion program's passes on the store of the application
// data folder, as tidekeeper does, but stops inside the write transaction of every slice of MS1
// spectra: it writes one byte to the descriptor given first and goes on once a byte comes from the
// descriptor given second (or that descriptor closes). A test reads the store from its own process
// meanwhile.
//
// Arguments: <descriptor to the test> <descriptor from the test> <socket folder of notifications>.
// Exit status: 0, 1 when the store cannot be opened, 2 when the passes met errors.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/ProcessAlias.h"
#include "platform/core/Log.h"
#include "platform/io/FileSync.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/PersistentStore.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/TessivaneModel.h"
#include "tidekeeper/DeletePassSequence.h"
#include "tidekeeper/DeleteStoreObjectsOperation.h"
#include "tidekeeper/TidekeeperContainer.h"

namespace {

// Tells the test that a slice is held, and waits for its go-ahead.
void holdSlice(int toTest, int fromTest) {
  const char held = 's';
  while (::write(toTest, &held, 1) < 0 && errno == EINTR) {
  }
  char go = 0;
  while (::read(fromTest, &go, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessivane;
  if (argc != 4) return 64;
  const int toTest = std::atoi(argv[1]);
  const int fromTest = std::atoi(argv[2]);
  MainQueue::shared().bindToCurrentThread();
  // As in the test mains: what is checked is what the files hold, not that they reach the disk.
  setFileSyncEnabled(false);
  registerStoredArchiveTypes();
  TidekeeperContainer container(tessivaneModel());
  container.setNotificationFolder(argv[3]);
  if (Expected<void> loaded = container.loadPersistentStore(tessivaneModelVersion); !loaded) {
    logError("slice-pause-helper", loaded.error().message());
    return 1;
  }
  ProcessAlias::setDelegate(&container);
  container.dataContainer().persistentStore()->setBatchDeleteCheck(
      [toTest, fromTest](std::span<const ManagedObjectID> ids) -> Expected<void> {
        if (ids.front().entity().name() == "Spectrum") holdSlice(toTest, fromTest);
        return {};
      });
  DeletePassSequence::Outcome outcome = DeletePassSequence::run(
      container.defaultOperationQueue(), [&container] { return std::make_shared<DeleteStoreObjectsOperation>(container); });
  container.dataContainer().persistentStore()->setBatchDeleteCheck({});
  ProcessAlias::setDelegate(nullptr);
  for (const Error& error : outcome.errors) logError("slice-pause-helper", error.message());
  return outcome.errors.empty() ? 0 : 2;
}
