// RunSpectraReader - the reader of the queries over a whole run (extracted chromatograms, summed
// spectra): the data points files of many spectra decoded in parallel slices.
//
// The caller takes on its context's queue what a slice needs of each spectrum (StoredSpectrumFile:
// its file and summary values, from one fetch or from the spectra it walked); the slices then
// touch no stored object and no store connection. They run on the calling thread and on
// operations of the process's default queue, up to its maximum number of threads, each claiming
// slices of spectraPerSlice spectra (or Options::sliceSize) in turn. Every spectrum's points are decoded, handed to visit
// and dropped: memory is bounded by the workers, not the run.
// Files are read through RunSpectrumFiles (folders confined once, files by name).
//
// A file that cannot be read or decoded ends every slice and is the error; so is the cancellation
// of the operation the caller works for (WorkCancellation of the calling thread), seen between two
// spectra.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/ProcessServices.h"
#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "stored/datafiles/IndexedDataPoint.h"

namespace tessivane {

class FetchedDictionary;
class KeptPointsFile;
struct PropertyToFetch;
class RunSpectrumFiles;
class SpectrumModel;
class SpectrumSingle;

// What a slice needs of one spectrum to decode its points.
struct StoredSpectrumFile {
  std::string relativePath;  // empty: no file, no points
  std::optional<float> threshold;  // thresholdOfStoredSpectrum of its stored values; none: no points
  std::optional<double> startX;
  std::optional<double> endX;

  // The values of a spectrum (on its context's queue).
  static StoredSpectrumFile of(const SpectrumSingle& spectrum);
  // The properties a dictionary fetch of spectra asks for these values, and the values of a row.
  static std::vector<PropertyToFetch> propertiesToFetch();
  static StoredSpectrumFile ofRow(const FetchedDictionary& row);
};

// The number a dictionary fetch row holds under key (a double or float attribute); nullopt when nil
// or absent.
std::optional<double> numberOfFetchedRow(const FetchedDictionary& row, std::string_view key);

class RunSpectraReader {
public:
  static constexpr std::size_t spectraPerSlice = 64;

  // Called for every spectrum, by index into the spectra read, with its decoded points (empty for
  // none), from the workers at once; calls of one slice come in order from one thread.
  using Visit = std::function<void(std::size_t slice, std::size_t index, std::span<const XYPoint> points)>;
  // The same with the grid index of each point beside it, for queries that work on the grid.
  using GridVisit = std::function<void(std::size_t slice, std::size_t index, std::span<const XYPoint> points,
                                       std::span<const std::uint64_t> gridIndexes)>;
  // The same with the spectrum's file as kept (null for no points), for visits that decode it
  // themselves, several windows of one file for instance; an error answered ends the read as a
  // file that cannot be read does.
  using FileVisit = std::function<Expected<void>(std::size_t slice, std::size_t index, const KeptPointsFile* file)>;

  // A spectrum's stored points as a visit that works on grid indexes takes them: a file decoded
  // whole as its (grid index, intensity) pairs, no point's x worked out; one decoded around a
  // window (Options::decodeWindow) as the points around it with their grid indexes.
  struct PointsOnGrid {
    bool whole = true;
    std::span<const IndexedDataPoint> indexed;   // whole: every point
    std::span<const XYPoint> points;             // around a window
    std::span<const std::uint64_t> gridIndexes;  // around a window: of points
  };
  using OnGridVisit = std::function<void(std::size_t slice, std::size_t index, const PointsOnGrid& points)>;

  struct Options {
    // Workers at most; 0: the thread count of the reader's services.
    std::size_t workers = 0;
    // The spectra of a slice; 0: spectraPerSlice.
    std::size_t sliceSize = 0;
    // Called by a slice's worker after its last visit (not after a failure).
    std::function<void(std::size_t slice)> sliceFinished{};
    // The m/z window [lo, hi] of a spectrum whose visit needs only the points around it
    // (DataPointsCodec::decodeAround; its file read only as far as they lie and not kept, see
    // RunSpectrumFiles::decodeAround); nullopt, or no function: all its points.
    std::function<std::optional<std::pair<double, double>>(const StoredSpectrumFile&)> decodeWindow{};
    // Whether the files decoded whole are kept in the process's StoredPointsCache for later reads;
    // false for reads that sweep through a run once (RunSpectrumFiles::decode).
    bool keepsFiles = true;
  };

  // services: whose default queue the workers run on; model: the spectrum model all spectra are
  // decoded on (the run's); both it and files must outlive reads.
  RunSpectraReader(ProcessServices services, std::shared_ptr<const SpectrumModel> model, const RunSpectrumFiles& files)
      : services_(std::move(services)), model_(std::move(model)), files_(files) {}

  static std::size_t sliceCount(std::size_t spectra, std::size_t sliceSize = spectraPerSlice) {
    return (spectra + sliceSize - 1) / sliceSize;
  }

  [[nodiscard]] Expected<void> read(std::span<const StoredSpectrumFile> spectra, const Visit& visit,
                                    const Options& options) const;
  [[nodiscard]] Expected<void> readWithGridIndexes(std::span<const StoredSpectrumFile> spectra, const GridVisit& visit,
                                                   const Options& options) const;
  // Keeps no file it reads, as with Options::keepsFiles false.
  [[nodiscard]] Expected<void> readOnGrid(std::span<const StoredSpectrumFile> spectra, const OnGridVisit& visit,
                                          const Options& options) const;
  // Options::decodeWindow is not asked: the visit decodes.
  [[nodiscard]] Expected<void> readFiles(std::span<const StoredSpectrumFile> spectra, const FileVisit& visit,
                                         const Options& options) const;

private:
  class Run;

  // What a worker reuses from spectrum to spectrum: the grid indexes of the points, the pairs
  // decoded, the bytes read.
  struct Scratch {
    std::vector<std::uint64_t> gridIndexes;
    std::vector<IndexedDataPoint> indexed;
    std::vector<std::uint8_t> bytes;
  };
  // Handles a spectrum by its index, with the worker's scratch.
  using Handle = std::function<Expected<void>(std::size_t slice, std::size_t index, Scratch& scratch)>;

  [[nodiscard]] Expected<void> readSlices(std::span<const StoredSpectrumFile> spectra, const GridVisit& visit,
                                          bool withGridIndexes, const Options& options) const;
  [[nodiscard]] Expected<void> runSlices(std::size_t spectra, const Handle& handle, const Options& options) const;
  // The kept file of a spectrum; null for no points.
  [[nodiscard]] Expected<std::shared_ptr<const KeptPointsFile>> keptFileOf(const StoredSpectrumFile& spectrum) const;
  // The points of a spectrum, their grid indexes into scratch when withGridIndexes.
  [[nodiscard]] Expected<std::vector<XYPoint>> decoded(const StoredSpectrumFile& spectrum, const Options& options,
                                                       bool withGridIndexes, Scratch& scratch) const;

  ProcessServices services_;
  std::shared_ptr<const SpectrumModel> model_;
  const RunSpectrumFiles& files_;
};

}  // namespace tessivane
