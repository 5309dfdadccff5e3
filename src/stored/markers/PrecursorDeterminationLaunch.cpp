// Chromatogram - the start of the correlation of a marker fragment group with precursors, the
// report of its outcome and the display of its result.
#include <fmt/format.h>

#include "foundations/ErrorSupport.h"
#include "foundations/InstalledFunction.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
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

// The start and the outcome

namespace {

constexpr std::int64_t defaultNumberOfReportedPrecursors = 30;
constexpr std::string_view precursorDeterminationActivity = "while determining precursors.";

// What the completion needs: the run's context and the collection, by ID, as they may be gone.
struct PrecursorDeterminationOutcome {
  std::shared_ptr<FragmentPrecursorCorrelation> operation;
  ManagedObjectContext* context = nullptr;
  std::optional<ManagedObjectID> collectionID;

  // Links the stored group to the collection and opens it there; the group, or null when the run
  // stored none or there is no collection.
  PrecursorListGroup* showResultGroup() const {
    if (context == nullptr) return nullptr;
    PrecursorListGroup* group = existingPrecursorListGroup(*context, operation->precursorListGroupID());
    DataCollection* collection = existingObjectOfClass<DataCollection>(*context, collectionID);
    if (group == nullptr || collection == nullptr) return nullptr;
    if (Expected<void> added = group->mutableDataCollections().insert(collection); !added)
      logError(storedLogCategory,
               "A precursor list group could not be added to its data collection: " + added.error().message());
    if (!CorrelationResultDisplay::open(*group, *collection))
      logWarning(storedLogCategory, "No viewer opens precursor list groups in this program.");
    return group;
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
        ignoreResult(showResultGroup(), "the alert is shown already; the group shows only when its run is still open");
        return;
      }
    }
    if (PrecursorListGroup* group = showResultGroup())
      sink.report({ReportStyle::informational,
                   fmt::format("{} different time points of sufficiently high fragment ion correlation have been found.",
                               group->precursorLists().size()),
                   fmt::format("All together {} precursor ions were extracted to potentially have generated these "
                               "fragments.",
                               group->numberOfPrecursors()),
                   {}});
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
    presentAlert("The fragment characterisation could not be started. ",
                 "The fragment group could not be saved to the store. Try to save or restart the application.",
                 ReportStyle::warning, sink);
    return;
  }
  const std::int64_t maximum =
      numberOfReportedPrecursors > 0 ? numberOfReportedPrecursors : defaultNumberOfReportedPrecursors;
  Expected<std::shared_ptr<FragmentPrecursorCorrelation>> made =
      RunOperationRegistry::of(managedObjectContext())
          .fragmentPrecursorCorrelation(fragmentGroup->objectID(), {objectID()}, maximum);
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
