// IdentificationLinkLaunches - starting the operations of the identifications' link actions, and
// the end of a peptide quantification.
#include "stored/identifications/IdentificationLinkLaunches.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "platform/progress/ProgressManager.h"
#include "stored/ErrorCodes.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

// Starts the two operations behind the link actions and turns the end of a peptide quantification
// into something the user can read. Both launch functions follow one path: get a progress display
// from the launcher, have the context's registry make the operation, set up the display, then pass
// operation and outcome callback to a shared helper. Failing to make or start an operation comes
// back to the caller as an error. The two quantification outcomes check for cancellation, then
// errors, then save the context, so a cancelled or failed run is never saved here.
constexpr std::int64_t quantificationFailed = StoredErrorCodes::code("peptideQuantificationFailed");
constexpr std::int64_t groupLinkResultNotSaved = StoredErrorCodes::code("searchGroupLinkResultNotSaved");

// Launches operation with outcome, which is skipped once context has gone (the program ending
// before the operation); an error of errorCode naming what could not be started.
template <typename Op>
Expected<std::shared_ptr<Op>> launchWithOutcome(const LinkActionLaunch& launch, const ManagedObjectContext& context,
                                                std::shared_ptr<Op> operation, LinkOutcome<Op> outcome,
                                                std::int64_t errorCode, std::string_view what) {
  // The callback shares ownership of the operation, so the reference given to outcome is valid
  // however late it runs. The context is only watched through its lifetime handle and not kept
  // alive; the expiry test must come before the call, because an outcome may hold the context by
  // reference.
  auto told = [operation, outcome = std::move(outcome), contextAlive = context.lifetime()]() -> std::optional<Report> {
    if (contextAlive.expired()) return std::nullopt;
    return outcome(*operation);
  };
  // The operation is copied here and not moved, since the same pointer is returned to the caller
  // below.
  const bool launched = launch.launch(operation, std::move(told));
  if (!launched) return unexpected(linkError(errorCode, fmt::format("The {} could not be started.", what)));
  return operation;
}

}  // namespace

// Both overloads fix the domain, so callers choose only code and message. This one is for failures
// that have a cause to pass on; the other is for those that have none, such as a launcher that
// declines.
Error linkError(const Error& underlying, std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code,
                                               std::string(message));
}

Error linkError(std::int64_t code, std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::string(message));
}

// The operation can fail to appear at two points, both reported under errorCode: the registry
// makes none, which keeps the registry's error as the underlying one, or the launcher does not
// start it, which has no underlying error. The caller gets the operation only after a successful
// launch.
Expected<std::shared_ptr<PeptideQuantification>> launchPeptideQuantification(
    const LinkActionLaunch& launch, const ManagedObjectContext& context, const PeptideQuantificationTarget& target,
    std::int64_t errorCode, LinkOutcome<PeptideQuantification> outcome) {
  std::shared_ptr<ProgressManager> progress = launch.progressDisplay("Quantifying Peptides");
  Expected<std::shared_ptr<PeptideQuantification>> made = RunOperationRegistry::of(&context).peptideQuantification(
      {.proteinContainerID = target.proteinContainerID,
       .chromatogramID = target.chromatogramID,
       .chromatogramGroupID = target.chromatogramGroupID,
       .progressManager = progress,
       .fixedRetentionTime = target.fixedRetentionTime});
  // Leaving before the display is touched means that a quantification that cannot be made opens no
  // progress window here.
  if (!made) return unexpected(linkError(made.error(), errorCode, "The peptide quantification could not be started."));
  std::shared_ptr<PeptideQuantification> operation = std::move(*made);
  if (progress) {
    // The launcher may supply no display, hence the test around this. The maximum is set before
    // the window is shown, so the window does not first appear with another one.
    progress->setMaximumIndicatorValue(0.0);
    if (target.progressShownAtOnce) progress->showWindow();
  }
  return launchWithOutcome(launch, context, std::move(operation), std::move(outcome), errorCode,
                           "peptide quantification");
}

Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> launchSearchDataCorrelation(
    const LinkActionLaunch& launch, const ManagedObjectContext& context, const SearchDataCorrelationTarget& target,
    std::int64_t errorCode, LinkOutcome<DatabaseSearchDataCorrelation> outcome) {
  std::shared_ptr<ProgressManager> progress =
      launch.progressDisplay("Correlating Identified Peptides\r and Fragment Spectra");
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> made =
      RunOperationRegistry::of(&context).databaseSearchDataCorrelation({.chromatogramID = target.chromatogramID,
                                                                        .databaseSearchResultID = target.searchID,
                                                                        .progressManager = progress,
                                                                        .fixedRetentionTime = target.fixedRetentionTime});
  if (!made) return unexpected(linkError(made.error(), errorCode, "The data correlation could not be started."));
  std::shared_ptr<DatabaseSearchDataCorrelation> operation = std::move(*made);
  // No window is shown here, unlike in the quantification launch.
  if (progress) progress->setMaximumIndicatorValue(target.progressMaximum);
  return launchWithOutcome(launch, context, std::move(operation), std::move(outcome), errorCode, "data correlation");
}

std::optional<Report> peptideQuantificationOutcome(const PeptideQuantification& operation,
                                                   ManagedObjectContext& context, std::string_view activityMessage,
                                                   const std::function<void()>& onceSaved) {
  // Cancellation is tested first, so errors collected by a cancelled run are not shown as well.
  if (operation.isCancelled())
    return Report{ReportStyle::informational, "Peptide quantification cancelled.", std::string(), std::nullopt};
  if (const std::vector<Error> errors = operation.errors(); !errors.empty())
    return alertForWithActivityMessage(errors, std::string(activityMessage));
  if (Expected<void> saved = context.save(); !saved)
    return Report{ReportStyle::warning, "The Quantification of peptides could not be properly terminated.",
                  "The result could not be saved. Reason: " + saved.error().message(), saved.error()};
  // Runs only after a successful save, so follow-up work can rely on stored results. The test is
  // needed because calling an empty std::function throws.
  if (onceSaved) onceSaved();
  return Report{ReportStyle::informational, "Peptide Quantification Completed",
                fmt::format("{} peptides quantified.", operation.numberOfQuantifiedPeptides()), std::nullopt};
}

// The answer is empty on every path: problems are presented directly through the context's report
// sink instead of being returned as a report.
std::optional<Report> groupQuantificationOutcome(const PeptideQuantification& operation,
                                                 ManagedObjectContext& context) {
  if (operation.isCancelled()) return std::nullopt;
  if (const std::vector<Error> errors = operation.errors(); !errors.empty()) {
    const std::string message = "Error when quantifying peptides.";
    // A single error becomes the underlying error, so its own text is the reason given. The
    // summary is dereferenced untested, but it is only requested for two or more errors, as the
    // empty list was ruled out above.
    const Error summed = errors.size() == 1
                             ? linkError(errors.front(), quantificationFailed, message)
                             : *customErrorFromErrorsCodeErrorMessage(errors, quantificationFailed, message);
    presentErrorWithMessage(summed, std::nullopt, reportSinkOf(&context));
    return std::nullopt;
  }
  if (Expected<void> saved = context.save(); !saved)
    presentErrorWithMessage(linkError(saved.error(), groupLinkResultNotSaved,
                                      "Error after linking a database search to a chromatogram group."),
                            "The result could not be properly saved.", reportSinkOf(&context));
  return std::nullopt;
}

}  // namespace tessivane
