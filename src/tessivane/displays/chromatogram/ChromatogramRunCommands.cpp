/*
 * Carries out the commands a pane offers on its run: centroiding, graphing the chromatographic
 * separation, and showing or resetting the normalisation. A command arrives at perform as a
 * selector, while isEnabled tells whether it can be offered. Centroiding and separation finish
 * after the call has returned, so their later steps do not use this object: they capture guarded
 * pointers, object IDs or shared owners and look things up again. Centroiding runs from the
 * question through startCentroiding to finishCentroiding, and outcomes reach the user as alerts,
 * reports or new panes.
 */
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"

#include <QtCore/QPointer>

#include "foundations/CharacterStrings.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/TerminationHold.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "operations/CentroidingOperation.h"
#include "platform/core/Log.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/ProteinID.h"
#include "stored/runs/RunOperationRegistry.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/rules/RunCommandRules.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ManagedWindowControllers.h"

namespace tessivane {

namespace {

// Ties the constant to the table of error codes: changing one without the other stops the build.
static_assert(ChromatogramRunCommands::centroidingErrorCode == DisplaysErrorCodes::code("runNotCentroided"));

// The length is passed because a string view need not end in a zero character.
QString utf8Text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// An alert of style: a sheet of window, application-modal without one.
void showRunCommandAlert(QWidget* window, Alert::Style style, std::string_view message, const QString& informative = {}) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(utf8Text(message));
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(window, nullptr);
}

std::string runNameOf(const Chromatogram& run) { return run.chromatogramName().value_or(std::string()); }

// The characterisation's progress reaches the window; an update without progress keys is its
// last and orders the window out.
PeakModelChromatogram::ProgressUpdater separationProgress(std::shared_ptr<ProgressManager> progress) {
  // The updater shares ownership of the progress manager, so the manager exists for as long as the
  // updater does.
  return [progress = std::move(progress)](const Value& update) {
    const Value::Dictionary* values = update.dictionaryValue();
    // Either key is enough: an update with just an increment moves the indicator, while an empty
    // dictionary or a value that is no dictionary closes the window.
    const bool carriesProgress =
        values != nullptr && (values->contains(std::string(ProgressDictionary::maximumIndicatorValue)) ||
                              values->contains(std::string(ProgressDictionary::incrementBy)));
    if (carriesProgress) ProgressDictionary::apply(*values, *progress, {});
    else progress->closeWindow();
  };
}

ManagedWindowControllers* managedWindowsOf(const DisplayPane* pane) {
  WindowServices* services = pane != nullptr ? pane->paneEnvironment().windowServices : nullptr;
  return services != nullptr ? services->managedWindowControllers() : nullptr;
}

}  // namespace

ChromatogramRunCommands::ChromatogramRunCommands(DisplayPane& pane, Chromatogram* run, ReportSink* sink)
    : pane_(pane), run_(run), sink_(sink) {}

ReportSink& ChromatogramRunCommands::sink() const {
  // A sink given at construction wins; otherwise the one belonging to the run's context is used,
  // looked up with null when there is no run.
  if (sink_ != nullptr) return *sink_;
  return reportSinkOf(run_ != nullptr ? run_->managedObjectContext() : nullptr);
}

bool ChromatogramRunCommands::isRunCommand(std::string_view selector, bool withNormProtein) {
  return selector == centroidDataSelector || selector == showChromatographicSeparationSelector ||
         selector == showNormalizationSelector || selector == resetNormalizationSelector ||
         (withNormProtein && selector == resetNormProteinSelector);
}

bool ChromatogramRunCommands::isEnabled(std::string_view selector) const {
  if (selector == centroidDataSelector) return run_ != nullptr;
  // The two sources mirror the branches of showNormalization: stored normalisations first, then
  // the reference group. With neither there is nothing to show or reset.
  if (selector == showNormalizationSelector || selector == resetNormalizationSelector)
    return run_ != nullptr && (!run_->chromatogramNormalizations().empty() || run_->molecularReferenceGroup() != nullptr);
  if (selector == resetNormProteinSelector) return run_ != nullptr && run_->normProteinID() != nullptr;
  // The separation command is not tested for a run and comes out enabled; without a run its method
  // returns at once.
  return true;
}

void ChromatogramRunCommands::perform(std::string_view selector) {
  if (selector == centroidDataSelector) centroidData();
  else if (selector == showChromatographicSeparationSelector) showChromatographicSeparation();
  else if (selector == showNormalizationSelector) showNormalization();
  else if (selector == resetNormalizationSelector) resetNormalization();
  else if (selector == resetNormProteinSelector) resetNormProtein();
}

