// DatabaseSearchJoin - the link actions that start the correlation or the quantification of its
// joined peptides, with their completions.
#include <fmt/core.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/IdentificationLinkLaunches.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"

namespace tessivane {
namespace {

// Starts the correlation of a join's peptides with one chromatogram, or their quantification in a
// chromatogram group, and supplies what runs when the operation ends. Both actions clear old links
// or quantities as asked, save the context and only then launch, handing over object IDs instead
// of pointers. After a correlation, correlationOutcome saves, recomputes the quantities of the
// joined proteins in that chromatogram, saves again and returns the report. Failures before the
// launch are returned to the caller, while a failed save after the correlation is presented to the
// user.
constexpr std::int64_t correlationLinkNotSaved = StoredErrorCodes::code("searchCorrelationLinkNotSaved");
constexpr std::int64_t correlationResultNotSaved = StoredErrorCodes::code("searchCorrelationResultNotSaved");
constexpr std::int64_t groupLinkWithoutGroup = StoredErrorCodes::code("searchGroupLinkWithoutChromatogramGroup");
constexpr std::int64_t groupLinkNotSaved = StoredErrorCodes::code("searchGroupLinkNotSaved");

constexpr std::string_view correlationResultNotSavedMessage =
    "Error after correlating peptides with their fragment spectra. The store could not be saved.";

// Saves context; a failure is told to the user as error 150. False when it failed.
bool saveAfterCorrelation(ManagedObjectContext& context) {
  Expected<void> saved = context.save();
  if (saved) return true;
  presentErrorWithMessage(linkError(saved.error(), correlationResultNotSaved, correlationResultNotSavedMessage),
                          std::nullopt, reportSinkOf(&context));
  return false;
}

// What the user is told once the correlation in the chromatogram has ended.
std::optional<Report> correlationOutcome(const DatabaseSearchDataCorrelation& operation, ManagedObjectContext& context,
                                         const ManagedObjectID& joinID, const ManagedObjectID& chromatogramID) {
  // A cancelled run ends without a report, a save or a recalculation.
  if (operation.isCancelled()) return std::nullopt;
  // The context is saved before the quantities are computed. When that fails the user has already
  // been told inside, so no second report is returned.
  if (!saveAfterCorrelation(context)) return std::nullopt;
  // The objects are found again: they may have gone while the operation ran.
  auto* join = dynamic_cast<DatabaseSearchJoin*>(context.existingObjectWithID(joinID).value_or(nullptr));
  // A failed lookup, a missing object and an object of another type all end as nullptr here, so
  // the one test below covers the three cases.
  auto* chromatogram = dynamic_cast<Chromatogram*>(context.existingObjectWithID(chromatogramID).value_or(nullptr));
  if (join != nullptr && chromatogram != nullptr) {
    const FetchRequest request{.entityName = "ProteinIDJoined",
                               .predicate = Predicate::keyPath("databaseSearchJoin", PredicateOperator::equalTo,
                                                               static_cast<ManagedObject*>(join))};
    if (Expected<ObjectList> proteins = context.executeFetchRequest(request); proteins) {
      for (ManagedObject* object : *proteins)
        if (auto* protein = dynamic_cast<ProteinIDJoined*>(object)) protein->calculateQuantityForChromatogram(chromatogram);
    } else {
      logError(storedLogCategory, "The joined proteins could not be fetched: " + proteins.error().description());
    }
  } else {
    logWarning(storedLogCategory, "The search group or the chromatogram was deleted during the correlation");
  }
  // The report is made even when an object was gone or the fetch failed; those cases are only
  // logged.
  Report finished{ReportStyle::informational, "Peptide - Fragment Spectrum Correlation Finished.",
                  fmt::format("{} fragment spectra correlated.", operation.numberOfCorrelatedFragmentSpectra()),
                  std::nullopt};
  // This second save stores the protein quantities computed above. Its failure does not hold back
  // the report, because the correlation itself was saved before.
  ignoreResult(saveAfterCorrelation(context), "a failed save is told to the user inside");
  return finished;
}

}  // namespace

Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> DatabaseSearchJoin::linkToChromatogram(
    Chromatogram* chromatogram, bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  // No chromatogram counts as success with an empty pointer, so a caller has to test the pointer
  // as well as the Expected. The group action below returns an error for the same case.
  if (chromatogram == nullptr) return std::shared_ptr<DatabaseSearchDataCorrelation>();
  if (deletingCurrentQuantities)
    if (Expected<bool> unlinked = unlinkFromChromatogram(chromatogram); !unlinked) return unexpected(unlinked.error());
  ManagedObjectContext& context = *managedObjectContext();
  // Pending changes have to be stored before the launch; if they cannot be, no operation starts
  // and the caller gets the error.
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), correlationLinkNotSaved,
                                "Could not save the store while preparing the correlation of fragment spectra with "
                                "identified peptides."));
  const LinkActionLaunch launch(ProcessServices::of(&context), "Linking a database search with mass spectra",
                                "Database search linking with data finished");
  // The completion captures the IDs by value and not the join or the chromatogram, which may be
  // deleted while the operation runs. The context is captured by reference and must outlive the
  // operation.
  return launchSearchDataCorrelation(
      launch, context,
      {.searchID = objectID(), .chromatogramID = chromatogram->objectID(),
       .fixedRetentionTime = keepRetentionTimesStatic, .progressMaximum = -1.0},
      correlationLinkNotSaved,
      [&context, joinID = objectID(), chromatogramID = chromatogram->objectID()](
          const DatabaseSearchDataCorrelation& operation) {
        return correlationOutcome(operation, context, joinID, chromatogramID);
      });
}

Expected<std::shared_ptr<PeptideQuantification>> DatabaseSearchJoin::linkToChromatogramGroup(
    ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  if (group == nullptr)
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), groupLinkWithoutGroup,
        "The Database Search Group could not be linked to a chromatogram group. The chromatogram group is not "
        "defined."));
  // Linking the same group again keeps the link; its quantities then go only when
  // deletingCurrentQuantities is set.
  if (chromatogramGroup() != group) {
    // The unlinking takes no group and works on the one currently set, so it has to come before
    // setChromatogramGroup; the other way round it would meet the new group.
    ignoreResult(unlinkFromChromatogramGroup(), "the new group is linked and saved below");
    setChromatogramGroup(group);
  }
  // This does not save by itself; the removal reaches the store with the save below.
  if (deletingCurrentQuantities) removeQuantifications();
  // The context is the group's, yet the save must also cover the changes made to the join, so both
  // have to live in the same context.
  ManagedObjectContext& context = *group->managedObjectContext();
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), groupLinkNotSaved,
                                "Could not save the store while preparing the quantification of peptides."));
  const LinkActionLaunch launch(ProcessServices::of(&context), "Quantifying peptides", "Peptide quantification finished");
  return launchPeptideQuantification(
      launch, context,
      {.proteinContainerID = objectID(), .chromatogramGroupID = group->objectID(),
       .fixedRetentionTime = keepRetentionTimesStatic},
      groupLinkNotSaved,
      [&context](const PeptideQuantification& operation) { return groupQuantificationOutcome(operation, context); });
}

}  // namespace tessivane
