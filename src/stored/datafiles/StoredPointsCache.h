// StoredPointsCache - the bytes of data points files kept in memory for readers that read the same
// files again and again (the traces and extractions of many ions in one run), shared by every
// thread of the process within a byte budget, least recently used first out.
//
// Kept bytes are answered only while no data points file has been written or removed in this
// process since they were read: every writer and remover calls filesChanged() after it touched a
// file (DataPointsFile::write, DataFileBatch, the removal of a spectrum's file or of a run's data
// folder), which retires all kept bytes at once, and the open folders of files() with them. The
// other programs of the store write and remove files too (an import service, the deletion
// program), so kept bytes are also answered only for the file they were read from: the reader
// hands over the file's identity as it stands now (device, inode, size, modification and change
// times), and bytes kept under another identity are read again. Missing files are not kept.
//
// Work that sweeps through a run (each file read a few times within a short stretch of time, not
// again once the sweep has passed it) holds a WorkingSet for its duration, naming how many files
// that stretch holds: while one is held the cache keeps about as many files as the largest held
// one names (a quarter more, as files do not fall evenly into shards; for every reader), so that
// what it keeps follows the work in hand instead of filling the byte budget with files the sweep
// has passed.
//
// Thread-safe. The files are kept in shards by name, each with its share of the budget and a lock
// of its own, so that the workers reading a run file by file at once seldom wait for each other.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/store/DerivedValueCache.h"

namespace tessivane {

class DataLibrary;
class KeptPointsFile;
class RunSpectrumFiles;

class StoredPointsCache {
public:
  static constexpr std::size_t byteBudget = std::size_t{256} << 20;
  static constexpr std::size_t shardCount = 16;

  // What tells one file from another under the same name.
  struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  // Limits the files kept to files while it lives (see above).
  class WorkingSet {
  public:
    explicit WorkingSet(std::size_t files);
    ~WorkingSet();
    WorkingSet(const WorkingSet&) = delete;
    WorkingSet& operator=(const WorkingSet&) = delete;

  private:
    std::multiset<std::size_t>::iterator held_;
  };

  static StoredPointsCache& shared();

  // Whom a kept file is handed to: any thread (the file's own pointer), or the calling thread (its
  // handle on the file, see ThreadHandles: for readers whose threads copy the pointers of the same
  // files at once; the handles go with the file's place in the cache).
  enum class HandedTo { anyThread, callingThread };

  // The moment a reader reads a file at: taken before the read, handed to keep() with its bytes.
  std::int64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // The file kept of relativePath in the library whose folder is libraryFolder, read at
  // generation from the file whose identity currentIdentity tells (none: not a file to answer);
  // null when none is. currentIdentity is asked only when something is kept under the name: most
  // reads of a run find nothing, and need not look at the file.
  std::shared_ptr<const KeptPointsFile> find(std::string_view libraryFolder, std::string_view relativePath,
                                             std::int64_t generation,
                                             const std::function<std::optional<FileIdentity>()>& currentIdentity,
                                             HandedTo handedTo = HandedTo::anyThread);
  // Keeps file and hands it back as asked.
  std::shared_ptr<const KeptPointsFile> keep(std::string_view libraryFolder, std::string_view relativePath,
                                             std::int64_t generation, const FileIdentity& identity,
                                             std::shared_ptr<const KeptPointsFile> file,
                                             HandedTo handedTo = HandedTo::anyThread);

  // A reader of library's files (folders confined once) shared until a file changes; library must
  // outlive its use.
  std::shared_ptr<const RunSpectrumFiles> files(const DataLibrary& library);

  // Called after a data points file (or a folder of them) was written or removed.
  static void filesChanged() { shared().generation_.fetch_add(1, std::memory_order_acq_rel); }

  std::size_t keptFiles() const;
  // Lets go of every kept file, as a process starts without any (for measuring a first read).
  void dropKeptFiles();

private:
  using Shards = std::array<DerivedValueCache, shardCount>;

  StoredPointsCache() = default;

  static std::string keyOf(std::string_view libraryFolder, std::string_view relativePath);
  template <std::size_t... Index>
  static Shards emptyShards(std::index_sequence<Index...>) {
    return {((void)Index, DerivedValueCache(byteBudget / shardCount))...};
  }
  DerivedValueCache& shardOf(const std::string& key);
  // Requires: workingSetsMutex_ held.
  void limitShardsToWorkingSets();

  std::atomic<std::int64_t> generation_{0};
  Shards bytes_ = emptyShards(std::make_index_sequence<shardCount>());
  std::mutex workingSetsMutex_;
  std::multiset<std::size_t> workingSets_;  // the files each held WorkingSet names
  std::mutex filesMutex_;
  std::shared_ptr<const RunSpectrumFiles> files_;
  const DataLibrary* filesLibrary_ = nullptr;
  std::int64_t filesGeneration_ = -1;
};

}  // namespace tessivane
