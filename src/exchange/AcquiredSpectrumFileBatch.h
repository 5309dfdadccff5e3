// AcquiredSpectrumFileBatch - the points files that one byte range of a whole-run ruvXML import
// writes into the run's "acquired" folder: written without a sync each, and made durable in one
// sync pass (DataFileBatch.h) before the range's context is saved, so that no saved spectrum names
// a file that is not on disk. The writes run on the queue the import gives (the ranges of a run
// share one), off the parsing thread.
//
// Spectra of several ranges may share a start time and so a base name (AcquiredSpectrumFileName.h):
// the ranges of one run share one Names, which hands each free name out once.
//
// One batch per range, used on that range's thread; Names is thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "stored/datafiles/DataFileBatch.h"

namespace tessivane {

class OperationQueue;

class AcquiredSpectrumFileBatch {
public:
  class Names {
  public:
    Names() = default;
    // The names of the files in folder are taken from the start (a folder that cannot be listed
    // takes none: writing into it fails by itself). The folder is listed once, here, for all the
    // ranges of a run: a file made in it by someone else later is not seen, and its name's write
    // then fails (nothing is replaced).
    explicit Names(const std::filesystem::path& folder);
    // True when name had not been handed out before (and now is).
    bool claim(const std::string& name);

  private:
    std::mutex mutex_;
    std::set<std::string> claimed_;
  };

  // relativeFolder: the run's acquired folder, library-relative; folder: the same, absolute (existing);
  // writers: where the writes run (outlives the batch), or null to write on the caller's thread.
  AcquiredSpectrumFileBatch(std::string relativeFolder, std::filesystem::path folder, std::shared_ptr<Names> names,
                            OperationQueue* writers);

  const std::string& relativeFolder() const { return relativeFolder_; }

  // The first of baseName, baseName-0, baseName-1, ... that Names has not handed out (nor found in
  // the folder); nullopt when none of the first million is free.
  std::optional<std::string> claimName(std::string_view baseName);
  // Writes bytes as the file name (claimed) in the folder.
  void write(std::string name, Data bytes);
  // Makes the files written so far durable; answers those that could not be written.
  [[nodiscard]] std::vector<DataFileBatch::FailedFile> finish();

private:
  std::string relativeFolder_;
  std::shared_ptr<Names> names_;
  DataFileBatch batch_;
};

}  // namespace tessivane
