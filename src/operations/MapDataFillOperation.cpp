// MapDataFillOperation - fills and composes a run's intensity map.
#include "operations/MapDataFillOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/extraction/ExistingObject.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/MapDataBlock.h"
#include "operations/MapDataComposition.h"
#include "operations/MapDataSlicing.h"
#include "operations/OperationContext.h"

namespace tessivane {

namespace {

// The spectra a row of the map reads: the first and the last spectrum of its time range.
struct MapRowSpectra {
  Spectrum* first = nullptr;
  Spectrum* last = nullptr;
};

constexpr std::uint64_t rowsPerProgressStep = 10;
// A column narrower than this many m/z uncertainties repeats the column before it.
constexpr double narrowestComputedColumn = 1.5;

double startOf(const Spectrum* spectrum) { return spectrum->startX2().value_or(0.0); }

bool fitsCellLimit(MapSize size) { return size.height == 0 || size.width <= maximumMapCells / size.height; }

Error mapTooLargeError(MapSize size) {
  return Error::limitExceeded(fmt::format("A chromatogram map of {} x {} cells is larger than the {} cells allowed.",
                                          size.width, size.height, maximumMapCells));
}

MapSize atLeastOneByOne(MapSize size) {
  return {std::max<std::uint64_t>(size.width, 1), std::max<std::uint64_t>(size.height, 1)};
}

// The spectra of the row between eigen times t0 and t1: the first starting at or after t0 (the
// run's first when t0 is not after it), and the last of those starting up to t1; the first alone
// when no other starts in time. Null when the run has none.
MapRowSpectra rowSpectra(Chromatogram& run, Spectrum* firstOfRun, double t0, double t1) {
  Spectrum* first = t0 > startOf(firstOfRun) ? spectrumAtTimePoint(run, t0) : firstOfRun;
  if (first == nullptr) return {};
  Spectrum* after = first->nextSpectrum();
  Spectrum* last = after != nullptr && startOf(after) >= t1 ? after : spectrumAtTimePoint(run, t1);
  if (last == nullptr) last = first;
  if (startOf(last) > t1 && last != first && last->formerSpectrum() != nullptr) last = last->formerSpectrum();
  return {first, last};
}

// The spectra from first along nextSpectrum up to last, or only the middle one of several; the walk
// visits at most walkLimit spectra (the run's).
std::vector<Spectrum*> keptRowSpectra(Spectrum* first, Spectrum* last, std::size_t walkLimit) {
  std::vector<Spectrum*> spectra{first};
  if (last != first && startOf(last) >= startOf(first)) {
    walkSerialLinks({.from = first->nextSpectrum(), .through = last, .limit = walkLimit}, [&](Spectrum& next) {
      spectra.push_back(&next);
      return true;
    });
  }
  if (spectra.size() > 1) spectra = {spectra[spectra.size() / 2]};
  return spectra;
}

// A column of a row: its m/z range, and whether its value is computed (else it repeats the value
// of the column before it).
struct MapColumn {
  double start;
  double end;
  bool computed;
};

// The columns of a row from x on, uncertaintyAt(x) being the m/z uncertainty of the row's spectra:
// a column narrower than narrowestComputedColumn uncertainties is not computed, and the next one
// starts where the last computed column ended.
template <typename UncertaintyAt>
std::vector<MapColumn> mapColumns(double x, double columnWidth, std::uint64_t count, UncertaintyAt uncertaintyAt) {
  std::vector<MapColumn> columns;
  columns.reserve(static_cast<std::size_t>(count));
  double columnStart = x;
  for (std::uint64_t column = 0; column < count; ++column) {
    const double uncertainty = uncertaintyAt(columnStart);
    const double columnEnd = x + static_cast<double>(column + 1) * columnWidth;
    const bool computed = columnEnd - columnStart > narrowestComputedColumn * uncertainty;
    columns.push_back({columnStart, columnEnd, computed});
    if (computed) columnStart = columnEnd;
  }
  return columns;
}

// Sets a row's cells column by column, maximumOf(column) giving a computed column's value.
template <typename MaximumOf>
void fillRowCells(std::span<const MapColumn> columns, float* cells, MaximumOf maximumOf) {
  float value = 0.0f;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (columns[column].computed) value = static_cast<float>(maximumOf(column));
    cells[column] = value;
  }
}

// A piece filled earlier as the composition takes it, starting at its rectangle's start. Cells in
// the stored form stay so: the composition reads them row by row.
MapDataPiece composedPieceOf(const MapDataPiece& filled) {
  MapDataPiece piece = filled;
  piece.yStart = static_cast<float>(filled.xyRange.y);
  return piece;
}

// How many spectra of the run there are from spectrum on that start before end: counted in the
// run's time index, which lists them in the order of their links; along the links, loading each,
// when the spectrum is not in the index.
std::uint64_t spectraStartingFromUntil(Chromatogram& run, Spectrum& spectrum, double end) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const std::span<const ManagedObjectID> fromSpectrum = spectrumIDsFrom(*index, spectrum);
  if (!fromSpectrum.empty()) {
    const auto first = index->timeIndex.end() - static_cast<std::ptrdiff_t>(fromSpectrum.size());
    return static_cast<std::uint64_t>(std::lower_bound(first, index->timeIndex.end(), end) - first);
  }
  std::uint64_t spectra = 0;
  walkSerialLinks({.from = &spectrum, .limit = index->size()}, [&](Spectrum& next) {
    if (startOf(&next) >= end) return false;
    ++spectra;
    return true;
  });
  return spectra;
}

