// rawforge - the MS data import service. The application starts it, one process per connection,
// with the connection on descriptor 3; it ends when the connection has closed and its imports have
// finished.
//
// Settings from the environment, for tests and for machines that want them:
//   TESSIVANE_RAWFORGE_THREADS        the number of parallel slices of an import (default: processors)
//   TESSIVANE_RAWFORGE_STORE_WAIT_MS  how long an import waits for the application to name its store
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "foundations/ProcessAlias.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/RawforgeDelegate.h"
#include "rawforge/RawforgeService.h"
#include "stored/TessivaneModel.h"

namespace {

std::optional<std::int64_t> positiveIntegerFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  std::string_view value(text);
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 1) {
    tessivane::logWarning("rawforge", std::string(name) + " is not a positive integer; it is ignored");
    return std::nullopt;
  }
  return number;
}

}  // namespace

int main() {
  using namespace tessivane;
  MainQueue::shared().bindToCurrentThread();
  // The model registers the value transformers of its attributes before any store is opened.
  (void)tessivaneModel();
  RawforgeDelegate delegate;
  delegate.setMaximumNumberOfThreads(positiveIntegerFromEnvironment("TESSIVANE_RAWFORGE_THREADS"));
  ProcessAlias::setDelegate(&delegate);
  FormatImportOperations::shared().registerOperation(std::string(MassDataFileDictionary::mzML),
                                                     [] { return std::make_shared<MZMLImportOperation>(); });
  RawforgeObject::Settings settings;
  if (std::optional<std::int64_t> wait = positiveIntegerFromEnvironment("TESSIVANE_RAWFORGE_STORE_WAIT_MS"))
    settings.storeWait = std::chrono::milliseconds(*wait);
  int status = 0;
  {
    RawforgeService service(delegate, FormatImportOperations::shared(), settings);
    if (Expected<void> started = service.start(); started) {
      service.run();
    } else {
      logError("rawforge", started.error().description());
      status = 1;
    }
  }
  ProcessAlias::setDelegate(nullptr);
  return status;
}
