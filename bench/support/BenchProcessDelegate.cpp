/*
 * Sets up, once per process, the delegate and store that a benchmark works on. Installing by
 * prefix makes a temporary folder and hands it to the variant that takes a folder, which binds the
 * main queue to the calling thread, registers the delegate, builds and loads the store, and only
 * then gives the delegate its container and library. A setup step that reports an error ends the
 * process, so callers get a delegate with a loaded store.
 */
#include "support/BenchProcessDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundations/ProcessAlias.h"
#include "foundations/StoreStartup.h"
#include "platform/core/FreedMemory.h"
#include "platform/ops/MainQueue.h"
#include "stored/TessivaneModel.h"
#include "support/BenchFolder.h"

namespace tessivane::bench {

void failBenchSetup(const std::string& what) {
  std::fprintf(stderr, "setup failed: %s\n", what.c_str());
  std::abort();
}

BenchProcessDelegate& installBenchProcessDelegate(std::string_view folderPrefix) {
  static BenchProcessDelegate& installed = installBenchProcessDelegateIn(makeBenchFolder(folderPrefix));
  return installed;
}

BenchProcessDelegate& installBenchProcessDelegateIn(const std::filesystem::path& folder) {
  static BenchProcessDelegate* installed = [&folder] {
    setenv("TESSIVANE_HOME", folder.c_str(), 1);
    keepFreedMemoryForReuse();  // as every program does at its start
    MainQueue::shared().bindToCurrentThread();
    // Left installed until exit: work still queued at exit may ask for it.
    auto* made = new BenchProcessDelegate();
    ProcessAlias::setDelegate(made);
    Expected<StoreStack> stack = makeStoreStack(tessivaneModel());
    if (!stack) failBenchSetup(stack.error().message());
    if (Expected<void> loaded = loadStoreUnlessLoaded(*stack->container); !loaded)
      failBenchSetup(loaded.error().message());
    made->setPersistentDataContainer(stack->container);
    made->setDataLibrary(stack->dataLibrary);
    return made;
  }();
  return *installed;
}

}  // namespace tessivane::bench
