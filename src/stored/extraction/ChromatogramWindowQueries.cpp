// ChromatogramWindowQueries - queries of a rectangle of a run (a time window crossed with an m/z window) and
// the summed spectra made from it.
#include "stored/extraction/ChromatogramWindowQueries.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/FetchSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatographicDataPoint.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/extraction/SummingLimits.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The cancellable sum lets its context release the spectra it has read after this many.
constexpr std::size_t summingBatchSize = 20;

// The cells of the run's m/z grid between xmin and xmax: the model's own grid when it has an axis,
// else steps of delta from xmin.
class SummingGrid {
public:
  static Expected<SummingGrid> make(std::shared_ptr<const SpectrumModel> model, double xmin, double xmax, double delta) {
    SummingGrid grid;
    grid.xmin_ = xmin;
    grid.delta_ = delta;
    double cells = 0.0;
    if (model && !model->xAxisModelCoefficients().empty()) {
      grid.model_ = std::move(model);
      grid.base_ = static_cast<std::int64_t>(grid.model_->indexForX(xmin));
      cells = static_cast<double>(grid.model_->indexForX(xmax)) - static_cast<double>(grid.base_);
    } else {
      cells = std::ceil(xmax / delta) - std::floor(xmin / delta);
    }
    if (cells < 0) return grid;  // no cells
    // Also refuses a grid that cannot be told (a spacing of 0 or a bound that is not finite).
    if (!(cells < static_cast<double>(maximumSummingCells)))
      return unexpected(Error::limitExceeded(
          fmt::format("A summed spectrum from m/z {} to {} would span {} grid cells, more than the {} allowed", xmin,
                      xmax, cells, maximumSummingCells)));
    grid.lastCell_ = static_cast<std::int64_t>(cells);
    return grid;
  }

  std::size_t size() const { return static_cast<std::size_t>(lastCell_ + 1); }

  // The cell of x; nullopt outside the grid.
  std::optional<std::size_t> cellOfX(double x) const {
    const double cell = model_ ? static_cast<double>(model_->indexForX(x)) - static_cast<double>(base_)
                               : std::round((x - xmin_) / delta_);
    if (!(cell >= 0 && cell <= static_cast<double>(lastCell_))) return std::nullopt;
    return static_cast<std::size_t>(cell);
  }

  double xOfCell(std::size_t cell) const {
    return model_ ? model_->xForIndex(base_ + static_cast<std::int64_t>(cell))
                  : xmin_ + static_cast<double>(cell) * delta_;
  }

private:
  std::shared_ptr<const SpectrumModel> model_;  // null: steps of delta_ from xmin_
  double xmin_ = 0.0;
  double delta_ = 0.0;
  std::int64_t base_ = 0;
  std::int64_t lastCell_ = -1;
};

// The intensities (by grid cell) of the window's spectra, added to the sums in window order: a
// spectrum's part waits until every spectrum before it is added, so that each cell adds its
// intensities in the order of a walk through the window while memory holds only the parts read
// ahead of one not read yet. Parts of different spectra may be collected at once.
class CellSumsInWindowOrder {
public:
  CellSumsInWindowOrder(std::size_t cells, std::size_t spectra) : sums_(cells, 0.0), parts_(spectra), ready_(spectra, 0) {}

  void collect(std::size_t position, std::size_t cell, double y) { parts_[position].push_back({cell, y}); }
  // The parts of the positions are complete.
  void complete(std::span<const std::size_t> positions) {
    std::lock_guard lock(mutex_);
    for (const std::size_t position : positions) ready_[position] = 1;
    for (; added_ < parts_.size() && ready_[added_] != 0; ++added_) {
      for (const auto& [cell, y] : parts_[added_]) sums_[cell] += y;
      parts_[added_] = {};
    }
  }
  // Requires: every position complete.
  const std::vector<double>& sums() const { return sums_; }

private:
  struct Part {
    std::size_t cell;
    double y;
  };
  std::vector<double> sums_;
  std::vector<std::vector<Part>> parts_;
  std::vector<char> ready_;
  std::size_t added_ = 0;
  std::mutex mutex_;
};

// Loads the window's spectra in one request; a failed fetch leaves them to load one by one.
void prefetch(ManagedObjectContext& context, const std::vector<Spectrum*>& window) {
  const ObjectList objects(window.begin(), window.end());
  if (Expected<ObjectList> fetched =
          fetchObjectsForEntityName(context, objects, Spectrum::entityName, {}, std::nullopt);
      !fetched)
    logInfo(Chromatogram::logCategory,
            fmt::format("The spectra of a window are read one by one. Reason: {}", fetched.error().description()));
}

// "spectrum-1125" for the times 10.0 and 12.5: the middle time in hundredths of a minute.
std::string summedSpectrumName(double t1, double t2) {
  return fmt::format("spectrum-{}", static_cast<long long>(std::llround((t1 + t2) * 50)));
}

