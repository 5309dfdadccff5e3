// RangeListExtraction - the extracted chromatogram of a range list by the direct or the chunked path.
#include "stored/extraction/RangeListExtraction.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundations/ProcessServices.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/KeptPointsFile.h"
#include "stored/extraction/RunSpectraReader.h"
#include "stored/datafiles/RunSpectrumFiles.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/RunTraceSpectra.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// The points of the used spectra, filled in time order into buffers reserved at their final size.
class ExtractedPoints {
public:
  ExtractedPoints(std::span<const IsotopePeakExtension> ranges, std::size_t capacity) : ranges_(ranges) {
    points_.hasSeparateFirstIsotope = ranges.size() >= 2;
    points_.xRanges.reserve(ranges.size());
    for (const IsotopePeakExtension& range : ranges) points_.xRanges.push_back(range.mzInterval);
    points_.xValues.reserve(capacity);
    points_.yValues.reserve(capacity);
    if (points_.hasSeparateFirstIsotope) points_.separateFirstIsotopeYValues.reserve(capacity);
  }

  void add(const Spectrum& spectrum) { add(spectrum.startX2().value_or(0.0), spectrumRangeValue(spectrum, ranges_)); }

  void add(double time, const SpectrumRangeValue& value) {
    points_.xValues.push_back(time);
    points_.yValues.push_back(value.value);
    if (points_.hasSeparateFirstIsotope) points_.separateFirstIsotopeYValues.push_back(value.firstRangeValue);
    points_.yMax = std::max(points_.yMax, value.value);
  }

  ChromatographicDataPoints take() { return std::move(points_); }

private:
  std::span<const IsotopePeakExtension> ranges_;
  ChromatographicDataPoints points_;
};

// The spectra of a window still to be read from their files, with the place of each in the window.
struct SpectraToRead {
  std::vector<StoredSpectrumFile> files;
  std::vector<std::size_t> positions;
};

// The m/z window the files of a list of one range are decoded around (as a window sum of a single
// spectrum reads them); none for other lists, whose spectra are decoded whole.
class DecodeWindow {
public:
  static std::optional<DecodeWindow> of(std::span<const IsotopePeakExtension> ranges, const SpectrumModel& model) {
    if (ranges.size() != 1) return std::nullopt;
    const Interval& only = ranges.front().mzInterval;
    const double lo = std::min(only.location, only.end());
    const double hi = std::max(only.location, only.end());
    return DecodeWindow(lo, hi, xUncertaintyOfModelAtX(model, hi));
  }

  // The part of a spectrum's file to decode; none: all its points.
  std::optional<std::pair<double, double>> of(const StoredSpectrumFile& file) const {
    if (!partAroundDecides(file.startX, file.endX, lo_, hi_, u_)) return std::nullopt;
    return std::pair(lo_, hi_);
  }

private:
  DecodeWindow(double lo, double hi, double u) : lo_(lo), hi_(hi), u_(u) {}

  double lo_;
  double hi_;
  double u_;
};

// What reading the spectra of the store of context takes: the services lent to it, whose workers
// read, and the shared reader of their data library's files.
struct LentSpectrumFiles {
  ProcessServices services;
  std::shared_ptr<const RunSpectrumFiles> files;
};

Expected<LentSpectrumFiles> spectrumFilesOf(const ManagedObjectContext& context) {
  std::optional<ProcessServices> services = ProcessServices::of(context);
  std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(&context);
  if (!services || files == nullptr) return unexpected(Error::unsupported("No data library is lent to the store"));
  return LentSpectrumFiles{std::move(*services), std::move(files)};
}

