/*
 * Swaps the points of the spectrum a pane shows, either for points handed in or for a smoothed
 * version of its own, and has the pane's manager draw the result. Both ways end in a data file
 * written for the spectrum, and drawing follows only after a successful write. Smoothing and its
 * undo form a cycle: smoothing registers the undo, and the undo registers a fresh smoothing as its
 * counterpart. Whether the shown spectrum is permanent decides what an undo must carry, the
 * identity of the untouched spectrum or the former points themselves. No state is kept here
 * between calls; the shown spectrum is asked of the manager each time.
 */
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"

#include <filesystem>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "numerics/Smoothing.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSingleDataFile.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/ShownSpectrumRules.h"

namespace tessivane {

namespace {

// A spectrum with exactly this many points counts as a placeholder, whatever the points are, so
// the range it was shown over is not kept for the points that replace it.
constexpr std::size_t placeholderPointCount = 4;
constexpr std::int64_t smoothingErrorCode = DisplaysErrorCodes::code("spectrumNotSmoothed");

// Writes the points as the spectrum's data: beside its present file under fileName, or, for a
// spectrum that has none yet, in its run's derived data.
Expected<void> writePoints(SpectrumSingle& spectrum, std::span<const double> xValues, std::span<const double> yValues,
                           std::string_view fileName) {
  // A missing path and an empty one are treated alike: there is no present file to write beside,
  // so the run has to supply the folder. Without a run the points have nowhere to go and an error
  // is answered before anything is written.
  if (spectrum.dataFileRelativePath().value_or(std::string()).empty()) {
    Chromatogram* run = spectrum.chromatogram();
    if (run == nullptr) return unexpected(Error::unsupported("A spectrum without data file or run has no place for points."));
    Expected<std::string> path = derivedSpectrumRelativePath(*run, fileName);
    if (!path) return unexpected(path.error());
    return spectrum.importPointsWithXValuesYValuesToRelativeFilePath(xValues, yValues, *path);
  }
  return replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(spectrum, xValues, yValues, fileName);
}

// The smoothing error shown to the user, with its reason.
void reportSmoothingFailure(const Error& reason, ReportSink& sink) {
  // Wraps the underlying reason in an error of the displays' own domain and code, so that each
  // failed smoothing reaches the user under the same message whichever step failed. The same error
  // goes to the log.
  const Error error = customErrorWithDomainCodeErrorMessage(reason, std::string(tessivaneErrorDomain), smoothingErrorCode,
                                                            std::string(SpectrumPanePoints::smoothingErrorMessage));
  logWarning(displaysLogCategory, error.message());
  presentErrorWithMessage(error, std::string(SpectrumPanePoints::smoothingErrorMessage), sink);
}

}  // namespace

SpectrumPanePoints::SpectrumPanePoints(Spectrum_DisplayManager& manager) : manager_(manager) {}

Expected<void> SpectrumPanePoints::redisplaySpectrumWithXValues(std::span<const double> xValues,
                                                                std::span<const double> yValues, std::string_view dataFileName,
                                                                std::optional<double> deltaXMin) {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return unexpected(Error::unsupported("The pane shows no spectrum to take the points."));
  // Only a trace has a smallest x step; for another kind of spectrum a given deltaXMin is ignored.
  if (auto* trace = dynamic_cast<ChromatogramSpectrum*>(shown); trace != nullptr && deltaXMin) trace->setDeltaXMin(deltaXMin);
  // The shown range and the old point count must be read before the write, which replaces the
  // points they describe. Read afterwards, the count would be that of the new points and a
  // placeholder would no longer be recognised.
  const Rect bounds = manager_.displayedDataBounds();
  const bool keepsRange = !isZeroRect(bounds) && shown->dataArray().size() != placeholderPointCount;
  if (Expected<void> written = writePoints(*shown, xValues, yValues, dataFileName); !written) {
    logError(displaysLogCategory, "The points of the shown spectrum were not replaced: " + written.error().message());
    return written;
  }
  if (DisplayPane* pane = manager_.viewIfLoaded()) pane->displayTitleOfContent();
  // These ends are read after the write and so belong to the new points. With 400 to 800 shown,
  // new points from 300 to 900 keep the zoom, while points from 500 to 900 lead to a full drawing.
  // A spectrum without a start or end is also drawn whole.
  const std::optional<double> startX = shown->startX();
  const std::optional<double> endX = shown->endX();
  if (keepsRange && startX && endX && coversShownRange(*startX, *endX, bounds))
    manager_.drawSpectrumFromXToXConsideringLabels(bounds.x, bounds.maxX(), true);
  else
    manager_.drawSpectrum();
  return {};
}

// Everything that can fail without touching the spectrum comes first: the point count, the
// smoothing itself and the file name. Only then is a copy made or a file written. The undo is
// registered after the write has succeeded, so a failed smoothing leaves no undo step behind.
void SpectrumPanePoints::smoothSpectrum(UndoManager* undo, ReportSink& sink) {
  SpectrumSingle* shown = manager_.spectrum();
  SpectrumView* view = manager_.spectrumView();
  if (shown == nullptr || view == nullptr) return;
  const std::vector<XYPoint> points = shown->dataArray();
  // The box must be smaller than the spectrum: 5 points are refused, 6 are smoothed.
  if (points.size() <= static_cast<std::size_t>(smoothingBoxWidth))
    return reportSmoothingFailure(Error::invalidArgument(fmt::format("The spectrum has {} points; smoothing takes more than {}.",
                                                                     points.size(), smoothingBoxWidth)),
                                  sink);
  std::vector<double> xValues;
  std::vector<double> yValues;
  xValues.reserve(points.size());
  yValues.reserve(points.size());
  for (const XYPoint& point : points) xValues.push_back(point.x), yValues.push_back(point.y);
  Expected<std::vector<double>> smoothed = savitzkyGolaySmoothingOfFloatX(xValues, yValues, smoothingBoxWidth, smoothingPolynomialOrder);
  if (!smoothed) return reportSmoothingFailure(smoothed.error(), sink);
  // Only the last part of the path is kept, since the replacing function takes a bare file name.
  // It serves twice: as the base of the smoothed file's name and, for a spectrum changed in place,
  // as the name an undo writes back to.
  const std::string fileName = std::filesystem::path(shown->dataFileRelativePath().value_or(std::string())).filename().string();
  if (fileName.empty()) return reportSmoothingFailure(Error::unsupported("The spectrum has no data file."), sink);

  SmoothingUndoData undoData;
  SpectrumSingle* target = shown;
  // A permanent spectrum keeps its points, so its ID is enough to bring it back; the view is
  // switched to the copy, which takes the smoothed points. Another spectrum is overwritten in
  // place, so its points and file name must travel with the undo.
  if (shown->isPermanent()) {
    Expected<SpectrumSingle*> copy = shown->objectStoreCopy();
    if (!copy) return reportSmoothingFailure(copy.error(), sink);
    target = *copy;
    undoData.spectrumID = shown->objectID();
    view->setSpectrum(target);
  } else {
    // The x values are copied because the write below still needs them. The y values can be moved,
    // as from here on only the smoothed ones are used.
    undoData.xValues = xValues;
    undoData.yValues = std::move(yValues);
    undoData.spectrumDataFileName = fileName;
  }
  if (Expected<void> written = replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(*target, xValues, *smoothed,
                                                                                       smoothedDataFileName(fileName));
      !written) {
    if (target != shown) view->setSpectrum(shown);  // the display-only copy goes with its view
    return reportSmoothingFailure(written.error(), sink);
  }
  if (undo != nullptr) {
    // The undo step can outlive the pane, so it holds the manager weakly and does nothing once
    // that is gone. The report sink is looked up when the undo runs instead of capturing the
    // reference passed to this call.
    std::weak_ptr<DisplayPane_DisplayManager> weak = manager_.weak_from_this();
    undo->registerUndo(&manager_, [weak, undoData, undo] {
      auto manager = std::dynamic_pointer_cast<Spectrum_DisplayManager>(weak.lock());
      if (manager == nullptr) return;
      manager->points().undoSmoothSpectrumWithData(undoData, undo, reportSinkOf(manager->environment().mainContext));
    });
    undo->setActionName(std::string(smoothingActionName));
  }
  manager_.redrawSpectrum();
}

// Takes back one smoothing in the way its data asks for: with a spectrum ID the view returns to
// that spectrum, without one the old points are written into the spectrum now shown. If either
// fails, the method returns before registering a redo or redrawing, and the smoothed points stay
// on display.
void SpectrumPanePoints::undoSmoothSpectrumWithData(const SmoothingUndoData& data, UndoManager* undo, ReportSink& sink) {
  SpectrumView* view = manager_.spectrumView();
  SpectrumSingle* shown = manager_.spectrum();
  if (view == nullptr || shown == nullptr) return;
  if (data.spectrumID) {
    ManagedObjectContext* context = view->managedObjectContext();
    // A view without a store is turned into an error here, so that it, a failed lookup and an
    // object of another type all end in the same null check below.
    Expected<ManagedObject*> before = context != nullptr ? context->existingObjectWithID(*data.spectrumID)
                                                         : Expected<ManagedObject*>(unexpected(Error::unsupported("no store")));
    auto* acquired = before ? dynamic_cast<SpectrumSingle*>(*before) : nullptr;
    if (acquired == nullptr) {
      logError(displaysLogCategory, "The spectrum shown before smoothing is gone; the smoothed copy stays.");
      return;
    }
    view->setSpectrum(acquired);
  } else if (Expected<void> written = replaceDataPointsWithXValuesAndYValuesWithNewDataFileName(
                 *shown, data.xValues, data.yValues, data.spectrumDataFileName);
             !written) {
    logError(displaysLogCategory, "The points before smoothing were not written back: " + written.error().message());
    presentErrorWithMessage(written.error(), "The smoothing could not be undone.", sink);
    return;
  }
  if (undo != nullptr) {
    std::weak_ptr<DisplayPane_DisplayManager> weak = manager_.weak_from_this();
    // Redo carries no points: it smooths whatever is shown then, which is the restored spectrum,
    // and that call registers the next undo. For a permanent spectrum this means a new copy on
    // each redo.
    undo->registerUndo(&manager_, [weak, undo] {
      auto manager = std::dynamic_pointer_cast<Spectrum_DisplayManager>(weak.lock());
      if (manager != nullptr) manager->points().smoothSpectrum(undo, reportSinkOf(manager->environment().mainContext));
    });
  }
  manager_.redrawSpectrum();
}

}  // namespace tessivane