// ---- Centroiding

void ChromatogramRunCommands::centroidData() {
  if (run_ == nullptr) {
    showRunCommandAlert(nullptr, Alert::Style::warning, noChromatogramToCentroid);
    return;
  }
  auto* question = new Alert();
  question->setAlertStyle(Alert::Style::warning);
  question->setMessageText(QStringLiteral("Really centroiding all spectra of the chromatogram \"%1\" ?")
                               .arg(QString::fromStdString(runNameOf(*run_))));
  question->addButtonWithTitle(QStringLiteral("Yes"));
  question->addButtonWithTitle(QStringLiteral("Cancel"));
  // The run and the pane are looked up again at the answer: either may have gone meanwhile.
  QPointer<DisplayPane> pane(&pane_);
  // The handle stands in for a plain pointer, which would dangle if the run were deleted while the
  // question is open.
  ManagedObjectHandle run(run_);
  ReportSink* sink = sink_;
  // The callback captures no pointer to this object, which may be gone by the time of the answer,
  // and builds a new one from what is still there.
  question->beginSheetModalForWindow(pane_.window(), [pane, run, sink](int response) {
    if (response != Alert::firstButtonReturn || pane == nullptr) return;
    auto* chromatogram = dynamic_cast<Chromatogram*>(run.get());
    if (chromatogram == nullptr) return;
    ChromatogramRunCommands(*pane, chromatogram, sink).startCentroiding();
  });
}

// Needs a run; centroidData calls it only after looking one up.
void ChromatogramRunCommands::startCentroiding() {
  const std::optional<ProcessServices> services = ProcessServices::of(run_->managedObjectContext());
  if (!services) {
    logError(displaysLogCategory, "The centroiding could not be started: the program's services are not available.");
    return;
  }
  std::optional<ManagedObjectID> collectionID;
  // The ID is kept, not the pointer, because the collection can be deleted while the operation
  // runs. A pane outside a grid, or a grid without a collection, leaves it empty.
  if (PaneGridHost* host = pane_.gridHost(); host != nullptr && host->representedCollection() != nullptr)
    collectionID = host->representedCollection()->objectID();
  auto operation = std::make_shared<CentroidingOperation>(*services);
  operation->setChromatogramID(run_->objectID());
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(centroidingProgressMessage));
  operation->setProgressManager(progress.get());
  auto hold = std::make_shared<TerminationHold>(services->delegate(), centroidingBeganReason, centroidingEndedReason);
  ManagedObjectContext* mainContext = &services->mainContext();
  ReportSink* reports = &sink();
  // Weak, so that the completion does not own the operation it follows; if each held the other,
  // neither would be freed.
  std::weak_ptr<CentroidingOperation> ran(operation);
  // progress and hold are not used in the body. They are captured for their lifetime: both last
  // until the block is destroyed, and the operation itself has only a plain pointer to the
  // progress manager.
  auto completion = std::make_shared<BlockOperation>([ran, progress, hold, collectionID, mainContext, reports] {
    const std::shared_ptr<CentroidingOperation> done = ran.lock();
    CentroidingOutcome outcome;
    if (done != nullptr) {
      outcome.cancelled = done->isCancelled();
      outcome.errors = done->errors();
      outcome.centroidedChromatogramID = done->centroidedChromatogramID();
    } else {
      // An operation that no longer exists can give no result and is handled as cancelled.
      outcome.cancelled = true;
    }
    finishCentroiding(outcome, collectionID, *mainContext, *reports);
  });
  if (Expected<void> started = pane_.paneEnvironment().startOperation(*services, operation, completion); !started)
    logError(displaysLogCategory, "The centroiding could not be started: " + started.error().description());
}