// The range values of the spectra to read for each range list, read in parallel slices, into
// values[list] at their places: every spectrum is decoded once for all lists.
Expected<void> readRangeValues(const ManagedObjectContext& context, const SpectraToRead& toRead,
                               const std::shared_ptr<const SpectrumModel>& model,
                               std::span<const std::span<const IsotopePeakExtension>> lists,
                               std::vector<std::vector<SpectrumRangeValue>>& values) {
  if (toRead.files.empty()) return {};
  Expected<LentSpectrumFiles> lent = spectrumFilesOf(context);
  if (!lent) return unexpected(lent.error());
  const RunSpectraReader reader(lent->services, model, *lent->files);
  RunSpectraReader::Options options;
  if (lists.size() == 1)
    if (const std::optional<DecodeWindow> window = DecodeWindow::of(lists.front(), *model))
      options.decodeWindow = [window = *window](const StoredSpectrumFile& file) { return window.of(file); };
  return reader.read(
      toRead.files,
      [&](std::size_t, std::size_t index, std::span<const XYPoint> points) {
        const StoredSpectrumFile& file = toRead.files[index];
        for (std::size_t list = 0; list < lists.size(); ++list)
          values[list][toRead.positions[index]] =
              spectrumRangeValueOfPoints(points, file.startX, file.endX, *model, lists[list]);
      },
      options);
}

Expected<void> readRangeValues(const ManagedObjectContext& context, const SpectraToRead& toRead,
                               const std::shared_ptr<const SpectrumModel>& model,
                               std::span<const IsotopePeakExtension> ranges, std::vector<SpectrumRangeValue>& values) {
  std::vector<std::vector<SpectrumRangeValue>> perList;
  perList.push_back(std::move(values));
  Expected<void> read = readRangeValues(context, toRead, model, std::span(&ranges, 1), perList);
  values = std::move(perList.front());
  return read;
}

// A file read by its name, not by a position in the run's list of files.
constexpr std::size_t byName = SIZE_MAX;

// The range values of the spectra to read, on the calling thread, each file named by its position in
// the run's list of files (rows) or byName, so that a stretch of reads that checks each kept file once
// (CheckedKeptFiles) finds it again without looking its name up; the points as readRangeValues
// decodes them.
Expected<void> readRangeValuesByPosition(const ManagedObjectContext& context, const SpectraToRead& toRead,
                                         std::span<const std::size_t> rowPositions,
                                         const std::shared_ptr<const RunTraceSpectra>& rows,
                                         const SpectrumModel& model, std::span<const IsotopePeakExtension> ranges,
                                         std::vector<SpectrumRangeValue>& values) {
  if (toRead.files.empty()) return {};
  const std::shared_ptr<const RunSpectrumFiles> files = RunSpectrumFiles::sharedOf(&context);
  if (files == nullptr) return unexpected(Error::unsupported("No data library is lent to the store"));
  const std::optional<DecodeWindow> window = DecodeWindow::of(ranges, model);
  for (std::size_t index = 0; index < toRead.files.size(); ++index) {
    const StoredSpectrumFile& file = toRead.files[index];
    std::vector<XYPoint> points;
    if (!file.relativePath.empty() && file.threshold) {
      Expected<std::shared_ptr<const KeptPointsFile>> kept =
          rowPositions[index] == byName ? files->readKept(file.relativePath)
                                        : files->readKept(file.relativePath, KeptFilePosition{rows, rowPositions[index]});
      if (!kept) return unexpected(kept.error());
      if (*kept != nullptr) {
        const std::optional<std::pair<double, double>> part = window ? window->of(file) : std::nullopt;
        Expected<std::vector<XYPoint>> decoded =
            part ? (*kept)->decodeAround(*file.threshold, model, part->first, part->second)
                 : DataPointsCodec::decode((*kept)->bytes(), *file.threshold, model);
        if (!decoded)
          return unexpected(decoded.error().withContext(
              fmt::format("the data points file \"{}\" cannot be decoded", file.relativePath)));
        points = std::move(*decoded);
      }
    }
    values[toRead.positions[index]] = spectrumRangeValueOfPoints(points, file.startX, file.endX, model, ranges);
  }
  return {};
}

