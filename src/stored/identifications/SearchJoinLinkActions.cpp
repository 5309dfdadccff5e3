// DatabaseSearchJoin - the link actions that start the correlation or the quantification of its
// joined peptides, with their completions.
#include <fmt/core.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

constexpr std::int64_t correlationLinkNotSaved = StoredErrorCodes::code("searchCorrelationLinkNotSaved");
constexpr std::int64_t correlationResultNotSaved = StoredErrorCodes::code("searchCorrelationResultNotSaved");
constexpr std::int64_t groupLinkWithoutGroup = StoredErrorCodes::code("searchGroupLinkWithoutChromatogramGroup");
constexpr std::int64_t groupLinkNotSaved = StoredErrorCodes::code("searchGroupLinkNotSaved");
constexpr std::int64_t quantificationFailed = StoredErrorCodes::code("peptideQuantificationFailed");
constexpr std::int64_t groupLinkResultNotSaved = StoredErrorCodes::code("searchGroupLinkResultNotSaved");

constexpr std::string_view correlationResultNotSavedMessage =
    "Error after correlating peptides with their fragment spectra. The store could not be saved.";

Error linkError(const Error& underlying, std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code,
                                               std::string(message));
}

Error notStarted(const Error& underlying, std::int64_t code, std::string_view what) {
  return linkError(underlying, code, fmt::format("The {} could not be started.", what));
}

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
  if (operation.isCancelled()) return std::nullopt;
  if (!saveAfterCorrelation(context)) return std::nullopt;
  // The objects are found again: they may have gone while the operation ran.
  auto* join = dynamic_cast<DatabaseSearchJoin*>(context.existingObjectWithID(joinID).value_or(nullptr));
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
  Report finished{ReportStyle::informational, "Peptide - Fragment Spectrum Correlation Finished.",
                  fmt::format("{} fragment spectra correlated.", operation.numberOfCorrelatedFragmentSpectra()),
                  std::nullopt};
  ignoreResult(saveAfterCorrelation(context), "a failed save is told to the user inside");
  return finished;
}

// Failures of the quantification in a chromatogram group; success is not told.
std::optional<Report> groupQuantificationOutcome(const PeptideQuantification& operation,
                                                 ManagedObjectContext& context) {
  if (operation.isCancelled()) return std::nullopt;
  const std::vector<Error> errors = operation.errors();
  if (!errors.empty()) {
    const std::string message = "Error when quantifying peptides.";
    Error summed = errors.size() == 1
                       ? linkError(errors.front(), quantificationFailed, message)
                       : customErrorFromErrorsCodeErrorMessage(errors, quantificationFailed, message).value();
    presentErrorWithMessage(summed, std::nullopt, reportSinkOf(&context));
    return std::nullopt;
  }
  if (Expected<void> saved = context.save(); !saved)
    presentErrorWithMessage(
        linkError(saved.error(), groupLinkResultNotSaved, "Error after linking a database search to a chromatogram group."),
        "The result could not be properly saved.", reportSinkOf(&context));
  return std::nullopt;
}

}  // namespace

Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> DatabaseSearchJoin::linkToChromatogram(
    Chromatogram* chromatogram, bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  if (chromatogram == nullptr) return std::shared_ptr<DatabaseSearchDataCorrelation>();
  if (deletingCurrentQuantities)
    if (Expected<bool> unlinked = unlinkFromChromatogram(chromatogram); !unlinked) return unexpected(unlinked.error());
  ManagedObjectContext& context = *managedObjectContext();
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), correlationLinkNotSaved,
                                "Could not save the store while preparing the correlation of fragment spectra with "
                                "identified peptides."));
  const LinkActionLaunch launch(ProcessServices::of(&context), "Linking a database search with mass spectra",
                                "Database search linking with data finished");
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> made =
      RunOperationRegistry::of(&context).databaseSearchDataCorrelation();
  if (!made) return unexpected(notStarted(made.error(), correlationLinkNotSaved, "data correlation"));
  std::shared_ptr<DatabaseSearchDataCorrelation> operation = std::move(*made);
  operation->setChromatogramID(chromatogram->objectID());
  operation->setDatabaseSearchResultID(objectID());
  operation->setFixedRetentionTime(keepRetentionTimesStatic);
  // Indeterminate, and shown by the operation once it runs.
  std::shared_ptr<ProgressManager> progress = launch.progressDisplay("Correlating Identified Peptides\r and Fragment Spectra");
  if (progress) progress->setMaximumIndicatorValue(-1.0);
  operation->setProgressManager(std::move(progress));
  const bool launched = launch.launch(operation, [operation, &context, joinID = objectID(),
                                                  chromatogramID = chromatogram->objectID()] {
    return correlationOutcome(*operation, context, joinID, chromatogramID);
  });
  if (!launched)
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), correlationLinkNotSaved,
                                                            "The data correlation could not be started."));
  return operation;
}

Expected<std::shared_ptr<PeptideQuantification>> DatabaseSearchJoin::linkToChromatogramGroup(
    ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  if (group == nullptr)
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), groupLinkWithoutGroup,
        "The Database Search Group could not be linked to a chromatogram group. The chromatogram group is not "
        "defined."));
  if (chromatogramGroup() != group) {
    ignoreResult(unlinkFromChromatogramGroup(), "the new group is linked and saved below");
    setChromatogramGroup(group);
  }
  if (deletingCurrentQuantities) removeQuantifications();
  ManagedObjectContext& context = *group->managedObjectContext();
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), groupLinkNotSaved,
                                "Could not save the store while preparing the quantification of peptides."));
  const LinkActionLaunch launch(ProcessServices::of(&context), "Quantifying peptides", "Peptide quantification finished");
  Expected<std::shared_ptr<PeptideQuantification>> made = RunOperationRegistry::of(&context).peptideQuantification();
  if (!made) return unexpected(notStarted(made.error(), groupLinkNotSaved, "peptide quantification"));
  std::shared_ptr<PeptideQuantification> operation = std::move(*made);
  operation->setChromatogramGroupID(group->objectID());
  operation->setProteinContainerID(objectID());
  operation->setFixedRetentionTime(keepRetentionTimesStatic);
  std::shared_ptr<ProgressManager> progress = launch.progressDisplay("Quantifying Peptides");
  if (progress) {
    progress->setMaximumIndicatorValue(0.0);
    progress->showWindow();
  }
  operation->setProgressManager(std::move(progress));
  const bool launched = launch.launch(
      operation, [operation, &context] { return groupQuantificationOutcome(*operation, context); });
  if (!launched)
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), groupLinkNotSaved,
                                                            "The peptide quantification could not be started."));
  return operation;
}

}  // namespace tessivane
