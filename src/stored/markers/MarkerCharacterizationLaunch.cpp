// MolecularMarkerGroup - the launch of the characterisation of its markers in chromatograms, and
// the time width entry it may ask.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/InstalledFunction.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/markers/ChromatographicTimeWidthEntry.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "stored/markers/MarkerMultipleSelectionChromatogramOperation.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {

// The time width entry

namespace {

// Starts the characterisation of a group's markers in chromatograms, asking first for a time width
// when a chromatogram calls for one. The group's method filters the chromatograms, saves the
// store, has the registry make the operation and packs all of it into a plan. The launch step
// carries out that plan, either at once or from the prompt's answer. The plan names stored objects
// by ID, and they are looked up again at launch and at completion because they may be gone by
// then. A finished run is turned into one report for the user.
struct TimeWidthPromptTag;
using InstalledTimeWidthPrompt = InstalledFunction<TimeWidthPromptTag, ChromatographicTimeWidthEntry::Prompt>;

}  // namespace

void ChromatographicTimeWidthEntry::setPrompt(const ProcessServices& services, Prompt prompt) {
  InstalledTimeWidthPrompt::install(services, std::move(prompt));
}

bool ChromatographicTimeWidthEntry::ask(const ProcessServices& services, const ChromatographicTimeWidthRequest& request,
                                        Answer answer) {
  // The result tells only whether a prompt was there to ask; what the user entered goes to answer.
  Prompt prompt = InstalledTimeWidthPrompt::of(services);
  // Here answer is dropped uncalled, so a caller that gets false must end its own work.
  if (!prompt) return false;
  prompt(request, std::move(answer));
  return true;
}

// The launch

