/*
 * Turns the spectrum a pane shows into files, or into a centroided copy in a new pane. The methods
 * look up the spectrum, or its run, when they are called, and leave the writing to ExportActions
 * or RunExportSheets. What runs after a panel has ended works from a guarded pointer or an object
 * ID, because the pane or the run may be gone by then. Centroiding is the path that changes the
 * store: peaks are computed, a new stored spectrum is made from them, its context is saved, and
 * after that a pane is opened for it.
 */
#include "tessivane/displays/spectrum/SpectrumDisplayExports.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>
#include <filesystem>

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/CentroidingWorkObjects.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "stored/spectra/SpectrumSingleCopies.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {

namespace {

// Shared by the two failures that carry an error of their own, computing the centroids and making
// the copy; a failed save has its own alert, warnNotSaved.
constexpr std::int64_t centroidingErrorCode = DisplaysErrorCodes::code("shownSpectrumNotCentroided");
constexpr std::string_view centroidingErrorMessage = "Error when centroiding a spectrum";

// The run by its ID once a panel has ended: nullptr when it has gone meanwhile.
Chromatogram* existingRun(ManagedObjectContext* context, const ManagedObjectID& runID) {
  if (context == nullptr) return nullptr;
  // A failed lookup and an object of another type both end as nullptr, so a caller has one case to
  // test.
  return dynamic_cast<Chromatogram*>(context->existingObjectWithID(runID).value_or(nullptr));
}

// Takes a new spectrum that could not be saved out of its context, with its data file.
void discardNewSpectrum(SpectrumSingle& spectrum) {
  // Context and file path are read before the deletion, because the object should not be asked for
  // them afterwards.
  ManagedObjectContext* context = spectrum.managedObjectContext();
  const std::optional<std::filesystem::path> file = spectrum.dataFileURL();
  // The one object is deleted and the context is not rolled back, so other unsaved changes in it
  // are not thrown away along with it.
  if (context != nullptr) ignoreResult(context->deleteObject(&spectrum), "the spectrum is new: nothing refers to it yet");
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal; a file that is already
  // gone or cannot be removed is passed over in silence.
  if (file) std::filesystem::remove(*file, ignored);
}

void informAlreadyCentroided(QWidget* window) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QStringLiteral("The spectrum is already centroided."));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, [](int) {});
}

void warnNotSaved() {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(QStringLiteral("The spectrum has not been centroided !"));
  alert->setInformativeText(QStringLiteral("The centroided spectrum could not be saved."));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(nullptr, [](int) {});
}

// Grid positions come as doubles. The fraction is cut off and anything not above zero gives 0, so
// 2.9 becomes 2 and -1.0 becomes 0; casting a negative double straight to an unsigned type would
// be undefined.
std::size_t gridIndex(double coordinate) { return coordinate > 0.0 ? static_cast<std::size_t>(coordinate) : 0; }

}  // namespace