// The spectra at positions 0, steps, 2 steps, ... of the serial links from first up to and
// including last (or the end of the chain), of at most as many spectra as the run's index holds;
// those it lists from first on are loaded ahead.
std::vector<const Spectrum*> sampledChain(Spectrum* first, const Spectrum* last, std::uint64_t steps,
                                          const SpectrumTimeIndex& index) {
  std::vector<const Spectrum*> used;
  std::uint64_t position = 0;
  walkSerialLinks({.from = first, .through = last, .limit = index.size(), .upcoming = spectrumIDsFrom(index, *first)},
                  [&](Spectrum& spectrum) {
                    if (position++ % steps == 0) used.push_back(&spectrum);
                    return true;
                  });
  return used;
}

// The fetch of the run's MS1 spectra starting in [tmin, tmax], by start time.
Expected<FetchRequest> spectraStartingBetween(Chromatogram& run, double tmin, double tmax,
                                              FetchRequest::ResultType resultType) {
  Expected<Predicate> predicate =
      Predicate::withFormat("chromatogramNative == %@ AND startX2 BETWEEN {%@, %@}", {&run, tmin, tmax});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  request.predicate = std::move(*predicate);
  request.sortDescriptors = {SortDescriptor{std::string(Spectrum::Keys::startX2)}};
  request.resultType = resultType;
  return request;
}

Expected<std::vector<ManagedObjectID>> spectrumIDsStartingBetween(Chromatogram& run, double tmin, double tmax) {
  Expected<FetchRequest> request = spectraStartingBetween(run, tmin, tmax, FetchRequest::ResultType::managedObjectID);
  if (!request) return unexpected(request.error());
  return run.managedObjectContext()->executeFetchRequestForObjectIDs(*request);
}

// With each spectrum's start time and file values.
Expected<std::vector<FetchedDictionary>> spectrumRowsStartingBetween(Chromatogram& run, double tmin, double tmax) {
  Expected<FetchRequest> request = spectraStartingBetween(run, tmin, tmax, FetchRequest::ResultType::dictionary);
  if (!request) return unexpected(request.error());
  request->propertiesToFetch = StoredSpectrumFile::propertiesToFetch();
  request->propertiesToFetch.push_back(PropertyToFetch::property(std::string(Spectrum::Keys::startX2)));
  return run.managedObjectContext()->executeFetchRequestForDictionaries(*request);
}

std::vector<ManagedObjectID> everyStepsTh(std::vector<ManagedObjectID> ids, std::uint64_t steps) {
  if (steps < 2) return ids;
  std::vector<ManagedObjectID> kept;
  kept.reserve(ids.size() / steps + 1);
  for (std::size_t i = 0; i < ids.size(); i += steps) kept.push_back(ids[i]);
  return kept;
}

// The loaded spectra of ids in context, by start time.
Expected<ObjectList> spectraWithIDs(ManagedObjectContext& context, std::span<const ManagedObjectID> ids) {
  Expected<Predicate> predicate =
      Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(ids.begin(), ids.end())});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request;
  request.entityName = std::string(Spectrum::entityName);
  request.predicate = std::move(*predicate);
  request.sortDescriptors = {SortDescriptor{std::string(Spectrum::Keys::startX2)}};
  request.returnsObjectsAsFaults = false;
  return context.executeFetchRequest(request);
}

// Adds the points of a chunk read in context; an error when the chunk cannot be read whole.
Expected<void> addChunk(ManagedObjectContext& context, std::span<const ManagedObjectID> chunk,
                        ExtractedPoints& points) {
  const std::uint64_t readErrors = context.readErrorCount();
  Expected<ObjectList> spectra = spectraWithIDs(context, chunk);
  if (!spectra) return unexpected(spectra.error());
  if (spectra->size() != chunk.size())
    return unexpected(Error::notFound(
        fmt::format("{} of the {} spectra of a chunk are no longer there", chunk.size() - spectra->size(), chunk.size())));
  for (ManagedObject* object : *spectra)
    if (const auto* spectrum = dynamic_cast<const Spectrum*>(object)) points.add(*spectrum);
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
  return {};
}

// A window's positions [first, last] in a walk over several windows; empty (first > last) for a
// window read alone.
struct WalkWindow {
  std::size_t first = 1;
  std::size_t last = 0;
  bool holds(std::size_t position) const { return first <= position && position <= last; }
};

