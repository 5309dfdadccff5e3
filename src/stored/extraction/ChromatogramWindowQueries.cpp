// ChromatogramWindowQueries - queries of a rectangle of a run (a time window crossed with an m/z window) and
// the summed spectra made from it.
#include "stored/extraction/ChromatogramWindowQueries.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundations/ProcessServices.h"
#include "foundations/ProcessWorkers.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/LogCategory.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/CellSumsInWindowOrder.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/extraction/SummingGrid.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The cancellable sum lets its context release the spectra it has read after this many.
constexpr std::size_t summingBatchSize = 20;
// Summing this many spectra from their files, the grid remembers the cells of their grid indexes:
// the points of so many spectra share most of their indexes.
constexpr std::size_t spectraForRememberedCells = 16;

// A summed spectrum reads its spectra from their files a round at a time, each worker taking a few
// small slices: a spectrum's cells wait in memory until those of the spectra before it are added,
// so the rounds bound what waits.
constexpr std::size_t summingSliceSize = 8;
constexpr std::size_t summingSlicesPerWorker = 2;

// Collects the cells of the points of the spectra of files (read from the data library lent to the
// store of context; at positions of the window) between xmin and xmax, as a spectrum in memory takes them, into cellSums.
Expected<void> addStoredSpectra(const ManagedObjectContext& context, const SummingGrid& grid,
                                const std::shared_ptr<const SpectrumModel>& model,
                                std::span<const StoredSpectrumFile> files, std::span<const std::size_t> positions,
                                double xmin, double xmax, CellSumsInWindowOrder& cellSums) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  if (!services) return unexpected(Error::unsupported("No data library is lent to the store"));
  Expected<std::unique_ptr<RunSpectrumFiles>> spectrumFiles = RunSpectrumFiles::of(*services);
  if (!spectrumFiles) return unexpected(spectrumFiles.error());
  const RunSpectraReader reader(*services, model, **spectrumFiles);
  const double u = xUncertaintyOfModelAtX(*model, xmax);
  const std::size_t round = processWorkerCount(*services) * summingSlicesPerWorker * summingSliceSize;
  for (std::size_t start = 0; start < files.size(); start += round) {
    const std::span<const StoredSpectrumFile> roundFiles = files.subspan(start, std::min(round, files.size() - start));
    const std::span<const std::size_t> roundPositions = positions.subspan(start, roundFiles.size());
    // The points of the part of a spectrum the window takes, as a spectrum in memory takes them.
    const auto collectPart = [&](std::size_t position, const StoredSpectrumFile& file, std::span<const XYPoint> points,
                                 std::span<const std::uint64_t> gridIndexes) {
      const StoredPart part = storedPartBetween(points, file.startX, file.endX, xmin, xmax, u);
      if (part.interpolated) {
        if (std::optional<std::size_t> cell = grid.cellOfX(part.interpolated->x))
          cellSums.collect(position, *cell, part.interpolated->y);
        return;
      }
      cellSums.reserve(position, part.points.length);
      for (std::size_t i = part.points.location; i < part.points.end(); ++i)
        if (std::optional<std::size_t> cell = grid.cellOfStoredPoint(points[i].x, gridIndexes[i]))
          cellSums.collect(position, *cell, points[i].y);
    };
    const auto collect = [&](std::size_t, std::size_t index, const RunSpectraReader::PointsOnGrid& read) {
      const StoredSpectrumFile& file = roundFiles[index];
      const std::size_t position = roundPositions[index];
      if (!read.whole) return collectPart(position, file, read.points, read.gridIndexes);
      if (!file.startX || !file.endX) {
        // The part is told by the first and last point's x: every point's x is needed.
        const std::vector<XYPoint> points = DataPointsCodec::pointsOfIndexed(read.indexed, *model);
        std::vector<std::uint64_t> gridIndexes(read.indexed.size());
        for (std::size_t i = 0; i < read.indexed.size(); ++i) gridIndexes[i] = read.indexed[i].gridIndex;
        return collectPart(position, file, points, gridIndexes);
      }
      // A file decoded whole lies all inside the window or all outside it: its points go by their
      // grid indexes, an x worked out only for an index the grid does not remember.
      if (read.indexed.empty() || !storedRangeTakesAll(file.startX, file.endX, xmin, xmax, u)) return;
      cellSums.reserve(position, read.indexed.size());
      for (const IndexedDataPoint& point : read.indexed) {
        const std::optional<std::size_t> cell =
            grid.remembers(point.gridIndex)
                ? grid.cellOfRememberedIndex(point.gridIndex)
                : grid.cellOfX(model->xForIndex(static_cast<std::int64_t>(point.gridIndex)));
        if (cell) cellSums.collect(position, *cell, point.y);
      }
    };
    const auto sliceFinished = [&](std::size_t slice) {
      const std::size_t first = slice * summingSliceSize;
      cellSums.complete(roundPositions.subspan(first, std::min(summingSliceSize, roundPositions.size() - first)));
    };
    // A file whose stored range the window covers in part needs only the points around it.
    const auto decodeWindow = [&](const StoredSpectrumFile& file) -> std::optional<std::pair<double, double>> {
      if (!partAroundDecides(file.startX, file.endX, xmin, xmax, u)) return std::nullopt;
      return std::pair(xmin, xmax);
    };
    // A summed window reads each of its files once: keeping them would push out those kept for others.
    const RunSpectraReader::Options options{.sliceSize = summingSliceSize,
                                            .sliceFinished = sliceFinished,
                                            .decodeWindow = decodeWindow,
                                            .keepsFiles = false};
    if (Expected<void> read = reader.readOnGrid(roundFiles, collect, options); !read) return read;
    cellSums.addCompleted();
  }
  return {};
}