// How many of the threads each request's slices may take: a share by its rows, at least one. A row
// costs the reading of its spectrum, however few columns it has.
std::vector<std::uint64_t> threadSharesOfRequests(const std::vector<MapDataPiece*>& requests, std::uint64_t threads) {
  double total = 0;
  for (const MapDataPiece* request : requests) total += static_cast<double>(atLeastOneByOne(request->mapSize).height);
  std::vector<std::uint64_t> shares;
  for (const MapDataPiece* request : requests) {
    const double rows = static_cast<double>(atLeastOneByOne(request->mapSize).height);
    shares.push_back(std::max<std::uint64_t>(1, std::llround(static_cast<double>(threads) * rows / total)));
  }
  return shares;
}

// The value of a cell from the largest intensity of its spectra, folded from the lowest float.
double cellValue(double maximum) {
  return maximum == std::numeric_limits<float>::lowest() ? 0.0 : maximum;
}

// Loads the run's spectra starting between tmin and tmax in one fetch, so that the rows find them
// in memory; a failed fetch leaves them to load one by one. They are found in the run's time index
// and fetched by key: the store does not index start times, so a fetch by start time would look
// at every spectrum of the run in every slice of the map.
void loadSpectraStartingBetween(ManagedObjectContext& context, Chromatogram& run, double tmin, double tmax) {
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  const std::vector<double>& times = index->timeIndex;
  const auto first = std::lower_bound(times.begin(), times.end(), tmin);
  const auto end = std::upper_bound(first, times.end(), tmax);
  if (first == end) return;
  std::vector<ManagedObjectID> ids(index->spectrumIDs.begin() + (first - times.begin()),
                                   index->spectrumIDs.begin() + (end - times.begin()));
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {std::move(ids)});
  if (!predicate) return;
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  request.predicate = std::move(*predicate);
  request.returnsObjectsAsFaults = false;
  ignoreResult(context.executeFetchRequest(request), "a prefetch: the objects fault in one by one otherwise");
}

// A row's cells from the points of kept in memory, over the given columns.
void fillRowFromSpectrum(Spectrum& kept, std::span<const MapColumn> columns, float* cells) {
  const std::vector<Spectrum*> spectra{&kept};
  fillRowCells(columns, cells, [&](std::size_t column) {
    return MapDataFillOperation::yMaxFromXToXOfSpectra(columns[column].start, columns[column].end, spectra);
  });
}