// The range values of the spectra to read for each list whose window holds them, into
// values[list] at their places in the window: each spectrum's file fetched once, and decoded whole
// at most once for the lists that need all its points.
Expected<void> readWindowValues(const ManagedObjectContext& context, const SpectraToRead& toRead,
                                const std::shared_ptr<const SpectrumModel>& model,
                                std::span<const RangeListExtraction::WindowedRanges> lists,
                                std::span<const WalkWindow> windows,
                                std::vector<std::vector<SpectrumRangeValue>>& values) {
  if (toRead.files.empty()) return {};
  Expected<LentSpectrumFiles> lent = spectrumFilesOf(context);
  if (!lent) return unexpected(lent.error());
  std::vector<std::optional<DecodeWindow>> decodeWindows;
  for (const RangeListExtraction::WindowedRanges& list : lists)
    decodeWindows.push_back(DecodeWindow::of(list.ranges, *model));
  const RunSpectraReader reader(lent->services, model, *lent->files);
  return reader.readFiles(
      toRead.files,
      [&](std::size_t, std::size_t index, const KeptPointsFile* kept) -> Expected<void> {
        const StoredSpectrumFile& file = toRead.files[index];
        const std::size_t position = toRead.positions[index];
        std::optional<std::vector<XYPoint>> whole;  // decoded once for every list that needs it
        for (std::size_t i = 0; i < lists.size(); ++i) {
          if (!windows[i].holds(position)) continue;
          Expected<std::vector<XYPoint>> points = std::vector<XYPoint>();
          const std::optional<std::pair<double, double>> part =
              decodeWindows[i] ? decodeWindows[i]->of(file) : std::nullopt;
          if (kept != nullptr && part) {
            points = kept->decodeAround(*file.threshold, *model, part->first, part->second);
          } else if (kept != nullptr) {
            if (!whole) {
              Expected<std::vector<XYPoint>> decoded = DataPointsCodec::decode(kept->bytes(), *file.threshold, *model);
              if (!decoded) points = unexpected(decoded.error());
              else whole = std::move(*decoded);
            }
            if (whole) points = *whole;
          }
          if (!points)
            return unexpected(points.error().withContext(
                fmt::format("the data points file \"{}\" cannot be decoded", file.relativePath)));
          values[i][position - windows[i].first] =
              spectrumRangeValueOfPoints(*points, file.startX, file.endX, *model, lists[i].ranges);
        }
        return {};
      },
      {});
}

}  // namespace

bool RangeListExtraction::takesLongWindowPath(double tmin, double tmax) const {
  const double stored = run_.deltaTimeMin().value_or(0.0);
  const double deltaTime = stored > 0.0 ? stored : fallbackDeltaTime;
  return std::round((tmax - tmin) / deltaTime) >= longWindowSpectra;
}