// The spectra of an intensity sum that are read apart from their objects: their files in parallel
// rounds, each spectrum's part between xmin and xmax taken as ySumOfStoredPointsBetweenXAndX takes
// it. A round that fails other than by cancellation is read again spectrum by spectrum, which notes
// why.
class ApartSumReading {
public:
  static std::optional<ApartSumReading> of(Chromatogram& run, double xmin, double xmax) {
    std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
    const std::optional<ProcessServices> services = ProcessServices::of(*run.managedObjectContext());
    if (model == nullptr || !services) return std::nullopt;
    Expected<std::unique_ptr<RunSpectrumFiles>> files = RunSpectrumFiles::of(*services);
    if (!files) return std::nullopt;
    return ApartSumReading(*services, std::move(model), std::move(*files), xmin, xmax);
  }

  // Whether the spectrum at position is read in the round (on the run's model, its points not
  // decoded); the rest are summed from their objects.
  bool takes(const Spectrum& spectrum, std::size_t position) {
    if (!spectrum.caches().dataArray.empty() || spectrum.spectrumModel() != model_) return false;
    files_.push_back(StoredSpectrumFile::of(spectrum));
    positions_.push_back(position);
    return true;
  }
  bool roundIsFull() const { return files_.size() >= readsPerRound; }

  // Reads the round's spectra into sums (by position in window); false when cancelled.
  bool readRound(std::span<double> sums, ManagedObjectContext& context, std::span<const ManagedObjectID> window) {
    const RunSpectraReader reader(services_, model_, *spectrumFiles_);
    const double u = xUncertaintyOfModelAtX(*model_, xmax_);
    const auto visit = [&](std::size_t, std::size_t index, std::span<const XYPoint> points) {
      const StoredSpectrumFile& file = files_[index];
      const StoredPart part = storedPartBetween(points, file.startX, file.endX, xmin_, xmax_, u);
      double sum = 0.0;
      if (part.interpolated) sum = part.interpolated->y;
      for (std::size_t i = part.points.location; i < part.points.end(); ++i) sum += points[i].y;
      sums[positions_[index]] = sum;
    };
    const RunSpectraReader::Options options{
        .sliceSize = summingSliceSize,
        .decodeWindow = [&](const StoredSpectrumFile& file) -> std::optional<std::pair<double, double>> {
          if (!partAroundDecides(file.startX, file.endX, xmin_, xmax_, u)) return std::nullopt;
          return std::pair(xmin_, xmax_);
        },
        .keepsFiles = false};
    const Expected<void> read = reader.read(files_, visit, options);
    if (!read && read.error().is(Error::Code::cancelled)) return false;
    if (!read) {
      for (const std::size_t position : positions_) {
        auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(window[position]));
        sums[position] = spectrum != nullptr ? ySumOfStoredPointsBetweenXAndX(*spectrum, xmin_, xmax_) : 0.0;
      }
    }
    files_.clear();
    positions_.clear();
    return true;
  }