namespace {

using MarkerCharacterization = MarkerMultipleSelectionChromatogramOperation;

constexpr std::int64_t characterizationSaveErrorCode = StoredErrorCodes::code("markerCharacterizationNotSaved");
constexpr std::string_view timeWidthToolTip =
    "Enter the size of the time window sourrounding the marker retention time\nwhich will be searched for the actual "
    "marker retention time. 0 means full chromatographic width.";

// Serves both saves that precede a run: the one before the operation is made and the one after the
// group was changed. The cause goes to the log, while the alert shows a fixed text.
void reportPreparationSaveFailure(const Error& error, ReportSink& sink) {
  logError(storedLogCategory, "The store could not be saved before a marker characterisation: " + error.message());
  presentAlert("Error when preparing the detection of Molecular Markers.",
               "The store could not be saved. Quit Tessivane and try again.", ReportStyle::warning, sink);
}

// What the launch step needs once the time width is known.
struct MarkerCharacterizationPlan {
  // The prompt's answer holds a copy of the plan, and this shared pointer keeps the operation
  // alive until then.
  std::shared_ptr<MarkerCharacterization> operation;
  LinkActionLaunch launch;
  // Not owned: the context must outlive the plan and the run's completion, which refers to it.
  ManagedObjectContext* context = nullptr;
  ManagedObjectID groupID;
  std::vector<ManagedObjectID> givenChromatogramIDs;  // qualifying or not: their spectra may go
  bool deletingCurrentSpectra = false;
};

// What the user is told once the characterisation has finished.
std::optional<Report> markerCharacterizationOutcome(const MarkerCharacterization& operation,
                                                    ManagedObjectContext& context, const ManagedObjectID& groupID) {
  // Tested first, so a cancelled run is reported without a save and without counts.
  if (operation.isCancelled())
    return Report{ReportStyle::informational, "The characterisation of Molecular Markers was cancelled.", "", {}};
  // The operation saved into this context, whose objects hold its results already.
  std::vector<Error> errors = operation.errors();
  // A failed save joins the run's own errors at the end of the list, so it does not hide what went
  // wrong earlier.
  if (Expected<void> saved = context.save(); !saved)
    errors.push_back(customErrorWithDomainCodeErrorMessage(
        saved.error(), std::string(tessivaneErrorDomain), characterizationSaveErrorCode,
        "The store could not be saved after characterisation of a Marker Group in chromatograms."));
  // Stays empty without errors. Otherwise only the first message is quoted: two run errors and a
  // failed save give "Several errors occurred" with the first run error.
  std::string errorText;
  if (errors.size() == 1) errorText = fmt::format("\rAn error occurred: {}", errors.front().message());
  else if (errors.size() > 1) errorText = fmt::format("\rSeveral errors occurred: {}", errors.front().message());
  // The group may have been deleted during the run; the report then counts 0 markers.
  const MolecularMarkerGroup* group = existingObjectOfClass<MolecularMarkerGroup>(context, groupID);
  const std::size_t markers = group != nullptr ? group->molecularMarkers().size() : 0;
  const std::size_t chromatograms = operation.chromatogramIDs().size();
  // Five markers in three chromatograms read "5 molecular markers characterized in 3
  // chromatograms."; with a single chromatogram the number of chromatograms is left out. The
  // second line takes the operation's own count, not a product of the two.
  std::string summary =
      chromatograms < 2
          ? fmt::format("{} molecular markers characterized.\r{} marker characterisations done.", markers,
                        operation.numberOfCharacterizedMarkers())
          : fmt::format("{} molecular markers characterized in {} chromatograms.\r{} marker characterisations done.",
                        markers, chromatograms, operation.numberOfCharacterizedMarkers());
  return Report{ReportStyle::informational, "Characterization of Molecular Markers completed.", summary + errorText, {}};
}

// Deletes the markers' correlation spectra of the chromatograms given (when asked), adds the
// qualifying chromatograms to the group, saves and queues the operation with its completion.
// Nothing is queued when the group is gone or the save fails (the user is told).
void launchMarkerCharacterization(const MarkerCharacterizationPlan& plan) {
  ManagedObjectContext& context = *plan.context;
  // Looked up before anything is changed, so a group that is gone leaves the store as it was.
  auto* group = existingObjectOfClass<MolecularMarkerGroup>(context, plan.groupID);
  if (group == nullptr) {
    logWarning(storedLogCategory, "The marker group to characterise is gone; nothing is started.");
    return;
  }
  if (const std::shared_ptr<ProgressManager>& progress = plan.operation->progressManager())
    progress->setMessageText("Characterizing Molecular Markers");
  // Walks the chromatograms given, not just the operation's. value_or yields a vector of its own,
  // so deleting spectra does not disturb the list being walked.
  if (plan.deletingCurrentSpectra)
    for (const ManagedObjectID& id : plan.givenChromatogramIDs)
      for (ChromatogramSpectrum* spectrum :
           group->correlationSpectraForChromatogram(existingChromatogram(context, id)).value_or(std::vector<ChromatogramSpectrum*>())) {
        // The link to the marker is cut before the deletion. If the deletion fails, the loop goes
        // on and that spectrum stays without a marker.
        spectrum->setMolecularMarker(nullptr);
        if (Expected<void> deleted = context.deleteObject(spectrum); !deleted)
          logError(storedLogCategory, "A correlation spectrum could not be deleted: " + deleted.error().message());
      }
  // Taken once before the inserts. That is enough to prevent double members, because the launch
  // collected each chromatogram ID only once.
  const std::vector<Chromatogram*> members = group->chromatograms();
  for (const ManagedObjectID& id : plan.operation->chromatogramIDs())
    if (Chromatogram* chromatogram = existingChromatogram(context, id);
        chromatogram != nullptr && std::ranges::find(members, chromatogram) == members.end())
      if (Expected<void> added = group->mutableChromatograms().insert(chromatogram); !added)
        logError(storedLogCategory, "A chromatogram could not be added to a marker group: " + added.error().message());
  // Stores the deletions and the new members before the operation is queued; if that fails, the
  // run is not started.
  if (Expected<void> saved = context.save(); !saved) {
    reportPreparationSaveFailure(saved.error(), reportSinkOf(&context));
    return;
  }
  // The completion holds the operation by shared pointer, so its errors and counts can still be
  // read at the end, and the group by ID, since a pointer could dangle by then.
  const bool launched = plan.launch.launch(plan.operation, [operation = plan.operation, &context, id = plan.groupID] {
    return markerCharacterizationOutcome(*operation, context, id);
  });
  // The changes saved above stay in the store even if the launch fails.
  if (!launched) logError(storedLogCategory, "The characterisation of molecular markers could not be started.");
}

}  // namespace