std::optional<Expected<ChromatographicDataPoints>> RangeListExtraction::directPathByPosition(double tmin,
                                                                                            double tmax) const {
  ManagedObjectContext& context = *run_.managedObjectContext();
  const std::uint64_t readErrors = context.readErrorCount();
  const std::optional<TraceSpectraByPosition> open = openTraceSpectraByPosition(run_);
  // Without axis coefficients of the run's model a spectrum may be decoded on a model of its own.
  if (!open || open->model->xAxisModelCoefficients().empty()) return std::nullopt;
  const SpectrumTimeIndex& index = *open->index;
  const RunTraceSpectra& rows = *open->spectra;
  // As spectrumAtTimePoint finds the window's first and last spectrum.
  const auto positionAt = [&](double t) -> std::size_t {
    if (index.size() == 1 || index.timeIndex.front() >= t) return 0;
    return index.positionAtTimePoint(t, run_.caches().lastAccessedSpectrumIndex);
  };
  const std::size_t first = positionAt(tmin);
  const std::size_t last = positionAt(tmax);
  if (last < first) return std::nullopt;  // the walk would run on to the end of the links
  const std::shared_ptr<const SpectrumModel>& model = open->model;
  std::vector<double> times;
  std::vector<SpectrumRangeValue> values;
  SpectraToRead toRead;
  std::vector<std::size_t> rowPositions;  // of the files to read
  const std::size_t step = std::max<std::uint64_t>(steps_, 1);
  for (std::size_t position = first; position <= last; position += step) {
    const ManagedObject* object = context.objectRegisteredForID(rows.spectrumIDs[position]);
    const auto* spectrum = object != nullptr && !object->isFault() ? dynamic_cast<const Spectrum*>(object) : nullptr;
    values.emplace_back();
    if (spectrum == nullptr) {
      times.push_back(rows.startTimes[position]);
      toRead.files.push_back(rows.files[position]);
      toRead.positions.push_back(values.size() - 1);
      rowPositions.push_back(position);
      continue;
    }
    times.push_back(spectrum->startX2().value_or(0.0));
    if (!spectrum->caches().dataArray.empty() || spectrum->spectrumModel() != model) {
      values.back() = spectrumRangeValue(*spectrum, ranges_);
      continue;
    }
    toRead.files.push_back(StoredSpectrumFile::of(*spectrum));
    toRead.positions.push_back(values.size() - 1);
    rowPositions.push_back(byName);  // its values may be other than the row's
  }
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
  // Within a stretch of reads of the same files the calling thread finds them by position at once;
  // otherwise the workers read them in parallel.
  Expected<void> read = CheckedKeptFiles::ofCallingThread() != nullptr
                            ? readRangeValuesByPosition(context, toRead, rowPositions, open->spectra, *model, ranges_, values)
                            : readRangeValues(context, toRead, model, ranges_, values);
  if (!read) return unexpected(read.error());
  ExtractedPoints points(ranges_, values.size());
  for (std::size_t i = 0; i < values.size(); ++i) points.add(times[i], values[i]);
  return points.take();
}

Expected<ChromatographicDataPoints> RangeListExtraction::directPath(double tmin, double tmax) const {
  if (std::optional<Expected<ChromatographicDataPoints>> byPosition = directPathByPosition(tmin, tmax))
    return std::move(*byPosition);
  ManagedObjectContext& context = *run_.managedObjectContext();
  const std::uint64_t readErrors = context.readErrorCount();
  Spectrum* first = spectrumAtTimePoint(run_, tmin);
  if (first == nullptr) {
    if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
    return ExtractedPoints(ranges_, 0).take();
  }
  // No stepping back here: the first spectrum at or after tmax ends the walk.
  const Spectrum* last = spectrumAtTimePoint(run_, tmax);
  const std::vector<const Spectrum*> used = sampledChain(first, last, steps_, *spectrumIndex(run_));
  // Spectra that hold their points decoded (or lie on a model of their own) answer here; the
  // others are read from their files, no spectrum keeping its points.
  const std::shared_ptr<const SpectrumModel> model = run_.spectrumModel();
  std::vector<SpectrumRangeValue> values(used.size());
  SpectraToRead toRead;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const Spectrum& spectrum = *used[i];
    if (model == nullptr || !spectrum.caches().dataArray.empty() || spectrum.spectrumModel() != model) {
      values[i] = spectrumRangeValue(spectrum, ranges_);
      continue;
    }
    toRead.files.push_back(StoredSpectrumFile::of(spectrum));
    toRead.positions.push_back(i);
  }
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
  if (Expected<void> read = readRangeValues(context, toRead, model, ranges_, values); !read) return unexpected(read.error());
  ExtractedPoints points(ranges_, used.size());
  for (std::size_t i = 0; i < used.size(); ++i) points.add(used[i]->startX2().value_or(0.0), values[i]);
  return points.take();
}

