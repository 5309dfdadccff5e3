// RemoteDeletionMerge - takes in what the deletion program deleted: it reads the program's info
// files (DeletionInfoFile) from the store's temporary folder, removes them, and merges the deleted
// objects into the main context, so that they leave every list and pane while the application runs.
//
// A pass, on the main thread, on each "remoteObjectsDelete" notice:
//  1. the files: "tidekeeper.info" first, then "tidekeeper_<n>.info" for n = 0, 1, ...; the numbers
//     0 to 99 are always tried, beyond them the search goes on while the files exist;
//  2. each file is read with the typed codec and removed, read or not; an unreadable file is error
//     172, one that cannot be removed error 173 (it is read again by the next pass);
//  3. each readable file's merge is queued on the main context's queue, one after another: the IDs
//     of our store leave the context (others are passed over), the context is saved with the
//     store's values winning, and "environmentalChange" is posted once a chromatogram went;
//  4. after an unreadable file the objects marked for deletion whose rows the program removed are
//     dropped from the context all the same, so that none stays in memory without its row;
//  5. the errors reach the user in one alert: one error by itself, several as error 175.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "foundations/protocols/DeletionInfoFile.h"
#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class ReportSink;

class RemoteDeletionMerge {
public:
  static constexpr std::string_view environmentalChangeNotification = "environmentalChange";
  static constexpr std::string_view activityMessage = "while accepting changes from a remote delete process.";
  // The numbered files below this are always looked for.
  static constexpr int alwaysSearchedNumbers = 100;
  // Larger files are not the deletion program's.
  static constexpr std::size_t largestInfoFile = std::size_t{16} << 20;

  struct ReadFiles {
    std::vector<DeletionInfoFile> files;
    std::vector<Error> errors;
    bool someUnreadable = false;
  };

  // context: the main context; poster: the object of "environmentalChange"; reports: where the
  // errors of a pass go.
  RemoteDeletionMerge(ManagedObjectContext& context, const void* poster, ReportSink& reports)
      : context_(context), poster_(poster), reports_(reports) {}

  // A whole pass over folder; the merges follow on the context's queue (the context, the poster
  // and the sink outlive them). Main thread.
  void acceptRemoteDeletions(const std::filesystem::path& folder);

  // The info files of folder in reading order. An entry named like one that is no regular file is
  // passed over with a log line.
  static std::vector<std::filesystem::path> findInfoFiles(const std::filesystem::path& folder);
  // Reads and removes each file in order.
  static ReadFiles readAndRemove(const std::vector<std::filesystem::path>& files);
  // The error a pass shows: none, the one error, or error 175 over several.
  static std::optional<Error> passError(const std::vector<Error>& errors);

  // The deletions of one file, merged at once: call on the context's queue.
  void mergeDeletions(const DeletionInfoFile& file);
  // Drops from the context the loaded objects marked for deletion whose rows are gone: call on the
  // context's queue.
  void dropMarkedObjectsGoneFromStore();

private:
  void saveWithStoreValuesWinning();

  ManagedObjectContext& context_;
  const void* poster_;
  ReportSink& reports_;
};

}  // namespace tessivane