void ChromatogramRunCommands::finishCentroiding(const CentroidingOutcome& outcome,
                                                const std::optional<ManagedObjectID>& collectionID,
                                                ManagedObjectContext& mainContext, ReportSink& sink) {
  // Cancelling is tested before the errors, so those a cancelled operation left behind are not
  // reported.
  if (outcome.cancelled) {
    showRunCommandAlert(nullptr, Alert::Style::informational, centroidingCancelled, utf8Text(centroidingCancelledInfo));
    return;
  }
  if (!outcome.errors.empty()) {
    // A single error is wrapped by itself, several are gathered into one, and both carry the same
    // code, so the user gets one report however many errors there were.
    const std::optional<Error> error =
        outcome.errors.size() == 1
            ? customErrorWithDomainCodeErrorMessage(outcome.errors.front(), std::string(tessivaneErrorDomain),
                                                    centroidingErrorCode, std::string(centroidingError))
            : customErrorFromErrorsCodeErrorMessage(outcome.errors, centroidingErrorCode, std::string(centroidingErrors));
    if (error) sink.report(Report{ReportStyle::critical, error->message(), std::string(), *error});
    return;
  }
  Chromatogram* made = nullptr;
  if (outcome.centroidedChromatogramID) {
    // The operation handed over only an ID; the object is fetched here in the main context. A
    // failed lookup and an object of another type both end in null.
    Expected<ManagedObject*> found = mainContext.existingObjectWithID(*outcome.centroidedChromatogramID);
    made = found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  }
  if (made == nullptr) {
    logError(displaysLogCategory, "The centroided chromatogram could not be found after the centroiding.");
    return;
  }
  // The library is told of the new run whether or not a collection takes it in.
  enqueueDataLibraryChangedWhenIdle(ProcessServices::dataLibraryOf(&mainContext), {made->objectID()});
  DataCollection* collection = nullptr;
  if (collectionID) {
    Expected<ManagedObject*> found = mainContext.existingObjectWithID(*collectionID);
    collection = found ? dynamic_cast<DataCollection*>(*found) : nullptr;
    // A lookup can still find a collection marked as deleted; it is treated as gone. The new run
    // then joins no collection here, and the success message is shown all the same.
    if (collection != nullptr && collection->isDeleted()) collection = nullptr;
  }
  if (collection != nullptr) {
    if (Expected<void> added = collection->mutableChromatograms().insert(made); !added)
      logError(displaysLogCategory, "The centroided chromatogram could not join its collection: " + added.error().description());
    if (PaneArrangement* arrangement = PaneArrangement::of(collection)) {
      arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = made}, {});
      // The arrangement is archived after the pane is added, so that the saved layout includes it.
      arrangement->archiveIntoCollection();
    }
  }
  showRunCommandAlert(nullptr, Alert::Style::informational, centroidingSucceeded,
            QStringLiteral("The centroided chromatogram \"%1\" contains %2 spectra and %3 fragment spectra")
                .arg(QString::fromStdString(runNameOf(*made)))
                .arg(static_cast<qlonglong>(made->spectrum().size()))
                .arg(static_cast<qlonglong>(made->fragmentSpectrum().size())));
}

// ---- Chromatographic separation

void ChromatogramRunCommands::showChromatographicSeparation() {
  if (run_ == nullptr) return;
  const std::optional<ProcessServices> services = ProcessServices::of(run_->managedObjectContext());
  if (!services) return;
  std::shared_ptr<ProgressManager> progress = makeProgressWindowManagerOnMainThread(*services);
  progress->setMessageText(std::string(separationProgressMessage));
  progress->setInfoText(std::string());
  progress->setMaximumIndicatorValue(separationIndicatorMaximum);
  // The window list holds the progress manager under this key while the work runs; the reply takes
  // it out again.
  if (ManagedWindowControllers* windows = managedWindowsOf(&pane_))
    windows->setOwner(progressWindowControllerKey, progress);
  progress->showWindow();
  QPointer<DisplayPane> pane(&pane_);
  const std::string name = runNameOf(*run_);
  // The name is copied, since the reply may come after the run has gone, and the pane is guarded
  // for the same reason.
  auto reply = [pane, name](const Expected<std::optional<SeparationCharacterization>>& answer) {
    if (ManagedWindowControllers* windows = managedWindowsOf(pane.data()))
      windows->setOwner(progressWindowControllerKey, nullptr);
    showSeparationAnswer(pane.data(), name, answer);
  };
  Expected<std::shared_ptr<Operation>> started = RunOperationRegistry::of(run_->managedObjectContext())
                                                     .characterizeSeparation({.chromatogram = *run_,
                                                                              .progressUpdater = separationProgress(progress),
                                                                              .reply = reply,
                                                                              .replyThread = SeparationReplyThread::mainThread});
  // Started means no error and a real operation; a null operation counts as failure too.
  if (started && *started != nullptr) return;
  // Nothing will reply: the window goes, and the user learns why.
  progress->closeWindow();
  // The same reply serves the failure, so the window's owner is cleared and the alert shown in one
  // place. It does not close the window itself, hence the call before it.
  reply(started ? Expected<std::optional<SeparationCharacterization>>(
                      unexpected(Error::internal("The characterization could not be queued.")))
                : Expected<std::optional<SeparationCharacterization>>(unexpected(started.error())));
}

