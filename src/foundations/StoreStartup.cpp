// StoreStartup - the store stack of a program's start.
#include "foundations/StoreStartup.h"

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessReportSink.h"
#include "platform/core/PeerText.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tessivane {
namespace {

// Builds the store stack in one call and opens the store in a later one, leaving room between them
// for a program to check or migrate the file. makeStoreStack stops at the first step that fails
// and passes its error on. loadStoreUnlessLoaded then opens the store through the container, and
// checkStoreModelVersion reads only a file's metadata, needing no container.
constexpr std::string_view containerName = "Tessivane";

void reportLoadFailure(const Error& error) {
  Report report;
  report.style = ReportStyle::critical;
  report.messageText = "Fatal error when starting the application. The store could not be opened.";
  report.informativeText = fmt::format("Reason: {}", error.message());
  report.error = error;
  processReportSink().report(report);
}

}  // namespace

Expected<StoreStack> makeStoreStack(std::shared_ptr<const ManagedObjectModel> model,
                                    std::chrono::milliseconds lockWait) {
  Expected<std::filesystem::path> directory = ApplicationDataContainer::defaultDirectoryURL();
  if (!directory) return unexpected(directory.error());
  // Follows the directory call because the store file lies in that directory.
  Expected<void> prepared = ApplicationDataContainer::prepareStoreFile(ApplicationDataContainer::defaultStoreURL());
  if (!prepared) return unexpected(prepared.error());
  Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
  if (!library) return unexpected(library.error());
  auto container = std::make_shared<ApplicationDataContainer>(std::string(containerName), std::move(model), lockWait);
  return StoreStack{std::move(container), std::move(*library)};
}

Expected<void> loadStoreUnlessLoaded(ApplicationDataContainer& container) {
  // Makes a repeated call harmless: a store that is already attached counts as success and nothing
  // is reported.
  if (container.persistentStore() != nullptr) return {};
  Expected<void> loaded = container.loadPersistentStores();
  // The failure is both shown and returned, so a caller need not report it again.
  if (!loaded) reportLoadFailure(loaded.error());
  return loaded;
}

Expected<void> checkStoreModelVersion(const std::filesystem::path& url, std::string_view modelVersion) {
  Expected<StoreMetadata> metadata = PersistentStoreCoordinator::metadataForPersistentStore(url);
  if (!metadata) return unexpected(metadata.error());
  // The versions must match as exact text; "5" and "5.0" count as different here.
  if (metadata->modelVersion != modelVersion)
    return unexpected(Error::invalidArgument(
        fmt::format("{}: the store was made with the object model {}, not {}; the application brings it up to date "
                    "when it starts.",
                    url.string(), quotedPeerText(metadata->modelVersion), modelVersion)));
  return {};
}

}  // namespace tessivane