// The rows of a slice whose spectrum is read from its file, with what the read needs of it.
struct RowsToRead {
  std::vector<std::uint64_t> rows;
  std::vector<StoredSpectrumFile> files;
  std::vector<ManagedObjectID> spectrumIDs;
};

// Fills the rows of toRead from their spectra's files (on model, the run's), on the calling
// thread, with the values their spectra give in memory. When a file cannot be read the rows not yet
// filled are read from their spectra in context, as before. False when the read was cancelled.
bool fillRowsFromFiles(ManagedObjectContext& context, const RowsToRead& toRead, std::span<const MapColumn> columns,
                       const std::shared_ptr<const SpectrumModel>& model, std::vector<float>& block,
                       std::size_t stride) {
  if (toRead.rows.empty()) return true;
  // Each computed column's range in order, with the uncertainty at its upper end, as a spectrum's
  // range query takes it.
  std::vector<StoredRange> ranges;
  for (const MapColumn& column : columns) {
    if (!column.computed) continue;
    const auto [lo, hi] = std::minmax(column.start, column.end);
    ranges.push_back({lo, hi, xUncertaintyOfModelAtX(*model, hi)});
  }
  // A spectrum whose stored range the computed columns cover in part needs only the points around
  // them (those a bisection over the whole spectrum looks at); each file is read once and not kept:
  // a map sweeps through the run.
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  for (const StoredRange& range : ranges) {
    lowest = std::min(lowest, range.lo);
    highest = std::max(highest, range.hi);
  }
  const double highestUncertainty = lowest <= highest ? xUncertaintyOfModelAtX(*model, highest) : 0.0;
  const auto decodeWindow = [&](const StoredSpectrumFile& file) -> std::optional<std::pair<double, double>> {
    if (!(lowest <= highest) || !partAroundDecides(file.startX, file.endX, lowest, highest, highestUncertainty))
      return std::nullopt;
    return std::pair(lowest, highest);
  };
  std::vector<char> filled(toRead.rows.size(), 0);
  std::vector<double> maxima(ranges.size());  // of the row in hand: one worker reads the rows
  const auto fillRow = [&](std::size_t, std::size_t index, std::span<const XYPoint> points) {
    const StoredSpectrumFile& file = toRead.files[index];
    yMaximaOfStoredPointsInRanges(points, file.startX, file.endX, ranges, maxima);
    std::size_t computed = 0;
    fillRowCells(columns, block.data() + toRead.rows[index] * stride, [&](std::size_t) {
      return cellValue(std::max<double>(std::numeric_limits<float>::lowest(), maxima[computed++]));
    });
    filled[index] = 1;
  };
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  Expected<std::unique_ptr<RunSpectrumFiles>> files =
      services ? RunSpectrumFiles::of(*services)
               : unexpected(Error::unsupported("No data library is lent to the store"));
  const Expected<void> read =
      files ? RunSpectraReader(*services, model, **files)
                  .read(toRead.files, fillRow, {.workers = 1, .decodeWindow = decodeWindow, .keepsFiles = false})
            : unexpected(files.error());
  if (read) return true;
  if (read.error().is(Error::Code::cancelled)) return false;
  logError(operationsLogCategory,
           fmt::format("The map's spectra are read one by one. Reason: {}", read.error().description()));
  for (std::size_t i = 0; i < toRead.rows.size(); ++i) {
    if (filled[i] != 0) continue;
    auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(toRead.spectrumIDs[i]));
    if (spectrum == nullptr) continue;
    fillRowFromSpectrum(*spectrum, columns, block.data() + toRead.rows[i] * stride);
    ignoreResult(context.refreshObject(spectrum), "a refresh only frees memory: the object is read as it is otherwise");
  }
  return true;
}

}  // namespace