SpectrumDisplayExports::SpectrumDisplayExports(Spectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

void SpectrumDisplayExports::exportChromatogramMZMLFile() {
  SpectrumSingle* shown = manager_.spectrum();
  ExportActions* actions = manager_.environment().exportActions;
  // The mzML export writes the whole run, so a spectrum that belongs to no run gives nothing here,
  // while saveSpectrum below needs no run.
  if (shown == nullptr || shown->chromatogram() == nullptr || actions == nullptr) return;
  actions->exportChromatogramInMZMLFormat(shown->chromatogram());
}

void SpectrumDisplayExports::exportMascotMGFFile() {
  Chromatogram* run = pane_.chromatogramOfShownSpectrum();
  // Stays in place when there is no run, so that the sheet code gets a callable in either case.
  // With a run it is replaced by a lookup by ID, since a plain pointer to the run could dangle if
  // the run were deleted while the panel is open.
  RunExportSheets::RunAgain again = [] { return static_cast<Chromatogram*>(nullptr); };
  if (run != nullptr)
    again = [context = run->managedObjectContext(), runID = run->objectID()] { return existingRun(context, runID); };
  RunExportSheets::exportFragmentSpectraAsMGF(pane_.window(), manager_.environment().exportActions, run,
                                              std::move(again));
}

void SpectrumDisplayExports::saveSpectrum() {
  SpectrumSingle* shown = manager_.spectrum();
  ExportActions* actions = manager_.environment().exportActions;
  if (shown != nullptr && actions != nullptr) actions->exportSpectrumInTextFormat(shown);
}

void SpectrumDisplayExports::saveSpectrumModel() {
  QFileDialog* panel = RunExportSheets::makeSavePanel(pane_.window(), QStringLiteral("Save the spectrum description."),
                                                      QStringLiteral("dataModel"), QString());
  // The pane owns this object, so the guarded pane pointer vouches for the captured this as well.
  // The spectrum is looked up when the panel ends: if the pane has moved on to another spectrum
  // meanwhile, that one's models are saved.
  RunExportSheets::runSavePanel(pane_.window(), panel,
                                [this, self = QPointer<Spectrum_Display>(&pane_)](const std::filesystem::path& file) {
                                  if (self != nullptr) saveSpectrumModelTo(file);
                                });
}

bool SpectrumDisplayExports::saveSpectrumModelTo(const std::filesystem::path& file) {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return false;
  const Chromatogram* run = shown->chromatogram();
  // The run's models win over the spectrum's own; without a run there is no fragment model and
  // nullptr is passed for it. The shared pointers are held here until the call returns, because
  // the sheet code gets plain pointers.
  const std::shared_ptr<const SpectrumModel> model = run != nullptr ? run->spectrumModel() : shown->spectrumModel();
  const std::shared_ptr<const SpectrumModel> fragmentModel = run != nullptr ? run->fragmentSpectrumModel() : nullptr;
  return RunExportSheets::saveSpectrumModels(pane_.window(), file, model.get(), fragmentModel.get());
}

void SpectrumDisplayExports::centroidSpectrum() {
  SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr || shown->managedObjectContext() == nullptr) return;
  // A spectrum whose flag was not set counts as not centroided and goes on.
  if (shown->centroided().value_or(false)) {
    informAlreadyCentroided(pane_.window());
    return;
  }
  // The kind of spectrum selects which default intensity threshold is read.
  const bool fragment = shown->entity().name() == "FragmentSpectrum";
  const CentroidingConditions conditions{.intensityThreshold = SpectrumCentroiding::fitIntensityThresholdFromDefaults(fragment),
                                         .desiredNumberOfPoints = std::nullopt};
  CentroidingWorkObjects workObjects;
  // The range is the whole spectrum, from its first to its last x; a missing limit counts as 0.0.
  Expected<std::optional<std::vector<XYPoint>>> centroids = centroidedDataPointsFromXToX(
      *shown, shown->startX().value_or(0.0), shown->endX().value_or(0.0), conditions, workObjects);
  ReportSink& sink = reportSinkOf(shown->managedObjectContext());
  if (!centroids) {
    const Error error = customErrorWithDomainCodeErrorMessage(centroids.error(), std::string(tessivaneErrorDomain),
                                                              centroidingErrorCode, std::string(centroidingErrorMessage));
    logWarning(displaysLogCategory, error.message());
    presentErrorWithMessage(error, std::string(centroidingErrorMessage), sink);
    return;
  }
  // The result has three layers: an error, handled above, no value, or an empty list. The last two
  // mean that no peaks were found, which is logged and makes no spectrum.
  if (!*centroids || (*centroids)->empty()) {
    logInfo(displaysLogCategory, "Centroiding the shown spectrum found no peaks; no spectrum was made.");
    return;
  }
  Expected<SpectrumSingle*> made = centroidedCopyOfSpectrum(*shown, **centroids);
  if (!made) {
    const Error error = customErrorWithDomainCodeErrorMessage(made.error(), std::string(tessivaneErrorDomain),
                                                              centroidingErrorCode, std::string(centroidingErrorMessage));
    presentErrorWithMessage(error, std::string(centroidingErrorMessage), sink);
    return;
  }
  // The context was found non-null at the top of the method, so it can be dereferenced here.
  ManagedObjectContext& context = *shown->managedObjectContext();
  const Expected<void> saved = contextSave_ ? contextSave_(context) : context.save();
  if (!saved) {
    // The new spectrum is taken back before the user is told, so that neither the context nor the
    // disk keeps a copy that was reported as not saved.
    discardNewSpectrum(**made);
    logWarning(displaysLogCategory,
               fmt::format("The store with the centroided spectrum could not be saved. Reason: {}", saved.error().description()));
    warnNotSaved();
    return;
  }
  PaneGridHost* host = manager_.parentViewController();
  // By now the spectrum is saved; without a host it stays in the store and just no pane opens.
  if (host == nullptr) return;
  const Point location = pane_.viewLocationInWindow();
  // A location that was not found or lies left of column 0 means that the pane has no place in the
  // grid.
  const bool located = !PaneGeometry::isNotFound(location) && location.x >= 0.0;
  const std::string_view nib = dynamic_cast<FragmentSpectrum*>(*made) != nullptr ? Spectrum_DisplayManager::fragSpectrumViewNib
                                                                                : Spectrum_DisplayManager::spectrumViewNib;
  // In a location x is the column and y the row. A pane at column 2 of row 1 gets the new pane
  // before column 3 of row 1, directly to its right.
  auto pane = makeManager<Spectrum_DisplayManager>(manager_.environment(), std::string(nib), *made);
  // Right of this pane in its row; a pane outside the grid puts it at the end of the last row.
  if (located) host->addViewOfViewControllerAsColumnBeforeColumnInRow(pane, gridIndex(location.x) + 1, gridIndex(location.y));
  else host->addViewOfViewControllerAsRowBeforeRow(pane, host->visibleViews().size());
}

}  // namespace tessivane
