// ChromatogramDerivedTraces - traces and placeholder spectra derived from a run and stored like spectra.
#include "stored/runs/ChromatogramDerivedTraces.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/LogCategory.h"
#include "stored/PrecursorSelection.h"
#include "stored/SpectrumSingle.h"
#include "stored/datafiles/DataPointsPreparation.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/runs/LinkedSpectraTrace.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {

// Four points from x0 to the end of the reference spectra (any one of them; 100 below 1).
std::vector<XYPoint> flatSpectrumPoints(const std::shared_ptr<const SpectrumModel>& model,
                                        const std::vector<SpectrumSingle*>& reference) {
  // Without a model the flat line starts at 0.
  const double x0 = model ? model->xForIndex(0) : 0.0;
  // Only the first reference spectrum is read, and no maximum over the others is taken. An empty
  // list or a missing end counts as 0 and so falls into the 100 of the next line.
  double x1 = reference.empty() ? 0.0 : reference.front()->endX().value_or(0.0);
  if (x1 < 1.0) x1 = 100.0;
  const double w = x1 - x0;
  // The two inner points sit close to the ends and hold the line near zero between them. From x0 =
  // 100 to x1 = 1100, w is 1000 and the points lie at 100, 110, 1099 and 1100.
  return {{x0, 1.0}, {x0 + 0.01 * w, 0.001}, {x1 - 0.001 * w, 0.001}, {x1, 1.0}};
}

struct SplitPoints {
  std::vector<double> x;
  std::vector<double> y;
};

// The import calls take x and y as separate lists, so both are filled in the order of points and
// have equal length.
SplitPoints split(const std::vector<XYPoint>& points) {
  SplitPoints values;
  for (const XYPoint& point : points) {
    values.x.push_back(point.x);
    values.y.push_back(point.y);
  }
  return values;
}

// The library-relative path of row's new file of the kind name in the run's "derived" folder;
// nullopt (logged) without one.
std::optional<std::string> derivedFilePath(Chromatogram& run, std::string_view name, const ManagedObject& row) {
  // The path is made for a given row, so callers insert the row first and ask for its path
  // afterwards.
  Expected<std::string> path = derivedDataFileRelativePath(run, name, row);
  if (path) return *path;
  logError(storedLogCategory,
           fmt::format("No folder for the derived data of a chromatogram. Reason: {}", path.error().description()));
  return std::nullopt;
}

// The failure ends here in the log, which is why callers go on and still return their object when
// its file could not be written.
void logFailedWrite(const Expected<void>& written) {
  if (!written)
    logError(storedLogCategory,
             fmt::format("Failure to store a derived spectrum. Reason: {}", written.error().description()));
}

// Inserts a row into the run's own context and ties it to the run through chromatogramDerived. A
// null result has already been logged, so callers just pass it on.
template <typename T>
T* insertDerived(Chromatogram& run, std::string_view entity) {
  Expected<T*> inserted = run.managedObjectContext()->insertNewObject<T>(entity);
  if (!inserted) {
    logError(storedLogCategory,
             fmt::format("A derived spectrum could not be made. Reason: {}", inserted.error().description()));
    return nullptr;
  }
  (*inserted)->setChromatogramDerived(&run);
  return *inserted;
}

// The start shared by the traces: a row with the run's polarity and its describing text. An
// isFragment of nullopt leaves that attribute untouched, which differs from passing false.
ChromatogramSpectrum* newTrace(Chromatogram& run, std::string selectionInfo, std::optional<bool> isFragment) {
  auto* trace = insertDerived<ChromatogramSpectrum>(run, "ChromatogramSpectrum");
  if (trace == nullptr) return nullptr;
  trace->setPolarity(run.spectrumPolarity());
  if (isFragment) trace->setIsFragmentChromatogram(*isFragment);
  trace->setSelectionInfo(std::move(selectionInfo));
  return trace;
}

// Writes points with zero intensities kept, now, and marks the placeholder as empty.
void writePlaceholder(Chromatogram& run, SpectrumSingle& spectrum, const std::vector<XYPoint>& points,
                      std::string_view fileName) {
  // Without a path the file is skipped, but the zeros below are still set, so the row counts as
  // empty either way.
  if (std::optional<std::string> path = derivedFilePath(run, fileName, spectrum)) {
    const SplitPoints values = split(points);
    logFailedWrite(importPointsWithXValuesYValuesWithZeroIntensityPointsToRelativeFilePathSaveOperationQueue(
        spectrum, values.x, values.y, ZeroIntensityPoints::kept, *path, nullptr));
  }
  // The written points have ends above zero (1.0 or 1e-10), so these values are not the statistics
  // of the points. They are set after the import so that they stand whatever it leaves in the
  // attributes.
  spectrum.setYMax(0.0);
  spectrum.setYMin(0.0);
  spectrum.setYSum(0.0);
}