MapDataFillOperation::MapDataFillOperation(ProcessServices services) : services_(std::move(services)) {
  subOperations_.setQueue(&services_.defaultQueue());
}

MapDataFillOperation::MapDataFillOperation(ProcessServices services, MapDataFillJob job)
    : MapDataFillOperation(std::move(services)) {
  chromatogramID_ = job.chromatogramID;
  mapDatas_ = std::move(job.mapDatas);
  dataRangeOfInterest_ = job.dataRangeOfInterest;
  mapSizeOfInterest_ = job.mapSizeOfInterest;
  importManager_ = job.importManager;
}

double MapDataFillOperation::yMaxFromXToXOfSpectra(double x1, double x2, const std::vector<Spectrum*>& spectra) {
  const double low = std::min(x1, x2);
  const double high = std::max(x1, x2);
  double maximum = std::numeric_limits<float>::lowest();
  for (const Spectrum* spectrum : spectra) maximum = std::max(maximum, yMaxBetweenXAndX(*spectrum, low, high));
  return maximum == std::numeric_limits<float>::lowest() ? 0.0 : maximum;
}

void MapDataFillOperation::cancel() {
  subOperations_.cancelAll();
  MapDataFilling::cancel();
}

void MapDataFillOperation::main() {
  if (isCancelled()) return;
  if (importManager_ != nullptr) {
    importManager_->setMessageText("Generating a chromatogram map");
    importManager_->setInfoText("");
    importManager_->setMaximumIndicatorValue(-1);
  }
  filledMapData_.reset();
  filledStoredMapData_.reset();
  if (!chromatogramID_ || mapDatas_.empty()) return;
  const MapSize targetSize = atLeastOneByOne(mapSizeOfInterest_);
  if (!fitsCellLimit(targetSize)) return addError(mapTooLargeError(targetSize));
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  std::vector<MapDataPiece*> requests;
  std::vector<const MapDataPiece*> filled;
  for (MapDataPiece& piece : mapDatas_) {
    if (piece.mapData || piece.storedMapData)
      filled.push_back(&piece);
    else
      requests.push_back(&piece);
  }
  bool found = false;
  mustSucceed(context->performAndWait([&] {
    Chromatogram* run = existingObject<Chromatogram>(*context, chromatogramID_);
    if (run == nullptr) return;
    found = true;
    adjustRequestSizes(*run, requests);
  }));
  if (!found) return;
  for (const MapDataPiece* request : requests)
    if (!fitsCellLimit(atLeastOneByOne(request->mapSize))) return addError(mapTooLargeError(request->mapSize));

  std::uint64_t totalRows = 0;
  for (const MapDataPiece* request : requests) totalRows += request->mapSize.height;
  if (importManager_ != nullptr) importManager_->setMaximumIndicatorValue(static_cast<double>(totalRows));

  std::vector<std::optional<MapDataPiece>> results;
  ignoreResult(subOperations_.waitFor(queueSubOperations(*context, requests, results)), "no deadline: every slice ends");
  subOperations_.removeFinished();
  if (isCancelled()) return;

  std::vector<MapDataPiece> pieces;
  for (std::optional<MapDataPiece>& result : results)
    if (result) pieces.push_back(std::move(*result));
  for (const MapDataPiece* piece : filled) pieces.push_back(composedPieceOf(*piece));
  std::erase_if(pieces, [](const MapDataPiece& piece) { return !hasCompleteMapData(piece); });
  if (pieces.empty()) return;
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const MapDataPiece& a, const MapDataPiece& b) { return a.yStart < b.yStart; });
  filledMapData_ = ChromatogramMapData{dataRangeOfInterest_, targetSize,
                                       composeMapData(pieces, dataRangeOfInterest_, targetSize)};
  filledStoredMapData_ = filledMapData_->dictionary();
}