std::shared_ptr<DataGraphObjectsContainer> ChromatogramRunCommands::separationGraph(const SeparationCharacterization& separation,
                                                                                    const std::string& runName) {
  const RunCommandRules::SeparationSeries series = RunCommandRules::separationSeries(
      separation.xDataPoints, separation.yDataPoints, separation.table.xValues, separation.table.yValues);
  // The measured series is drawn unconnected and the curve connected, in one colour so that they
  // read as belonging together. Only the curve carries a label, cut to graphLabelLength.
  auto measured = DataGraphObject::make(series.measured);
  measured->setColor(Color::named(NamedColor::systemBlue));
  measured->setPointStyle(3);
  measured->setConnected(false);
  auto curve = DataGraphObject::make(series.curve);
  curve->setColor(Color::named(NamedColor::systemBlue));
  curve->setPointStyle(0);
  curve->setConnected(true);
  curve->setLabel(shortVersionWithLength(runName, graphLabelLength));
  curve->setFormerObject(measured);
  return std::make_shared<DataGraphObjectsContainer>(DataGraphObjectsContainer::Content{measured, curve});
}

void ChromatogramRunCommands::showSeparationAnswer(DisplayPane* pane, const std::string& runName,
                                                   const Expected<std::optional<SeparationCharacterization>>& answer) {
  if (!answer) {
    showRunCommandAlert(nullptr, Alert::Style::warning, separationError, QString::fromStdString(answer.error().message()));
    return;
  }
  // No error and no value means there is nothing to show, and no alert is raised. The error case
  // above is tested first, so it reaches the user even when the pane has gone.
  if (!answer->has_value() || pane == nullptr) return;
  PaneGridHost* host = pane->gridHost();
  if (host == nullptr) return;
  const Point place = RunCommandRules::separationGraphPosition(pane->viewLocationInWindow());
  const Value::Dictionary context{
      {std::string(DataGraph_DisplayManager::xAxisLabelKey), Value(std::string("Retention Time [min]"))},
      {std::string(DataGraph_DisplayManager::yAxisLabelKey), Value(std::string("Peak Width [sec]"))},
      {"position", Value(Value::Array{Value(place.x), Value(place.y)})},
  };
  // The request may open nothing or a pane of another kind; the cast then gives null and no
  // drawing is asked for.
  auto manager = std::dynamic_pointer_cast<DataGraph_DisplayManager>(pane->paneEnvironment().requests().openPane(
      {.nextTo = pane, .dataObject = RepresentedObject::ofModel(separationGraph(**answer, runName)), .context = context}));
  if (manager != nullptr) manager->drawGraph();
}

// ---- Normalisation

void ChromatogramRunCommands::showNormalization() {
  if (run_ == nullptr) return;
  if (!run_->chromatogramNormalizations().empty()) {
    // The run has normalisations here, but the single one can still be null; the user is then told
    // so instead of seeing an arbitrary choice.
    if (ChromatogramNormalization* normalization = run_->chromatogramNormalization()) {
      const Point place = pane_.viewLocationInWindow();
      normalization->addDataGraphViewShowingNormalizationAtPosition(XYPoint{place.x, place.y});
    } else {
      showRunCommandAlert(pane_.window(), Alert::Style::informational, noNormalizationShown, utf8Text(severalNormalizations));
    }
    return;
  }
  // Reached only without stored normalisations, so a run with both shows the normalisation and not
  // the group.
  if (MolecularReferenceGroup* group = run_->molecularReferenceGroup()) {
    pane_.paneEnvironment().requests().openPane(
        {.nextTo = &pane_, .dataObject = RepresentedObject{.storedObject = group}, .context = {}});
    return;
  }
  showRunCommandAlert(pane_.window(), Alert::Style::informational, notNormalized);
}

void ChromatogramRunCommands::resetNormalization() {
  if (run_ == nullptr) return;
  ManagedObjectContext* context = run_->managedObjectContext();
  if (context == nullptr) return;
  for (ChromatogramNormalization* normalization : run_->chromatogramNormalizations()) {
    if (Expected<void> deleted = context->deleteObject(normalization); !deleted)
      logError(displaysLogCategory, "A normalisation could not be deleted: " + deleted.error().description());
  }
  // The delete rules run now, as at the end of the event, so that the run lets go of them at once.
  if (Expected<void> processed = context->processPendingChanges(); !processed)
    logError(displaysLogCategory, "The deleted normalisations could not be let go of: " + processed.error().description());
  // The run only lets go of the group, which is not deleted. With both sources gone, isEnabled
  // answers false for the two normalisation commands.
  run_->setMolecularReferenceGroup(nullptr);
}

void ChromatogramRunCommands::resetNormProtein() {
  // Clears the run's reference; the protein itself is left alone.
  if (run_ != nullptr) run_->setNormProteinID(nullptr);
}

}  // namespace tessivane