// The points moved to the grid's x of their indexes, each on an index of its own and in their
// order; the ends keep theirs where they can. On a time grid coarser than a thousandth of the run
// the placeholder's zeros would share an index with its ends and be lost in them.
std::vector<XYPoint> onOwnGridIndexes(std::vector<XYPoint> points, const SpectrumModel& grid) {
  std::vector<std::int64_t> indexes;
  for (const XYPoint& point : points) indexes.push_back(static_cast<std::int64_t>(grid.indexForX(point.x)));
  // From the back, each inner index is pushed below the one after it. The last index has no
  // successor and stays, and the first is not visited. Indexes 0, 0, 100, 100 become 0, 0, 99,
  // 100.
  for (std::size_t k = indexes.size(); k-- > 1;)
    if (k + 1 < indexes.size()) indexes[k] = std::min(indexes[k], indexes[k + 1] - 1);
  // From the front, each index is raised above the one before it, so 0, 0, 99, 100 becomes 0, 1,
  // 99, 100. This pass has the last word: on a grid so short that the indexes are 0, 0, 1, 1, the
  // result is 0, 1, 2, 3 and the end moves out.
  for (std::size_t k = 1; k < indexes.size(); ++k) indexes[k] = std::max(indexes[k], indexes[k - 1] + 1);
  // Only x changes; each point keeps its intensity.
  for (std::size_t k = 0; k < points.size(); ++k) points[k].x = grid.xForIndex(indexes[k]);
  return points;
}

// The flat placeholder of a trace, written on the trace's time grid and kept with it.
void writeTracePlaceholder(Chromatogram& run, ChromatogramSpectrum& trace) {
  trace.keepTimeGridOfWrittenPoints();
  std::vector<XYPoint> points = nullChromatogramData(run);
  // A trace without a grid is written at the unmoved times.
  if (const std::shared_ptr<const SpectrumModel> grid = trace.describingSpectrumModel())
    points = onOwnGridIndexes(std::move(points), *grid);
  writePlaceholder(run, trace, points, "nullChromatogram");
}

// Builds a trace by following the linked spectra from first, with count taken from the
// relationship they belong to, and taking one value from each. The trace is returned even when its
// file has no path or fails to be written.
ChromatogramSpectrum* traceOfSpectra(Chromatogram& run, Spectrum* first, std::size_t count, LinkedSpectraValue value,
                                     std::string selectionInfo, bool isFragment, std::string_view fileName) {
  // For a run's main spectra isFragment stays unset here, while nullChromatogram sets it to false.
  ChromatogramSpectrum* trace =
      newTrace(run, std::move(selectionInfo), isFragment ? std::optional<bool>(true) : std::nullopt);
  if (trace == nullptr) return nullptr;
  const double marker =
      value == LinkedSpectraValue::ySum ? ChromatogramSpectrum::totalIonMarker : ChromatogramSpectrum::basePeakMarker;
  // On these traces both ends of the second x range hold the same marker, which tells the kind of
  // trace and is not a range. Any value other than ySum gets the base peak marker.
  trace->setStartX2(marker);
  trace->setEndX2(marker);
  const std::vector<XYPoint> points = traceOfLinkedSpectra(first, count, value);
  if (std::optional<std::string> path = derivedFilePath(run, fileName, *trace)) {
    const SplitPoints values = split(points);
    logFailedWrite(trace->importPointsWithXValuesYValuesToRelativeFilePath(values.x, values.y, *path));
  }
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return trace;
}

}  // namespace

// Unlike its siblings this does not go through traceOfSpectra: the points come ready packed from
// basePeakChromatogramData and are imported in that form.
ChromatogramSpectrum* basePeakChromatogram(Chromatogram& run) {
  ChromatogramSpectrum* trace = newTrace(run, "base peak chromatogram", std::nullopt);
  if (trace == nullptr) return nullptr;
  trace->setStartX2(ChromatogramSpectrum::basePeakMarker);
  trace->setEndX2(ChromatogramSpectrum::basePeakMarker);
  if (std::optional<std::string> path = derivedFilePath(run, "basePeakChromatogram", *trace)) {
    // A run without spectra gives no pairs, and then no file.
    Expected<bool> written = trace->importDataPointsDataToRelativeFilePath(basePeakChromatogramData(run), *path);
    // Only an error is logged. A false result passes silently, as a run without spectra is no
    // failure.
    if (!written) logFailedWrite(unexpected(written.error()));
  }
  ignoreResult(run.managedObjectContext()->processPendingChanges(), "a delete rule that refuses fails the next save, where it is reported");
  return trace;
}

ChromatogramSpectrum* totalIonChromatogram(Chromatogram& run) {
  return traceOfSpectra(run, firstSpectrum(run), run.spectrum().size(), LinkedSpectraValue::ySum,
                        "total ion chromatogram", false, "totalIonChromatogram");
}