// No request gets columns narrower than the m/z uncertainty, nor more rows than there are spectra
// in its time range.
void MapDataFillOperation::adjustRequestSizes(Chromatogram& run, std::vector<MapDataPiece*>& requests) const {
  for (MapDataPiece* request : requests) {
    const MapRect& range = request->xyRange;
    MapSize& size = request->mapSize;
    size = atLeastOneByOne(size);
    Spectrum* spectrum = spectrumAtTimePoint(run, range.y);
    if (spectrum == nullptr) {
      size.height = 0;
      continue;
    }
    const double uncertainty = spectrum->xUncertaintyAtX(range.x + range.width / 3);
    if (uncertainty > 0 && static_cast<double>(size.width) * uncertainty > range.width)
      size.width = static_cast<std::uint64_t>(std::floor(range.width / uncertainty));
    size.height = std::min(size.height, spectraStartingFromUntil(run, *spectrum, range.y + range.height));
  }
}

std::vector<std::shared_ptr<Operation>> MapDataFillOperation::queueSubOperations(
    ManagedObjectContext& context, const std::vector<MapDataPiece*>& requests,
    std::vector<std::optional<MapDataPiece>>& results) {
  // Every request is cut into slices of rows, the threads shared out by the requests' rows, so
  // that one large strip does not fill on one thread while the others wait. A slice's piece keeps
  // its request's start, so that the composition orders the pieces as it would the requests.
  struct SliceWork {
    Work work;
    float requestStart;
  };
  std::vector<SliceWork> works;
  const auto threads = static_cast<std::uint64_t>(std::max<std::int64_t>(services_.threadCount(), 1));
  const std::vector<std::uint64_t> shares = threadSharesOfRequests(requests, threads);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const MapDataPiece& request = *requests[i];
    // A request beside others is filled at one row at least, as a lone request without rows is not.
    const MapSize size = requests.size() == 1 ? request.mapSize : atLeastOneByOne(request.mapSize);
    for (const MapDataSlice& slice : mapDataSlices(request.xyRange, size, shares[i]))
      works.push_back({{&context, *chromatogramID_, slice.xyRange, slice.mapSize.width, slice.mapSize.height},
                       static_cast<float>(request.xyRange.y)});
  }
  results.resize(works.size());
  std::vector<std::shared_ptr<Operation>> operations;
  for (std::size_t i = 0; i < works.size(); ++i) {
    auto operation = std::make_shared<BlockOperation>([this, slice = works[i], &result = results[i]] {
      result = extractData(slice.work);
      if (result) result->yStart = slice.requestStart;
    });
    if (Expected<void> added = subOperations_.add(operation); !added) {
      addError(added.error());
      continue;
    }
    operations.push_back(std::move(operation));
  }
  return operations;
}

std::optional<MapDataPiece> MapDataFillOperation::extractData(const Work& work) {
  if (work.parentObjectContext == nullptr) return std::nullopt;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.parentObjectContext);
  std::optional<MapDataPiece> piece;
  mustSucceed(context->performAndWait([&] {
    Chromatogram* run = existingObject<Chromatogram>(*context, work.chromatogramID);
    if (run == nullptr) return;
    Spectrum* first = firstSpectrum(*run);
    if (first == nullptr || first->nextSpectrum() == nullptr) return;
    const MapSize size = atLeastOneByOne({work.numberOfX, work.numberOfY});
    std::vector<float> block = emptyMapBlock(size);
    fillRows(*context, *run, {work.parentObjectContext, work.chromatogramID, work.dataBounds, size.width, size.height},
             block);
    piece = MapDataPiece{work.dataBounds, size, std::move(block), static_cast<float>(work.dataBounds.y)};
    context->reset();
  }));
  return piece;
}

