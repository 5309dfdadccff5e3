// IdforgeDelegate - the process delegate of the search result import service.
#include "idforge/IdforgeDelegate.h"

#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "foundations/ApplicationDataContainer.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "service/ChosenFile.h"

namespace tessivane {
namespace {

// Sets up the service process's own scratch folder and the residue library whose settings are kept
// there. The constructor makes the folder and the defaults inside it; openResidueLibrary later
// builds the library on those defaults and publishes it under libraryMutex_, and residueLibrary
// hands it out under the same mutex. The destructor takes the library down before it removes the
// folder. The process id in the folder's name keeps services that run side by side apart.
std::filesystem::path makeScratchFolder() {
  std::error_code error;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path(error) / fmt::format("idforge-{}", static_cast<long>(::getpid()));
  std::filesystem::create_directories(folder, error);
  return folder;
}

void logLibraryMessage(const std::string& message) {
  if (!message.empty()) logWarning(idforgeLogCategory, message);
}

}  // namespace

// The initialisers depend on the order of the members: scratchFolder_ is declared before
// libraryDefaults_, whose path is built from it.
IdforgeDelegate::IdforgeDelegate()
    : scratchFolder_(makeScratchFolder()),
      libraryDefaults_(std::make_unique<UserDefaults>(scratchFolder_ / UserDefaults::fileName)) {}

IdforgeDelegate::~IdforgeDelegate() {
  {
    // The library was given a reference to libraryDefaults_, so it goes first, while those
    // defaults and their folder still exist.
    std::lock_guard lock(libraryMutex_);
    residueLibrary_.reset();
  }
  std::error_code error;
  std::filesystem::remove_all(scratchFolder_, error);
}

// The lock covers the reading of the pointer, not its use; the delegate keeps ownership.
ResidueLibrary* IdforgeDelegate::residueLibrary() {
  std::lock_guard lock(libraryMutex_);
  return residueLibrary_.get();
}

void IdforgeDelegate::openResidueLibrary(const UserDefaults& applicationDefaults) {
  Expected<std::filesystem::path> libraryFolder = ApplicationDataContainer::defaultDirectoryURL();
  if (!libraryFolder) {
    logError(idforgeLogCategory, libraryFolder.error().description());
    return;
  }
  auto library = std::make_unique<ResidueLibrary>(*libraryFolder, *libraryDefaults_, reportSink());
  std::optional<Value> named = applicationDefaults.objectForKey(ResidueLibrary::userDefaultsKey);
  // Starts as a failure, so that a missing name and a named file that ChosenFile refuses both lead
  // to the default library.
  Expected<std::filesystem::path> file = unexpected(Error::notFound("no residue library is named"));
  if (named) file = ChosenFile::regularFile(*named);
  if (file)
    library->openLibraryFileURLWithUserNotification(*file, logLibraryMessage);
  else
    library->openDefaultLibrary(logLibraryMessage);
  // The lock is taken after the library has been opened, so other threads do not wait for the file
  // and never get a library that is half set up.
  std::lock_guard lock(libraryMutex_);
  residueLibrary_ = std::move(library);
}

}  // namespace tessivane