private:
  // Enough spectra for every worker to take a few slices.
  static constexpr std::size_t readsPerRound = 256;

  ApartSumReading(ProcessServices services, std::shared_ptr<const SpectrumModel> model,
                  std::unique_ptr<RunSpectrumFiles> spectrumFiles, double xmin, double xmax)
      : services_(std::move(services)),
        model_(std::move(model)),
        spectrumFiles_(std::move(spectrumFiles)),
        xmin_(xmin),
        xmax_(xmax) {}

  ProcessServices services_;
  std::shared_ptr<const SpectrumModel> model_;
  std::unique_ptr<RunSpectrumFiles> spectrumFiles_;
  double xmin_;
  double xmax_;
  std::vector<StoredSpectrumFile> files_;
  std::vector<std::size_t> positions_;
};

// "spectrum-1125" for the times 10.0 and 12.5: the middle time in hundredths of a minute.
std::string summedSpectrumName(double t1, double t2) {
  return fmt::format("spectrum-{}", static_cast<long long>(std::llround((t1 + t2) * 50)));
}

// A new spectrum of the run's derived spectra whose points write() stores at path; when the
// write fails the new object is deleted and the write's error answered.
template <typename Write>
Expected<Spectrum*> insertDerivedSpectrum(Chromatogram& run, const std::string& name, std::optional<bool> centroided,
                                          Write write) {
  ManagedObjectContext& context = *run.managedObjectContext();
  Expected<Spectrum*> inserted = context.insertNewObject<Spectrum>(Spectrum::entityName);
  if (!inserted) return inserted;
  Spectrum& spectrum = **inserted;
  auto dropped = [&](const Error& error) -> Expected<Spectrum*> {
    if (Expected<void> deleted = context.deleteObject(&spectrum); deleted) ignoreResult(context.processPendingChanges(), "the write's failure is answered; a refused delete rule fails the next save");
    return unexpected(error);
  };
  Expected<std::string> path = derivedDataFileRelativePath(run, name, spectrum);
  if (!path) return dropped(path.error());
  spectrum.setIsPermanent(false);
  spectrum.setChromatogramDerived(&run);
  spectrum.setCentroided(centroided);
  if (Expected<void> written = write(spectrum, *path); !written) return dropped(written.error());
  return &spectrum;
}

}  // namespace

ChromatographicDataPoint intensityMaxfromXToXBetweenTimeAndTime(Chromatogram& run, double x1, double x2, double t1,
                                                                double t2) {
  const double xmin = std::min(x1, x2);
  const double xmax = std::max(x1, x2);
  std::optional<ChromatographicDataPoint> best;
  double bestY = -std::numeric_limits<float>::max();
  for (Spectrum* spectrum : spectrumWindowFromTimeToTime(run, t1, t2)) {
    const std::vector<XYPoint> extrema = yExtremaBetweenXAndX(*spectrum, xmin, xmax);
    if (extrema.size() < 2) continue;
    const XYPoint& most = extrema[1];
    if (!(most.y > bestY)) continue;  // the earlier spectrum keeps a tie
    bestY = most.y;
    best = ChromatographicDataPoint(most.x, most.y, spectrum->startX2().value_or(0.0));
  }
  return best.value_or(ChromatographicDataPoint(0.0, 0.0, 0.0));
}

double yMaxFromXToXBetweenTimeAndTime(Chromatogram& run, double x1, double x2, double t1, double t2) {
  const double xmin = std::min(x1, x2);
  const double xmax = std::max(x1, x2);
  double largest = 0.0;
  for (Spectrum* spectrum : spectrumWindowFromTimeToTime(run, t1, t2))
    largest = std::max(largest, yMaxBetweenXAndX(*spectrum, xmin, xmax));
  return largest;
}

