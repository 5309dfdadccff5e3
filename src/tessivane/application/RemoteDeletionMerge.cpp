// RemoteDeletionMerge - the deletion program's info files, read, removed and merged.
#include "tessivane/application/RemoteDeletionMerge.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/Log.h"
#include "platform/core/ReportSink.h"
#include "platform/io/BoundedFileRead.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "tessivane/application/ErrorCodes.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {
namespace {

// Whether path holds an info file: a regular file. Anything else of that name is logged and left.
bool holdsInfoFile(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a symbolic link with an info file's name counts as
  // something other than a regular file and is left alone, even when it points to one.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  // A missing file is the normal case while the numbers are tried, so it is passed over without a
  // log line.
  if (error || status.type() == std::filesystem::file_type::not_found) return false;
  if (status.type() == std::filesystem::file_type::regular) return true;
  logWarning(applicationLogCategory,
             fmt::format("\"{}\" is named like an info file of the deletion program but is no file; it is left alone",
                         path.string()));
  return false;
}

// The path and the technical reason go to the log only; the returned error carries the general
// sentence for the user.
Error infoFileNotRead(const std::filesystem::path& path, const Error& reason) {
  logWarning(applicationLogCategory, fmt::format("The info file \"{}\" was not read: {}", path.string(), reason.message()));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                               ApplicationErrorCodes::code("remoteDeletionInfoNotRead"),
                                               "Could not read the file saved from the remote delete process.");
}

// Here the system's reason is part of the message itself, so the user sees it in the alert when
// this is the only error of the pass.
Error infoFileNotRemoved(const std::error_code& reason) {
  return customErrorWithDomainCodeErrorMessage(
      std::string(tessivaneErrorDomain), ApplicationErrorCodes::code("remoteDeletionInfoNotRemoved"),
      "Could not delete the info file saved by the remote delete process. Reason: " + reason.message());
}

// Reads at most largestInfoFile, 16 << 20 = 16,777,216 bytes, and decodes them. A failed read and
// a failed decode both come back as an error, so the caller treats them alike.
Expected<DeletionInfoFile> readInfoFile(const std::filesystem::path& path) {
  Expected<std::string> bytes = readFileUpTo(path, RemoteDeletionMerge::largestInfoFile);
  if (!bytes) return unexpected(bytes.error());
  return DeletionInfoFile::decode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

// The registered, loaded objects of T marked for deletion.
template <typename T>
void collectMarked(const ObjectList& registered, std::vector<ManagedObjectID>& marked) {
  // The order of the tests matters: the cast result is checked before it is used, and the deletion
  // mark is read only from objects that are loaded and not already deleted.
  for (ManagedObject* object : registered) {
    auto* typed = dynamic_cast<T*>(object);
    if (typed != nullptr && !typed->isFault() && !typed->isDeleted() && typed->destinedForDeletion())
      marked.push_back(typed->objectID());
  }
}

}  // namespace

// Reading and removing happen at once, the merges later on the context's queue. By then the files
// are normally gone from the folder, so the queued blocks hold the lists of deleted objects that
// the merges need.
void RemoteDeletionMerge::acceptRemoteDeletions(const std::filesystem::path& folder) {
  ReadFiles read = readAndRemove(findInfoFiles(folder));
  // One after another on the context's own queue (the main queue): the merges and their saves
  // never meet each other or the main thread's work on the context.
  // The merges hold a copy of this pass's ends: the pass itself is over when they run.
  for (DeletionInfoFile& file : read.files) {
    // The block captures a copy of this object, not the this pointer, so the RemoteDeletionMerge
    // may be destroyed before the block runs. It is mutable because the merge methods are not
    // const.
    context_.perform([merge = *this, file = std::move(file)]() mutable { merge.mergeDeletions(file); });
  }
  // Queued after the merges of the readable files, so what those files name has been dealt with
  // before the check looks for the remaining marked objects.
  if (read.someUnreadable) context_.perform([merge = *this]() mutable { merge.dropMarkedObjectsGoneFromStore(); });
  if (std::optional<Error> error = passError(read.errors)) {
    const Error shown[] = {*error};
    // Without an alert for the error nothing is reported. The error is attached to the alert so
    // that the receiver of the report has it as well as the text.
    if (std::optional<Report> alert = alertForWithActivityMessage(shown, std::string(activityMessage))) {
      alert->error = *error;
      reports_.report(*alert);
    }
  }
}

std::vector<std::filesystem::path> RemoteDeletionMerge::findInfoFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  if (const std::filesystem::path unnumbered = folder / DeletionInfoFile::fileName(); holdsInfoFile(unnumbered))
    found.push_back(unnumbered);
  // The loop has no upper bound of its own and ends only at the break below.
  for (int number = 0;; ++number) {
    const std::filesystem::path numbered = folder / DeletionInfoFile::fileName(number);
    const bool exists = holdsInfoFile(numbered);
    if (exists) found.push_back(numbered);
    // A gap below 100 does not end the search: with number 40 missing, 41 is still tried. From 99
    // on, the first missing number ends it: if 99 and 100 exist and 101 does not, the search stops
    // at 101 and a file 102 would not be found in this pass.
    if (number + 1 >= alwaysSearchedNumbers && !exists) break;
  }
  return found;
}

