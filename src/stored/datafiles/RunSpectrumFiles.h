// RunSpectrumFiles - reads the data points files of many spectra of a run, each folder they lie in
// resolved and confined to the data library once, each file opened by its name inside it.
//
// A spectrum read on its own confines its whole library-relative path on every read
// (DataLibrary::URLForRelativePath: no "..", no link leading out, dangling links included), about
// twenty system calls. Here the folder part of a path is confined that way once and kept open; the
// file is then opened by its plain name relative to that open folder without following a link, so
// the name cannot lead anywhere but into the folder. A name that is a symbolic link is confined on
// its own, as a single read confines it, and read when it leads inside the library.
//
// Outcomes are those of a single spectrum's read: a path the library refuses (logged) or a file
// that is not there gives no bytes and no error; any other failure is an error naming the file.
//
// Files read by readKept are kept in the process's StoredPointsCache while no data points file
// changes and the file is still the one read: checked at every read, or once per stretch of work
// on a thread that holds a CheckedKeptFiles.
//
// Thread-safe: the workers of one whole-run query share one instance.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "numerics/XYPoint.h"
#include "platform/store/StringKeyedMap.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/datafiles/IndexedDataPoint.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {

class DataLibrary;
class ManagedObjectContext;
class ProcessServices;
class SpectrumModel;

class RunSpectrumFiles {
public:
  // library must outlive this object.
  explicit RunSpectrumFiles(const DataLibrary& library);
  ~RunSpectrumFiles();
  RunSpectrumFiles(const RunSpectrumFiles&) = delete;
  RunSpectrumFiles& operator=(const RunSpectrumFiles&) = delete;

  // The bytes of the data points file at relativePath (with or without leading "/"); nullopt for
  // no points (see above). Read from disk and not kept: for readers that read each file once.
  [[nodiscard]] Expected<std::optional<Data>> read(std::string_view relativePath) const;
  // The same bytes shared (null for no points), kept in the process's StoredPointsCache: a file
  // read again while no data points file changed is not read from disk again.
  [[nodiscard]] Expected<std::shared_ptr<const KeptPointsFile>> readKept(std::string_view relativePath) const;
  // The same for the file at a position of a list of files (see CheckedKeptFiles), found by that
  // position on a thread that holds a CheckedKeptFiles.
  [[nodiscard]] Expected<std::shared_ptr<const KeptPointsFile>> readKept(std::string_view relativePath,
                                                                         const KeptFilePosition& at) const;

  // The points of the data points file at relativePath around [lo, hi] under threshold on model, as
  // KeptPointsFile::decodeAround gives them (none for no points): from the file kept of it when one
  // is, else read from disk only as far as the walk needs, into scratch (a caller's buffer, reused
  // from file to file), and not kept. For reads of one window of every file of a run, which need
  // only the start of most files and would otherwise fill the cache with whole files once.
  [[nodiscard]] Expected<std::vector<XYPoint>> decodeAround(std::string_view relativePath, float threshold,
                                                            const SpectrumModel& model, double lo, double hi,
                                                            std::vector<std::uint64_t>* gridIndexes,
                                                            Data& scratch) const;

  // The points around each of several windows [lo, hi], each as decodeAround gives them, from one
  // read of the file that goes from window to window (best in ascending order); the first error
  // of a window is the error.
  [[nodiscard]] Expected<std::vector<std::vector<XYPoint>>> decodeAroundEach(
      std::string_view relativePath, float threshold, const SpectrumModel& model,
      std::span<const std::pair<double, double>> windows, Data& scratch) const;

  // All the points of the file, as DataPointsCodec::decode gives them: from the file kept of it
  // when one is, else read whole into scratch, and not kept. For reads that sweep through a run
  // once, which would only push out of the cache the files kept for readers that come back.
  [[nodiscard]] Expected<std::vector<XYPoint>> decode(std::string_view relativePath, float threshold,
                                                      const SpectrumModel& model,
                                                      std::vector<std::uint64_t>* gridIndexes, Data& scratch) const;

  // The same points as (grid index, intensity) pairs (DataPointsCodec::decodeIndexedInto), read as
  // decode reads them: for reads that work on grid indexes and never need a point's x.
  [[nodiscard]] Expected<void> decodeIndexed(std::string_view relativePath, float threshold,
                                             std::vector<IndexedDataPoint>& points, Data& scratch) const;

  // A reader of the data library of services, or of the services lent to the store of context, for
  // reading a run's files; an error when they have none (or none were lent).
  [[nodiscard]] static Expected<std::unique_ptr<RunSpectrumFiles>> of(const ProcessServices& services);
  [[nodiscard]] static Expected<std::unique_ptr<RunSpectrumFiles>> of(const ManagedObjectContext* context);
  // The reader of the data library lent to the store of context, shared by every caller until a
  // data points file changes (its folders confined once for all of them: StoredPointsCache::files);
  // null without a data library.
  static std::shared_ptr<const RunSpectrumFiles> sharedOf(const ManagedObjectContext* context);

private:
  class OpenFolder;

  std::shared_ptr<const OpenFolder> folderOf(std::string_view relativeFolder) const;
  // The points around each window into points; gridIndexes, when given, receives those of the last.
  [[nodiscard]] Expected<void> decodeAroundInto(std::string_view relativePath, float threshold,
                                                const SpectrumModel& model,
                                                std::span<const std::pair<double, double>> windows,
                                                std::vector<std::uint64_t>* gridIndexes, Data& scratch,
                                                std::vector<std::vector<XYPoint>>& points) const;
  // The file kept of relativePath at generation, checked as readKept checks it; null when none is.
  // identity, when given, receives the file's identity when it was looked up.
  std::shared_ptr<const KeptPointsFile> findKept(std::string_view relativePath, std::int64_t generation,
                                                 std::optional<StoredPointsCache::FileIdentity>* identity) const;
  std::optional<StoredPointsCache::FileIdentity> identityOf(std::string_view relativePath) const;
  Expected<std::shared_ptr<const KeptPointsFile>> readKeptAt(std::string_view relativePath,
                                                             const KeptFilePosition* at) const;
  Expected<std::optional<Data>> readFromDisk(std::string_view relativePath) const;
  Expected<std::optional<Data>> readConfinedAlone(std::string_view relativePath) const;

  const DataLibrary& library_;
  const std::string libraryFolder_;  // names the library's files in StoredPointsCache
  mutable std::shared_mutex mutex_;
  mutable StringKeyedMap<std::shared_ptr<const OpenFolder>> folders_;
};

}  // namespace tessivane