// With an operation the context drops the spectra read after every batch and the sum goes on
// from the next spectrum's ID, so that a long window never holds all of its points at once. Each
// batch is loaded with one request, and nothing more than the window's ends before the first check
// for cancellation. The points of spectra that lie on the run's model, undecoded, are read from
// their files in parallel a round at a time; each spectrum's sum is then added in window order, as
// reading them one after the other adds them.
double ySumFromXToXBetweenTimeAndTimeForOperation(Chromatogram& run, double x1, double x2, double t1, double t2,
                                                  const Operation* operation) {
  const double xmin = std::min(x1, x2);
  const double xmax = std::max(x1, x2);
  const std::vector<ManagedObjectID> window = spectrumIDWindowFromTimeToTime(run, t1, t2);
  ManagedObjectContext& context = *run.managedObjectContext();
  const auto cancelled = [operation] { return operation != nullptr && operation->isCancelled(); };
  std::vector<double> sums(window.size(), 0.0);
  std::optional<ApartSumReading> apart = ApartSumReading::of(run, xmin, xmax);
  for (std::size_t batchStart = 0; batchStart < window.size(); batchStart += summingBatchSize) {
    const std::size_t batchEnd = std::min(batchStart + summingBatchSize, window.size());
    if (cancelled()) return 0.0;
    ObjectList batch;
    for (std::size_t i = batchStart; i < batchEnd; ++i)
      if (ManagedObject* object = context.objectWithID(window[i])) batch.push_back(object);
    ignoreResult(context.loadFaults(batch), "a spectrum that could not be loaded is summed as its own reading answers");
    for (std::size_t i = batchStart; i < batchEnd; ++i) {
      auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(window[i]));
      if (spectrum == nullptr) continue;
      if (apart && apart->takes(*spectrum, i)) continue;
      sums[i] = ySumOfStoredPointsBetweenXAndX(*spectrum, xmin, xmax);
      if (cancelled()) return 0.0;
    }
    const bool last = batchEnd == window.size();
    if (apart && (last || apart->roundIsFull()) && !apart->readRound(sums, context, window)) return 0.0;
    if (operation == nullptr || last) continue;
    if (cancelled()) return 0.0;
    context.refreshAllObjects();
  }
  double sum = 0.0;
  for (const double value : sums) sum += value;
  return sum;
}

Expected<SummedSpectrumData> dataPointsFromTimeFromTimeToTimeBetweenXAndX(Chromatogram& run, double t1, double t2,
                                                                          double x1, double x2) {
  const std::vector<Spectrum*> window = spectrumWindowFromTimeToTime(run, t1, t2);
  if (window.empty()) return SummedSpectrumData{};
  const double xmin = std::min(x1, x2);
  const double xmax = std::max(x1, x2);
  const double delta = window.front()->xUncertaintyAtX((xmin + xmax) * 0.5);
  Expected<SummingGrid> grid = SummingGrid::make(run.spectrumModel(), xmin, xmax, delta);
  if (!grid) return unexpected(grid.error());
  if (grid->size() == 0) return SummedSpectrumData{};

  // The window's walk loaded its spectra in batches. Spectra that hold their points decoded (or
  // lie on a model of their own) answer here; the others are read from their files in parallel
  // slices, no spectrum keeping its points.
  ManagedObjectContext& context = *run.managedObjectContext();
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  CellSumsInWindowOrder cellSums(grid->size(), window.size());
  std::vector<StoredSpectrumFile> files;
  std::vector<std::size_t> positions;
  for (std::size_t position = 0; position < window.size(); ++position) {
    const Spectrum& spectrum = *window[position];
    if (model == nullptr || !spectrum.caches().dataArray.empty() || spectrum.spectrumModel() != model) {
      for (const XYPoint& point : dataArrayBetweenXAndX(spectrum, xmin, xmax))
        if (std::optional<std::size_t> cell = grid->cellOfX(point.x)) cellSums.collect(position, *cell, point.y);
      const std::size_t done[] = {position};
      cellSums.complete(done);
      continue;
    }
    files.push_back(StoredSpectrumFile::of(spectrum));
    positions.push_back(position);
    // Releases what the walk loaded; a spectrum with unsaved changes keeps it.
    if (!spectrum.hasChanges()) ignoreResult(context.refreshObject(window[position]), "releasing the points is only a memory saving");
  }
  if (!files.empty()) {
    if (files.size() >= spectraForRememberedCells) grid->rememberCellsOfGridIndexes();
    if (Expected<void> read = addStoredSpectra(context, *grid, model, files, positions, xmin, xmax, cellSums); !read)
      return unexpected(read.error());
  }
  cellSums.addCompleted();  // the spectra in memory after the last one read from its file
  SummedSpectrumData summed;
  std::size_t cells = 0;
  cellSums.forEachPositiveSum([&](std::size_t, double) { ++cells; });
  summed.xValues.reserve(cells);
  summed.yValues.reserve(cells);
  cellSums.forEachPositiveSum([&](std::size_t cell, double sum) {
    summed.xValues.push_back(grid->xOfCell(cell));
    summed.yValues.push_back(sum);
  });
  return summed;
}