Expected<std::vector<std::optional<ChromatographicDataPoints>>> RangeListExtraction::directPaths(
    Chromatogram& run, std::span<const WindowedRanges> lists) {
  std::vector<std::optional<ChromatographicDataPoints>> answers(lists.size());
  ManagedObjectContext& context = *run.managedObjectContext();
  const std::uint64_t readErrors = context.readErrorCount();
  const std::shared_ptr<const SpectrumTimeIndex> index = spectrumIndex(run);
  // Each window's first and last spectrum as directPath finds them, and the walk over all of them:
  // from the first that lies earliest in the index through the last that lies latest.
  std::vector<std::pair<Spectrum*, const Spectrum*>> ends(lists.size(), {nullptr, nullptr});
  Spectrum* from = nullptr;
  const Spectrum* through = nullptr;
  std::size_t fromLeft = 0;
  std::size_t throughLeft = SIZE_MAX;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    Spectrum* first = spectrumAtTimePoint(run, lists[i].tmin);
    const Spectrum* last = first != nullptr ? spectrumAtTimePoint(run, lists[i].tmax) : nullptr;
    if (last == nullptr) continue;
    const std::size_t firstLeft = spectrumIDsFrom(*index, *first).size();
    const std::size_t lastLeft = spectrumIDsFrom(*index, *last).size();
    if (firstLeft == 0 || lastLeft == 0) continue;
    ends[i] = {first, last};
    if (firstLeft > fromLeft) {
      fromLeft = firstLeft;
      from = first;
    }
    if (lastLeft < throughLeft) {
      throughLeft = lastLeft;
      through = last;
    }
  }
  if (from == nullptr) return answers;
  const std::vector<const Spectrum*> used = sampledChain(from, through, 1, *index);
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);

  std::unordered_map<const Spectrum*, std::size_t> positions;
  for (std::size_t position = 0; position < used.size(); ++position) positions.emplace(used[position], position);
  std::vector<WalkWindow> windows(lists.size());
  std::vector<std::vector<SpectrumRangeValue>> values(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const auto first = positions.find(ends[i].first);
    const auto last = positions.find(ends[i].second);
    if (first == positions.end() || last == positions.end() || first->second > last->second) continue;
    windows[i] = {first->second, last->second};
    values[i].resize(last->second - first->second + 1);
  }
  // Spectra that hold their points decoded (or lie on a model of their own) answer here; the
  // others are read from their files, no spectrum keeping its points.
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  SpectraToRead toRead;
  for (std::size_t position = 0; position < used.size(); ++position) {
    if (std::none_of(windows.begin(), windows.end(), [&](const WalkWindow& window) { return window.holds(position); }))
      continue;
    const Spectrum& spectrum = *used[position];
    if (model == nullptr || !spectrum.caches().dataArray.empty() || spectrum.spectrumModel() != model) {
      for (std::size_t i = 0; i < lists.size(); ++i)
        if (windows[i].holds(position))
          values[i][position - windows[i].first] = spectrumRangeValue(spectrum, lists[i].ranges);
      continue;
    }
    toRead.files.push_back(StoredSpectrumFile::of(spectrum));
    toRead.positions.push_back(position);
  }
  if (std::optional<Error> failed = context.readErrorSince(readErrors)) return unexpected(*failed);
  if (Expected<void> read = readWindowValues(context, toRead, model, lists, windows, values); !read)
    return unexpected(read.error());
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (values[i].empty()) continue;
    ExtractedPoints points(lists[i].ranges, values[i].size());
    for (std::size_t j = 0; j < values[i].size(); ++j)
      points.add(used[windows[i].first + j]->startX2().value_or(0.0), values[i][j]);
    answers[i] = points.take();
  }
  return answers;
}

Expected<ChromatographicDataPoints> RangeListExtraction::chunkedPath(double tmin, double tmax) const {
  const std::shared_ptr<const SpectrumModel> model = run_.spectrumModel();
  if (model == nullptr) return chunkedPathThroughObjects(tmin, tmax);
  Expected<std::vector<ChromatographicDataPoints>> points =
      chunkedPathsOnModel(run_, model, std::span(&ranges_, 1), steps_, tmin, tmax);
  if (!points) return unexpected(points.error());
  return std::move(points->front());
}

