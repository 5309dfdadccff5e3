// Chromatogram - the start of the correlation of a marker fragment group with precursors, the
// report of its outcome and the display of its result.
#include <fmt/format.h>

#include "foundations/ErrorSupport.h"
#include "foundations/InstalledFunction.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/CorrelationResultDisplay.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/FragmentPrecursorCorrelation.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {

// The result display

namespace {

struct CorrelationResultOpenerTag;
using InstalledCorrelationResultOpener =
    InstalledFunction<CorrelationResultOpenerTag, CorrelationResultDisplay::Opener>;
struct CorrelationStartWarningTag;
using InstalledStartWarningPresenter =
    InstalledFunction<CorrelationStartWarningTag, CorrelationResultDisplay::WarningPresenter>;

}  // namespace

void CorrelationResultDisplay::setOpener(const ProcessServices& services, Opener opener) {
  InstalledCorrelationResultOpener::install(services, std::move(opener));
}

bool CorrelationResultDisplay::open(PrecursorListGroup& group, DataCollection& collection) {
  const std::optional<ProcessServices> services = ProcessServices::of(group.managedObjectContext());
  Opener opener = services ? InstalledCorrelationResultOpener::of(*services) : nullptr;
  if (!opener) return false;
  opener(group, collection);
  return true;
}

void CorrelationResultDisplay::setStartWarningPresenter(const ProcessServices& services, WarningPresenter presenter) {
  InstalledStartWarningPresenter::install(services, std::move(presenter));
}

void CorrelationResultDisplay::presentStartWarning(const ManagedObjectContext* context, const Report& warning,
                                                   ReportSink& sink) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  WarningPresenter presenter = services ? InstalledStartWarningPresenter::of(*services) : nullptr;
  if (presenter) {
    presenter(warning);
  } else {
    sink.report(warning);
  }
}

// The start and the outcome

namespace {

constexpr std::int64_t defaultNumberOfReportedPrecursors = 30;
constexpr std::string_view precursorDeterminationActivity = "while determining precursors.";

// What the completion needs: the run's context and the collection, by ID, as they may be gone.
struct PrecursorDeterminationOutcome {
  std::shared_ptr<FragmentPrecursorCorrelation> operation;
  ManagedObjectContext* context = nullptr;
  std::optional<ManagedObjectID> collectionID;

  // The group the run stored, while it is still in the store; else null.
  PrecursorListGroup* resultGroup() const {
    return context != nullptr ? existingPrecursorListGroup(*context, operation->precursorListGroupID()) : nullptr;
  }

  // Adds group to the collection and opens a pane of it there, while the collection is still in the
  // store; one marked for deletion is as good as gone.
  void showInCollection(PrecursorListGroup& group) const {
    DataCollection* collection = existingObjectOfClass<DataCollection>(*context, collectionID);
    if (collection == nullptr || collection->destinedForDeletion()) {
      logInfo(storedLogCategory, "The data collection of a precursor determination has gone: its group opens nowhere.");
      return;
    }
    if (Expected<void> added = group.mutableDataCollections().insert(collection); !added)
      logError(storedLogCategory,
               "A precursor list group could not be added to its data collection: " + added.error().message());
    if (!CorrelationResultDisplay::open(group, *collection))
      logWarning(storedLogCategory, "No viewer opens precursor list groups in this program.");
  }

  // The counts of the stored group, once it has been opened; nothing without a collection to show
  // it in. A group deleted before the completion ran is said to be gone.
  void reportResult(ReportSink& sink) const {
    if (!collectionID) return;
    PrecursorListGroup* group = resultGroup();
    if (group == nullptr) {
      if (operation->precursorListGroupID())
        sink.report({ReportStyle::informational,
                     "The precursor list group that was determined is no longer in the store.", "", {}});
      return;
    }
    showInCollection(*group);
    sink.report({ReportStyle::informational,
                 fmt::format("{} different time points of sufficiently high fragment ion correlation have been found.",
                             group->precursorLists().size()),
                 fmt::format("All together {} precursor ions were extracted to potentially have generated these "
                             "fragments.",
                             group->numberOfPrecursors()),
                 {}});
  }

  void report(ReportSink& sink) const {
    if (operation->isCancelled()) {
      sink.report({ReportStyle::informational, "The precursor determination has been canceled.", "", {}});
      return;
    }
    const std::vector<Error> all = operation->errors();
    // Warnings do not hold the result back; other errors are shown instead of it, but a group the
    // run stored is still opened.
    if (!FragmentPrecursorCorrelation::errorsOnly(all).empty()) {
      if (std::optional<Report> alert = alertForWithActivityMessage(all, std::string(precursorDeterminationActivity))) {
        sink.report(*alert);
        if (PrecursorListGroup* group = resultGroup(); group != nullptr && collectionID) showInCollection(*group);
        return;
      }
    }
    reportResult(sink);
    const std::vector<Error> warnings = FragmentPrecursorCorrelation::warningsOnly(all);
    if (std::optional<Report> alert = alertForWithActivityMessage(warnings, std::string(precursorDeterminationActivity)))
      sink.report(*alert);
  }
};

}  // namespace

void Chromatogram::findPrecursorsGeneratingWithFragmentGroup(MarkerFragmentGroup* fragmentGroup,
                                                             std::int64_t numberOfReportedPrecursors,
                                                             DataCollection* collection) {
  if (fragmentGroup == nullptr) return;
  ReportSink& sink = reportSinkOf(managedObjectContext());
  if (ManagedObjectContext* context = managedObjectContext())
    if (Expected<void> saved = context->save(); !saved)
      logWarning(storedLogCategory,
                 "The store could not be saved before a precursor determination: " + saved.error().message());
  // Object IDs are permanent from insertion on: only a group that belongs to no context, or is
  // deleted, has no identity in the store.
  if (fragmentGroup->managedObjectContext() == nullptr || fragmentGroup->isDeleted()) {
    CorrelationResultDisplay::presentStartWarning(
        managedObjectContext(),
        {ReportStyle::warning, "The fragment characterisation could not be started. ",
         "The fragment group could not be saved to the store. Try to save or restart the application.", {}},
        sink);
    return;
  }
  const std::int64_t maximum =
      numberOfReportedPrecursors > 0 ? numberOfReportedPrecursors : defaultNumberOfReportedPrecursors;
  Expected<std::shared_ptr<FragmentPrecursorCorrelation>> made =
      RunOperationRegistry::of(managedObjectContext())
          .fragmentPrecursorCorrelation({.fragmentGroupID = fragmentGroup->objectID(),
                                         .chromatogramIDs = {objectID()},
                                         .maxNumOfPrecursors = maximum});
  if (!made) {
    presentAlert("The fragment characterisation could not be started. ", made.error().message(), ReportStyle::warning,
                 sink);
    return;
  }
  std::shared_ptr<FragmentPrecursorCorrelation> operation = std::move(*made);
  PrecursorDeterminationOutcome outcome{operation, managedObjectContext(),
                                        collection != nullptr ? std::optional(collection->objectID()) : std::nullopt};
  LinkActionLaunch launch(ProcessServices::of(managedObjectContext()), "Precursor determination",
                          "Precursor determination completed.");
  const bool launched = launch.launch(operation, [outcome, &sink] {
    outcome.report(sink);
    return std::optional<Report>();
  });
  if (!launched) logError(storedLogCategory, "The precursor determination could not be started.");
}

}  // namespace tessivane