void MapDataFillOperation::fillRows(ManagedObjectContext& context, Chromatogram& run, const Work& work,
                                    std::vector<float>& block) {
  const MapRect& bounds = work.dataBounds;
  Spectrum* firstOfRun = firstSpectrum(run);
  double columnWidth = bounds.width / static_cast<double>(work.numberOfX);
  if (columnWidth == 0) columnWidth = firstOfRun->xUncertaintyAtX(bounds.x + bounds.width);
  const double rowHeight = bounds.height / static_cast<double>(work.numberOfY);
  const float runStart = static_cast<float>(startOf(firstOfRun));
  const float runEnd = static_cast<float>(startOf(firstOfRun) + run.duration().value_or(0.0));
  const BaseTimeToEigenTime toEigenTime = timeTransformator_;  // each slice converts with its own copy
  const std::size_t stride = mapRowStride(work.numberOfX);
  auto eigenTime = [&](double y) { return toEigenTime ? toEigenTime(y) : y; };
  loadSpectraStartingBetween(context, run, std::min(eigenTime(bounds.y), eigenTime(bounds.y + bounds.height)),
                             std::max(eigenTime(bounds.y), eigenTime(bounds.y + bounds.height)));
  // Rows whose spectra lie on the run's model share its columns and read their spectrum's file.
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  std::vector<MapColumn> modelColumns;
  if (model)
    modelColumns = mapColumns(bounds.x, columnWidth, work.numberOfX,
                              [&](double x) { return xUncertaintyOfModelAtX(*model, x); });
  RowsToRead toRead;
  std::vector<std::uint64_t> repeatedRows;
  const Spectrum* lastSingle = nullptr;
  std::uint64_t rowsDone = 0;
  const std::size_t walkLimit = spectrumIndex(run)->size();
  for (std::uint64_t row = 0; row < work.numberOfY; ++row) {
    const double y0 = bounds.y + static_cast<double>(row) * rowHeight;
    const double t0 = eigenTime(y0);
    const double t1 = eigenTime(y0 + rowHeight);
    if (runStart < t1 && t0 < runEnd) {
      const MapRowSpectra spectra = rowSpectra(run, firstOfRun, t0, t1);
      const bool single = spectra.first != nullptr && spectra.first == spectra.last;
      if (single && spectra.first == lastSingle) {
        repeatedRows.push_back(row);  // copied once the rows before it are filled
      } else if (spectra.first != nullptr) {
        Spectrum* kept = keptRowSpectra(spectra.first, spectra.last, walkLimit).front();
        if (model && spectra.first->spectrumModel() == model && kept->spectrumModel() == model &&
            kept->caches().dataArray.empty() && !kept->hasChanges()) {
          toRead.rows.push_back(row);
          toRead.files.push_back(StoredSpectrumFile::of(*kept));
          toRead.spectrumIDs.push_back(kept->objectID());
        } else {
          const Spectrum& first = *spectra.first;
          const std::vector<MapColumn> columns = mapColumns(bounds.x, columnWidth, work.numberOfX,
                                                            [&](double x) { return first.xUncertaintyAtX(x); });
          fillRowFromSpectrum(*kept, columns, block.data() + row * stride);
          ignoreResult(context.refreshObject(kept), "a refresh only frees the points read");
        }
      }
      if (single) lastSingle = spectra.first;
    }
    ++rowsDone;
    if (rowsDone % rowsPerProgressStep == 0) reportRowsDone(rowsPerProgressStep);
    if (isCancelled()) return;
  }
  if (rowsDone % rowsPerProgressStep != 0) reportRowsDone(rowsDone % rowsPerProgressStep);
  if (!fillRowsFromFiles(context, toRead, modelColumns, model, block, stride)) return;
  for (const std::uint64_t row : repeatedRows)
    std::copy_n(block.data() + (row - 1) * stride, stride, block.data() + row * stride);
}

void MapDataFillOperation::reportRowsDone(std::uint64_t rows) const {
  if (importManager_ != nullptr) importManager_->incrementProgressbarBy(static_cast<double>(rows));
}

}  // namespace tessivane