Expected<std::vector<ChromatographicDataPoints>> RangeListExtraction::chunkedPaths(
    Chromatogram& run, std::span<const std::span<const IsotopePeakExtension>> lists, std::uint64_t steps, double tmin,
    double tmax) {
  const std::shared_ptr<const SpectrumModel> model = run.spectrumModel();
  if (model != nullptr) return chunkedPathsOnModel(run, model, lists, steps, tmin, tmax);
  std::vector<ChromatographicDataPoints> points;
  points.reserve(lists.size());
  for (const std::span<const IsotopePeakExtension> ranges : lists) {
    Expected<ChromatographicDataPoints> one = RangeListExtraction(run, ranges, steps).chunkedPathThroughObjects(tmin, tmax);
    if (!one) return unexpected(one.error());
    points.push_back(std::move(*one));
  }
  return points;
}

Expected<std::vector<ChromatographicDataPoints>> RangeListExtraction::chunkedPathsOnModel(
    Chromatogram& run, const std::shared_ptr<const SpectrumModel>& model,
    std::span<const std::span<const IsotopePeakExtension>> lists, std::uint64_t steps, double tmin, double tmax) {
  // The times and files of the window in one fetch, in the caller's context so that both paths
  // read the same view (its unsaved changes included); then no stored object is read.
  Expected<std::vector<FetchedDictionary>> rows = spectrumRowsStartingBetween(run, tmin, tmax);
  if (!rows) return unexpected(rows.error());
  SpectraToRead toRead;
  std::vector<double> times;
  for (std::size_t i = 0; i < rows->size(); i += steps) {
    times.push_back(numberOfFetchedRow((*rows)[i], Spectrum::Keys::startX2).value_or(0.0));
    toRead.files.push_back(StoredSpectrumFile::ofRow((*rows)[i]));
    toRead.positions.push_back(toRead.positions.size());
  }
  rows->clear();
  std::vector<std::vector<SpectrumRangeValue>> values(lists.size(), std::vector<SpectrumRangeValue>(times.size()));
  if (Expected<void> read = readRangeValues(*run.managedObjectContext(), toRead, model, lists, values); !read)
    return unexpected(read.error().withContext("the spectra of the window could not be read"));
  std::vector<ChromatographicDataPoints> points;
  points.reserve(lists.size());
  for (std::size_t list = 0; list < lists.size(); ++list) {
    ExtractedPoints extracted(lists[list], times.size());
    for (std::size_t i = 0; i < times.size(); ++i) extracted.add(times[i], values[list][i]);
    points.push_back(extracted.take());
  }
  return points;
}

Expected<ChromatographicDataPoints> RangeListExtraction::chunkedPathThroughObjects(double tmin, double tmax) const {
  Expected<std::vector<ManagedObjectID>> found = spectrumIDsStartingBetween(run_, tmin, tmax);
  if (!found) return unexpected(found.error());
  const std::vector<ManagedObjectID> ids = everyStepsTh(std::move(*found), steps_);
  ExtractedPoints points(ranges_, ids.size());
  if (ids.empty()) return points.take();
  // A child of the caller's context, so that both paths read the same view (its unsaved changes
  // included) and a worker needs no main thread; the caller's block serves the child's requests.
  ManagedObjectContext chunkContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  chunkContext.setParentContext(run_.managedObjectContext());
  const std::span<const ManagedObjectID> all(ids);
  for (std::size_t start = 0; start < all.size(); start += chunk_) {
    const std::span<const ManagedObjectID> chunk = all.subspan(start, std::min(chunk_, all.size() - start));
    Expected<void> added = chunkContext.performAndWait([&] {
      Expected<void> chunkAdded = addChunk(chunkContext, chunk, points);
      chunkContext.reset();
      return chunkAdded;
    });
    if (!added)
      return unexpected(added.error().withContext(
          fmt::format("the spectra {} to {} of the window could not be read", start + 1, start + chunk.size())));
  }
  return points.take();
}

}  // namespace tessivane