// The files keep their order. One file can add two errors, one for reading and one for removing,
// and a failure with one file does not stop the next.
RemoteDeletionMerge::ReadFiles RemoteDeletionMerge::readAndRemove(const std::vector<std::filesystem::path>& files) {
  ReadFiles read;
  for (const std::filesystem::path& path : files) {
    if (Expected<DeletionInfoFile> file = readInfoFile(path)) {
      read.files.push_back(std::move(*file));
    } else {
      read.someUnreadable = true;
      read.errors.push_back(infoFileNotRead(path, file.error()));
    }
    std::error_code removal;
    // remove also returns false, with no error set, when the file is already gone. Testing the
    // error code as well keeps that case from being reported as a failure.
    if (!std::filesystem::remove(path, removal) && removal) read.errors.push_back(infoFileNotRemoved(removal));
  }
  return read;
}

// A single error passes through unchanged and keeps its own code; only two or more are wrapped, so
// a pass shows one alert at most.
std::optional<Error> RemoteDeletionMerge::passError(const std::vector<Error>& errors) {
  if (errors.empty()) return std::nullopt;
  if (errors.size() == 1) return errors.front();
  return customErrorFromErrorsCodeErrorMessage(
      errors, ApplicationErrorCodes::code("remoteDeletionSeveralErrors"),
      "Several errors occurred while accepting the delete operation of the remote delete process.");
}

void RemoteDeletionMerge::mergeDeletions(const DeletionInfoFile& file) {
  const PersistentStoreCoordinator* coordinator = context_.persistentStoreCoordinator();
  // Without a coordinator the URIs cannot be turned into object IDs, so nothing is merged, saved
  // or posted.
  if (coordinator == nullptr) return;
  ObjectIDChanges changes;
  changes.deleted.reserve(file.uris.size());
  std::size_t foreign = 0;
  for (const Url& uri : file.uris) {
    // A URI that yields no ID is only counted. One file may therefore mix known and foreign URIs,
    // and the known ones are still merged.
    if (std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(uri.absoluteString))
      changes.deleted.push_back(*id);
    else
      ++foreign;
  }
  if (foreign > 0)
    logWarning(applicationLogCategory,
               fmt::format("{} URIs of an info file of the deletion program name no object of this store; passed over",
                           foreign));
  // The deleted objects are merged before the save, and the notification comes last, so its
  // observers find the context after the merge. It is posted even when the save failed, as that
  // failure is only logged.
  context_.mergeChanges(changes);
  saveWithStoreValuesWinning();
  if (file.chromatogramDeleted)
    NotificationCenter::defaultCenter().post(std::string(environmentalChangeNotification), poster_);
}

// Compares two sets: the marked objects in memory and the marked rows the store still returns.
// With p3, p5 and p9 marked in memory and only p5 returned, p3 and p9 are taken as gone and leave
// the context.
void RemoteDeletionMerge::dropMarkedObjectsGoneFromStore() {
  const ObjectList registered = context_.registeredObjects();
  std::vector<ManagedObjectID> marked;
  collectMarked<Chromatogram>(registered, marked);
  collectMarked<DatabaseSearchResult>(registered, marked);
  collectMarked<DatabaseSearchJoin>(registered, marked);
  collectMarked<DataCollection>(registered, marked);
  if (marked.empty()) return;
  std::unordered_set<ManagedObjectID> stillStored;
  // The entities must match the types collected above. A type collected but not fetched here would
  // have no IDs in stillStored, and all its marked objects would look gone.
  for (std::string_view entity : {Chromatogram::entityName, DatabaseSearchResult::entityName,
                                  DatabaseSearchJoin::entityName, DataCollection::entityName}) {
    Expected<Predicate> predicate = Predicate::withFormat("destinedForDeletion == TRUE");
    if (!predicate) return;
    FetchRequest request{.entityName = std::string(entity), .predicate = std::move(*predicate)};
    Expected<std::vector<ManagedObjectID>> ids = context_.executeFetchRequestForObjectIDs(request);
    if (!ids) {
      logWarning(applicationLogCategory,
                 "The objects marked for deletion could not be checked: " + ids.error().description());
      // An incomplete answer must not be used: objects whose rows were not fetched would be
      // mistaken for removed ones. One failed fetch therefore ends the whole check, with the
      // context unchanged.
      return;
    }
    stillStored.insert(ids->begin(), ids->end());
  }
  ObjectIDChanges gone;
  std::copy_if(marked.begin(), marked.end(), std::back_inserter(gone.deleted),
               [&](const ManagedObjectID& id) { return !stillStored.contains(id); });
  if (gone.deleted.empty()) return;
  logInfo(applicationLogCategory,
          fmt::format("{} objects marked for deletion are gone from the store and leave the application", gone.deleted.size()));
  context_.mergeChanges(gone);
}

void RemoteDeletionMerge::saveWithStoreValuesWinning() {
  // The store-wins policy is meant for this one save only. The former policy is put back before
  // the result is examined, so it returns after a failed save too.
  const MergePolicy kept = context_.mergePolicy();
  context_.setMergePolicy(MergePolicy::mergeByPropertyStoreTrump);
  Expected<void> saved = context_.save();
  context_.setMergePolicy(kept);
  if (!saved)
    logWarning(applicationLogCategory,
               "Saving the store failed after accepting the deletions of the deletion program. Reason: " +
                   saved.error().description());
}

}  // namespace tessivane