Expected<std::vector<XYPoint>> spectrumDataFromTimeFromTimeToTimeBetweenXAndX(Chromatogram& run, double t1, double t2,
                                                                              double x1, double x2) {
  Expected<SummedSpectrumData> summed = dataPointsFromTimeFromTimeToTimeBetweenXAndX(run, t1, t2, x1, x2);
  if (!summed) return unexpected(summed.error());
  std::vector<XYPoint> points;
  points.reserve(summed->xValues.size());
  for (std::size_t i = 0; i < summed->xValues.size(); ++i) points.push_back({summed->xValues[i], summed->yValues[i]});
  return points;
}

Spectrum* newSpectrumFromTimeToTimeBetweenXAndX(Chromatogram& run, double t1, double t2, double x1, double x2) {
  Expected<SummedSpectrumData> summed = dataPointsFromTimeFromTimeToTimeBetweenXAndX(run, t1, t2, x1, x2);
  if (!summed) {
    logError(storedLogCategory, fmt::format("No summed spectrum is made. Reason: {}", summed.error().description()));
    return nullSpectrum(run);
  }
  if (summed->xValues.empty()) return nullSpectrum(run);
  // The new spectrum takes its time and kind from the spectrum at the first time given.
  Spectrum* first = spectrumAtTimePoint(run, t1);
  if (first == nullptr) return nullSpectrum(run);
  Expected<Spectrum*> made = insertDerivedSpectrum(
      run, summedSpectrumName(t1, t2), first->centroided(), [&](Spectrum& spectrum, const std::string& path) {
        return spectrum.importPointsWithXValuesYValuesToRelativeFilePath(summed->xValues, summed->yValues, path);
      });
  if (!made) {
    logError(storedLogCategory,
             fmt::format("Failure to store a summed spectrum. Reason: {}", made.error().description()));
    return nullSpectrum(run);
  }
  (*made)->setPolarity(first->polarity());
  (*made)->setStartX2(first->startX2());
  (*made)->setEndX2(first->endX2());
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return *made;
}

Expected<Spectrum*> newSpectrumWithStartTimeAndEndTimeUsingDataIsCentroided(Chromatogram& run, double t1, double t2,
                                                                            std::span<const XYPoint> data,
                                                                            bool centroided) {
  if (data.empty()) return nullSpectrum(run);
  Expected<Spectrum*> made = insertDerivedSpectrum(
      run, summedSpectrumName(t1, t2), centroided, [&](Spectrum& spectrum, const std::string& path) -> Expected<void> {
        Expected<bool> written = spectrum.importDataPointsDataToRelativeFilePath(data, path);
        if (!written) return unexpected(written.error());
        return {};
      });
  if (!made) return made;
  (*made)->setStartX2(t1);
  (*made)->setEndX2(t2);
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return *made;
}

}  // namespace tessivane