ChromatogramSpectrum* basePeakFragmentChromatogram(Chromatogram& run) {
  // An unset flag counts as false. The test comes before any insert, so no row is left behind.
  if (!run.parallelFragmentation().value_or(false)) return nullptr;
  return traceOfSpectra(run, firstFragmentSpectrum(run), run.fragmentSpectrum().size(), LinkedSpectraValue::yMax,
                        "base peak fragment chromatogram", true, "basePeakFragmentChromatogram");
}

// Differs from the base peak fragment trace in summing each spectrum, which also selects the total
// ion marker.
ChromatogramSpectrum* totalFragmentIonChromatogram(Chromatogram& run) {
  if (!run.parallelFragmentation().value_or(false)) return nullptr;
  return traceOfSpectra(run, firstFragmentSpectrum(run), run.fragmentSpectrum().size(), LinkedSpectraValue::ySum,
                        "total ion fragment chromatogram", true, "totalFragmentIonChromatogram");
}

// Carries no marker in its second x range; its text and its isFragment of false set it apart.
ChromatogramSpectrum* nullChromatogram(Chromatogram& run) {
  ChromatogramSpectrum* trace = newTrace(run, "null chromatogram", false);
  if (trace != nullptr) writeTracePlaceholder(run, *trace);
  return trace;
}

ChromatogramSpectrum* nullFragmentChromatogram(Chromatogram& run) {
  ChromatogramSpectrum* trace = newTrace(run, "null fragment chromatogram", true);
  if (trace != nullptr) writeTracePlaceholder(run, *trace);
  return trace;
}

Spectrum* nullSpectrum(Chromatogram& run) {
  auto* spectrum = insertDerived<Spectrum>(run, "Spectrum");
  if (spectrum == nullptr) return nullptr;
  spectrum->setIsPermanent(false);
  // The polarity is fixed here, whereas traces take theirs from the run.
  spectrum->setPolarity(true);
  writePlaceholder(run, *spectrum, nullSpectrumDataPoints(run), "nullSpectrum");
  return spectrum;
}

FragmentSpectrum* nullFragmentSpectrumForPrecursors(Chromatogram& run,
                                                    const std::vector<PrecursorSelection*>& precursors) {
  const std::vector<XYPoint> points = nullFragmentSpectrumDataPoints(run);
  auto* spectrum = insertDerived<FragmentSpectrum>(run, "FragmentSpectrum");
  if (spectrum == nullptr) return nullptr;
  spectrum->setIsPermanent(false);
  spectrum->setPolarity(true);
  // A link that is refused is logged and the remaining precursors are still tried.
  for (PrecursorSelection* precursor : precursors)
    if (Expected<void> linked = spectrum->mutablePrecursorSelections().insert(precursor); !linked)
      logError(storedLogCategory, linked.error().description());
  writePlaceholder(run, *spectrum, points, "nullFragmentSpectrum");
  return spectrum;
}

std::vector<XYPoint> nullChromatogramData(const Chromatogram& run) {
  const Interval span = run.timeSpan();
  const double start = span.location;
  // A length of 0 would put all four points on one time.
  const double length = span.length == 0 ? 1.0 : span.length;
  // A run from 2 with length 30 gives the times 2, 2.03, 31.97 and 32.
  return {{start, 1e-10}, {start + 0.001 * length, 0.0}, {start + 0.999 * length, 0.0}, {start + length, 1e-10}};
}

// The same points as two lists. yMax keeps its default of 0, as on a stored placeholder, although
// the end points hold 1e-10.
NullChromatogramDataPoints nullChromatogramDataPoints(const Chromatogram& run) {
  NullChromatogramDataPoints points;
  for (const XYPoint& point : nullChromatogramData(run)) {
    points.xValues.push_back(point.x);
    points.yValues.push_back(point.y);
  }
  return points;
}

std::vector<XYPoint> nullSpectrumDataPoints(const Chromatogram& run) {
  std::vector<SpectrumSingle*> reference = run.spectrum();
  // With fewer than three spectra the fragment spectra replace the list, even when there are none
  // of them; the end is then 100. The start still comes from the MS1 model.
  if (reference.size() < 3) reference = run.fragmentSpectrum();
  return flatSpectrumPoints(run.spectrumModel(), reference);
}

// The mirror image of nullSpectrumDataPoints, with the fragment spectra preferred and the start
// taken from the fragment model.
std::vector<XYPoint> nullFragmentSpectrumDataPoints(const Chromatogram& run) {
  std::vector<SpectrumSingle*> reference = run.fragmentSpectrum();
  if (reference.size() < 3) reference = run.spectrum();
  return flatSpectrumPoints(run.fragmentSpectrumModel(), reference);
}

// The counts are set from the relationships as they stand at the call, so later changes to the
// spectra need another call.
void refreshMembersCount(Chromatogram& run) {
  run.setNumberOfSpectra(static_cast<std::int64_t>(run.spectrum().size()));
  run.setNumberOfFragmentSpectra(static_cast<std::int64_t>(run.fragmentSpectrum().size()));
}

}  // namespace tessivane