// A new spectrum of the run's derived spectra whose points write() stores at path; when the
// write fails the new object is deleted and the write's error answered.
template <typename Write>
Expected<Spectrum*> insertDerivedSpectrum(Chromatogram& run, const std::string& name, std::optional<bool> centroided,
                                          Write write) {
  Expected<std::string> path = derivedSpectrumRelativePath(run, name);
  if (!path) return unexpected(path.error());
  ManagedObjectContext& context = *run.managedObjectContext();
  Expected<Spectrum*> inserted = context.insertNewObject<Spectrum>(Spectrum::entityName);
  if (!inserted) return inserted;
  Spectrum& spectrum = **inserted;
  spectrum.setIsPermanent(false);
  spectrum.setChromatogramDerived(&run);
  spectrum.setCentroided(centroided);
  if (Expected<void> written = write(spectrum, *path); !written) {
    if (Expected<void> deleted = context.deleteObject(&spectrum); deleted) (void)context.processPendingChanges();
    return unexpected(written.error());
  }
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
// from the next spectrum's ID, so that a long window never holds all of its points at once.
double ySumFromXToXBetweenTimeAndTimeForOperation(Chromatogram& run, double x1, double x2, double t1, double t2,
                                                  const Operation* operation) {
  const double xmin = std::min(x1, x2);
  const double xmax = std::max(x1, x2);
  std::vector<ManagedObjectID> window;
  for (Spectrum* spectrum : spectrumWindowFromTimeToTime(run, t1, t2)) window.push_back(spectrum->objectID());
  ManagedObjectContext& context = *run.managedObjectContext();
  double sum = 0.0;
  for (std::size_t batchStart = 0; batchStart < window.size(); batchStart += summingBatchSize) {
    const std::size_t batchEnd = std::min(batchStart + summingBatchSize, window.size());
    for (std::size_t i = batchStart; i < batchEnd; ++i) {
      auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(window[i]));
      const double value = spectrum != nullptr ? ySumOfStoredPointsBetweenXAndX(*spectrum, xmin, xmax) : 0.0;
      if (operation != nullptr && operation->isCancelled()) return 0.0;
      sum += value;
    }
    if (operation == nullptr || batchEnd == window.size()) continue;
    if (operation->isCancelled()) return sum;
    context.refreshAllObjects();
  }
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

  // Spectra that hold their points decoded (or lie on a model of their own) answer here; the
  // others are read from their files in parallel slices, no spectrum keeping its points.
  ManagedObjectContext& context = *run.managedObjectContext();
  prefetch(context, window);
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
    if (!spectrum.hasChanges()) (void)context.refreshObject(window[position]);
  }
  if (!files.empty()) {
    Expected<std::unique_ptr<RunSpectrumFiles>> spectrumFiles = RunSpectrumFiles::ofProcess();
    if (!spectrumFiles) return unexpected(spectrumFiles.error());
    const RunSpectraReader reader(model, **spectrumFiles);
    const double u = xUncertaintyOfModelAtX(*model, xmax);
    Expected<void> read = reader.read(
        files,
        [&](std::size_t, std::size_t index, std::span<const XYPoint> points) {
          const StoredSpectrumFile& file = files[index];
          for (const XYPoint& point : storedPointsBetween(points, file.startX, file.endX, xmin, xmax, u))
            if (std::optional<std::size_t> cell = grid->cellOfX(point.x)) cellSums.collect(positions[index], *cell, point.y);
        },
        {.sliceFinished = [&](std::size_t slice) {
          const std::size_t first = slice * RunSpectraReader::spectraPerSlice;
          cellSums.complete(std::span(positions).subspan(
              first, std::min(RunSpectraReader::spectraPerSlice, positions.size() - first)));
        }});
    if (!read) return unexpected(read.error());
  }
  const std::vector<double>& sums = cellSums.sums();

  SummedSpectrumData summed;
  for (std::size_t cell = 0; cell < sums.size(); ++cell) {
    if (!(sums[cell] > 0)) continue;
    summed.xValues.push_back(grid->xOfCell(cell));
    summed.yValues.push_back(sums[cell]);
  }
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
    logError(Chromatogram::logCategory,
             fmt::format("No summed spectrum is made. Reason: {}", summed.error().description()));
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
    logError(Chromatogram::logCategory,
             fmt::format("Failure to store a summed spectrum. Reason: {}", made.error().description()));
    return nullSpectrum(run);
  }
  (*made)->setPolarity(first->polarity());
  (*made)->setStartX2(first->startX2());
  (*made)->setEndX2(first->endX2());
  (void)run.managedObjectContext()->processPendingChanges();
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
  (void)run.managedObjectContext()->processPendingChanges();
  return *made;
}

}  // namespace tessivane