// Answers nullptr when the launch ends early. A returned operation is no proof that it was queued:
// the time width entry may still be open or be cancelled, and the launch step may stop at a
// missing group or a failed save.
std::shared_ptr<MarkerMultipleSelectionChromatogramOperation> MolecularMarkerGroup::characterizeMarkersInChromatograms(
    const std::vector<Chromatogram*>& chromatograms, bool deletingCurrentSpectra) {
  LinkActionLaunch launch(ProcessServices::of(managedObjectContext()), "Molecular Marker characterisation",
                          "Molecular Marker characterisation completed.");
  if (chromatograms.empty() || managedObjectContext() == nullptr) return nullptr;
  ReportSink& sink = reportSinkOf(managedObjectContext());
  // Two lists are kept: given for the spectra to delete, qualifying for the run. Take A without
  // parallel fragmentation but with 3 precursor selections, B qualifying with 1 and C qualifying
  // with 2: given is A, B, C, qualifying is B, C, and the time width is asked for because of C
  // alone.
  std::vector<ManagedObjectID> given;
  std::vector<ManagedObjectID> qualifying;
  bool asksForTimeWidth = false;
  for (const Chromatogram* chromatogram : chromatograms) {
    // Null pointers and repeats are skipped; the order of the input is kept.
    if (chromatogram == nullptr || std::ranges::find(given, chromatogram->objectID()) != given.end()) continue;
    given.push_back(chromatogram->objectID());
    // An unknown fragmentation mode counts as not parallel.
    if (!chromatogram->parallelFragmentation().value_or(false)) continue;
    qualifying.push_back(chromatogram->objectID());
    if (!asksForTimeWidth && chromatogram->precursorSelections().size() >= 2) asksForTimeWidth = true;
  }
  if (qualifying.empty()) {
    presentAlert("No Marker Characterisation initiated.",
                 "No chromatogram acquired in \"All Ion Fragmentation\" mode found.", ReportStyle::informational, sink);
    return nullptr;
  }
  // Saved before the operation is made, so a failure ends the launch with nothing to undo.
  if (Expected<void> saved = managedObjectContext()->save(); !saved) {
    reportPreparationSaveFailure(saved.error(), sink);
    return nullptr;
  }
  // Asked for a time width, the characterisation looks at no peak's environment.
  Expected<std::shared_ptr<MarkerCharacterization>> made =
      RunOperationRegistry::of(managedObjectContext())
          .markerCharacterization({.markerGroupID = objectID(),
                                   .chromatogramIDs = qualifying,
                                   .progressManager = launch.progressDisplay("Characterizing Molecular Markers"),
                                   .useEnvironmentToQualifyChromatographicPeak = !asksForTimeWidth});
  // The registry's own message tells the user why no operation could be made.
  if (!made) {
    presentAlert("No Marker Characterisation initiated.", made.error().message(), ReportStyle::warning, sink);
    return nullptr;
  }
  std::shared_ptr<MarkerCharacterization> operation = std::move(*made);
  // given is moved into the plan and must not be used below this line.
  MarkerCharacterizationPlan plan{operation, launch, managedObjectContext(), objectID(), std::move(given),
                                  deletingCurrentSpectra};
  if (!asksForTimeWidth) {
    launchMarkerCharacterization(plan);
    return operation;
  }
  // Asked before anything is deleted, so that a cancelled entry loses nothing.
  const ChromatographicTimeWidthRequest request{0.0, std::string(timeWidthToolTip), launch.isStartedByScript()};
  // Without services for the context there is nobody to ask, which is handled below like a missing
  // prompt.
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  const bool asked =
      services && ChromatographicTimeWidthEntry::ask(*services, request, [plan](ChromatographicTimeWidthAnswer answer) {
        // Leaving here means no spectrum is deleted, no chromatogram added and nothing queued.
        if (!answer.confirmed) return;
        // A width that is no number, or below 0, counts as none entered: the full width.
        if (answer.width && std::isfinite(*answer.width) && *answer.width >= 0)
          plan.operation->setPrecursorTimeWidth(*answer.width);
        // Reached with or without a usable width: 2.5 or 0 has been set on the operation, while
        // -1, NaN or no entry left its width as it was made.
        launchMarkerCharacterization(plan);
      });
  // The launch step has not run in this case, so the group and its spectra are unchanged.
  if (!asked) {
    logError(storedLogCategory, "No time width entry is available; the marker characterisation is not started.");
    return nullptr;
  }
  return operation;
}

}  // namespace tessivane
