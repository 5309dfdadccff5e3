// DatabaseSearchResult - the link actions that start the correlation of its peptide
// identifications with a chromatogram's fragment spectra or their quantification, with their
// completions.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "foundations/ErrorSupport.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UserInteraction.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/ProteinID.h"
#include "stored/identifications/DatabaseSearchDataCorrelation.h"
#include "stored/identifications/IdentificationLinkLaunches.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"

namespace tessivane {
namespace {

// Links a search result to a chromatogram or to a chromatogram group and starts the operation that
// fills in the data. linkToChromatogram chooses between a correlation and a mere quantification,
// and linkToChromatogramGroup quantifies only and needs an earlier link to a chromatogram of that
// group. Both remove what the new link replaces, set the link, save and then launch with object
// IDs. When a correlation ends, resultCorrelationOutcome saves, has the protein quantities
// recomputed and words the report from the errors and the peptide counts.
constexpr std::int64_t resultChromatogramLinkNotSaved = StoredErrorCodes::code("searchCorrelationLinkNotSaved");
constexpr std::int64_t resultGroupLinkWithoutGroup = StoredErrorCodes::code("searchGroupLinkWithoutChromatogramGroup");
constexpr std::int64_t resultGroupLinkWithoutChromatogram =
    StoredErrorCodes::code("searchGroupLinkWithoutChromatogram");
constexpr std::int64_t resultGroupLinkChromatogramNotMember =
    StoredErrorCodes::code("searchGroupLinkChromatogramNotMember");
constexpr std::int64_t resultGroupLinkNotSaved = StoredErrorCodes::code("searchGroupLinkNotSaved");

constexpr std::string_view resultLinkingReason = "Linking a database search with mass spectra";
constexpr std::string_view resultQuantificationFinishedReason = "Peptide quantification finished";
constexpr std::string_view resultCorrelationFinishedReason = "Database search linking with data finished";
// The errors of a correlation listed before "...".
constexpr std::size_t listedResultCorrelationErrors = 6;

// This is a position in the question's list of buttons, so it has to follow if "Quantify only"
// moves from the first place.
constexpr std::size_t resultQuantifyOnlyButton = 0;

// Whether the link to the chromatogram already linked correlates again (else it only quantifies).
bool userWantsRecorrelation(const ManagedObjectContext& context) {
  const std::optional<ProcessServices> services = ProcessServices::of(&context);
  // Without process services nobody can be asked, and the link only quantifies.
  if (!services) return false;
  // The unattended answer is the quantification, so that existing correlations are not redone
  // without a user's decision.
  const std::size_t answer = services->userInteraction().ask(Question{
      .style = ReportStyle::informational,
      .messageText = "Should the fragment spectra be re-correlated with the sequences ?",
      .informativeText = "For re-correlation the peptides are not only quantified but also de-novo correlated with "
                         "their fragment spectra.",
      .buttons = {"Quantify only", "Correlate and Quantify"},
      .unattendedAnswer = resultQuantifyOnlyButton});
  // Any answer other than the first button counts as a wish to correlate again.
  return answer != resultQuantifyOnlyButton;
}

// The title and the reason text of a correlation's errors; no title and no text without errors.
struct CorrelationErrorsText {
  // The title also serves as the sign that there were errors: the report of a cancelled
  // correlation adds it only when it is set.
  std::optional<std::string> title;
  std::string reasons;
};

CorrelationErrorsText correlationErrorsText(const std::vector<Error>& errors) {
  if (errors.empty()) return {};
  // A single error is given with its own message; from two on, the reasons become a numbered list.
  // With eight errors, six are listed before the "...".
  if (errors.size() == 1)
    return {"An error occurred while correlating identified peptides with fragment spectra.",
            "Reason: " + errors.front().message()};
  return {"Multiple errors occurred while correlating peptides with fragment spectra",
          numberedErrorList(errors, listedResultCorrelationErrors)};
}

// The peptide identifications of result: all, and those without a fragment spectrum.
struct ResultPeptideCounts {
  // The uncorrelated identifications are part of all. Both counts stay 0 when the result or the
  // chromatogram has gone.
  std::size_t all = 0;
  std::size_t uncorrelated = 0;
};

ResultPeptideCounts resultPeptideCounts(ManagedObjectContext& context, DatabaseSearchResult& result) {
  // Takes the extra conditions by value and appends the test for this result, so an empty list
  // counts the result's identifications without further restriction.
  auto countOf = [&](std::vector<Predicate> conditions) -> std::size_t {
    conditions.push_back(
        Predicate::keyPath("databaseSearchResult", PredicateOperator::equalTo, static_cast<ManagedObject*>(&result)));
    const FetchRequest request{.entityName = "PeptideID", .predicate = Predicate::andPredicate(std::move(conditions))};
    // Only the number is asked of the context, so the identifications need not be walked one by
    // one.
    Expected<std::size_t> counted = context.countForFetchRequest(request);
    if (counted) return *counted;
    logError(storedLogCategory,
             "The peptide identifications of a search could not be counted: " + counted.error().description());
    // A failed count is logged and given as 0, so the report can still be made.
    return 0;
  };
  const Predicate withoutFragmentSpectrum =
      Predicate::comparison(Expression::keyPath({"fragmentSpectrum"}, true), PredicateOperator::equalTo,
                            Expression::constant(std::int64_t{0}));
  // The order must match the fields of ResultPeptideCounts. With 120 identifications, 30 of them
  // without a fragment spectrum, this gives all = 120 and uncorrelated = 30.
  return {countOf({}), countOf({withoutFragmentSpectrum})};
}

// The proteins' quantities in the chromatogram, recomputed with what the correlation stored; the
// counts of result's peptide identifications. The objects are found again by their IDs: they may
// have gone while the operation ran.
ResultPeptideCounts recomputeQuantitiesAfterCorrelation(ManagedObjectContext& context, const ManagedObjectID& resultID,
                                                        const ManagedObjectID& chromatogramID) {
  auto* result = dynamic_cast<DatabaseSearchResult*>(context.existingObjectWithID(resultID).value_or(nullptr));
  auto* chromatogram = dynamic_cast<Chromatogram*>(context.existingObjectWithID(chromatogramID).value_or(nullptr));
  // Both objects are needed: the result for its proteins and the chromatogram for the calculation.
  // If either is missing, no quantity changes and nothing is saved here.
  if (result == nullptr || chromatogram == nullptr) {
    logWarning(storedLogCategory, "The search result or the chromatogram was deleted during the correlation");
    return {};
  }
  for (ProteinID* protein : result->proteinID()) protein->calculateQuantityForChromatogram(chromatogram);
  // A failed save is logged but does not stop the counting, since the correlation itself was saved
  // before this function was called.
  if (Expected<void> saved = context.save(); !saved)
    logError(storedLogCategory, "Error while calculating the protein quantities. Reason: " + saved.error().message());
  return resultPeptideCounts(context, *result);
}

// What the user is told once the correlation has ended.
std::optional<Report> resultCorrelationOutcome(const DatabaseSearchDataCorrelation& operation,
                                               ManagedObjectContext& context, const ManagedObjectID& resultID,
                                               const ManagedObjectID& chromatogramID) {
  // The errors are worded before the test for cancellation because both the cancelled and the
  // finished report show them.
  const CorrelationErrorsText errors = correlationErrorsText(operation.errors());
  // After a cancellation nothing is saved or recomputed here, but the user still learns of errors
  // met up to then.
  if (operation.isCancelled()) {
    std::string message = "The data correlation was canceled.";
    if (errors.title) message += "\r" + *errors.title;
    return Report{ReportStyle::informational, std::move(message), errors.reasons, std::nullopt};
  }
  // When the correlation cannot be stored, the quantities are not recomputed and this warning
  // takes the place of the finished report. The errors collected by the operation are not part of
  // it.
  if (Expected<void> saved = context.save(); !saved)
    return Report{ReportStyle::warning, "The data correlation could not be properly terminated.",
                  "The store could not be saved after correlating identified peptides with fragment spectra. Reason: " +
                      saved.error().message(),
                  saved.error()};
  const ResultPeptideCounts peptides = recomputeQuantitiesAfterCorrelation(context, resultID, chromatogramID);
  std::string informative = errors.reasons;
  // The blank line is added only when reasons stand before it, so a run without errors starts
  // directly with the counts.
  if (!informative.empty()) informative += "\r\r";
  // With 40 spectra correlated and counts of 120 and 30, the text says that 40 spectra were
  // correlated and 30 of 120 peptides remain uncorrelated. The argument order therefore puts
  // uncorrelated before all.
  informative += fmt::format(
      "{} fragment spectra correlated with identified peptide sequences.\r{} of {} peptides identified in this search "
      "remain uncorrelated.",
      operation.numberOfCorrelatedFragmentSpectra(), peptides.uncorrelated, peptides.all);
  return Report{ReportStyle::informational, "Data Correlation finished.", std::move(informative), std::nullopt};
}

// Starts the correlation with the chromatogram's fragment spectra, told by completion (b).
Expected<std::shared_ptr<Operation>> startResultCorrelation(const LinkActionLaunch& launch,
                                                            DatabaseSearchResult& result,
                                                            const Chromatogram& chromatogram,
                                                            bool keepRetentionTimesStatic) {
  ManagedObjectContext& context = *result.managedObjectContext();
  // The completion gets the context by reference, so the context must outlive the operation. The
  // result and the chromatogram are passed as IDs because they may be deleted in the meantime.
  Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> started =
      launchSearchDataCorrelation(launch, context,
                                  {.searchID = result.objectID(),
                                   .chromatogramID = chromatogram.objectID(),
                                   .fixedRetentionTime = keepRetentionTimesStatic,
                                   .progressMaximum = 1.0},
                                  resultChromatogramLinkNotSaved,
                                  [&context, resultID = result.objectID(), chromatogramID = chromatogram.objectID()](
                                      const DatabaseSearchDataCorrelation& operation) {
                                    return resultCorrelationOutcome(operation, context, resultID, chromatogramID);
                                  });
  if (!started) return unexpected(started.error());
  // The pointer is widened to Operation so that linkToChromatogram can return either kind of
  // operation from one signature.
  return std::shared_ptr<Operation>(std::move(*started));
}

// Starts the quantification of the peptide identifications in the chromatogram only.
Expected<std::shared_ptr<Operation>> startResultQuantification(LinkActionLaunch& launch, DatabaseSearchResult& result,
                                                               const Chromatogram& chromatogram,
                                                               bool keepRetentionTimesStatic) {
  ManagedObjectContext& context = *result.managedObjectContext();
  // The launch was made with the finishing text of a correlation. It has to be replaced before the
  // launch, which is why this function takes the launch as non-const.
  launch.setFinishedReason(std::string(resultQuantificationFinishedReason));
  // The request names a single chromatogram where linkToChromatogramGroup names a group. The error
  // code is the one of the correlation, because both are started by linkToChromatogram.
  Expected<std::shared_ptr<PeptideQuantification>> started = launchPeptideQuantification(
      launch, context,
      {.proteinContainerID = result.objectID(),
       .chromatogramID = chromatogram.objectID(),
       .fixedRetentionTime = keepRetentionTimesStatic},
      resultChromatogramLinkNotSaved, [&context](const PeptideQuantification& operation) {
        return peptideQuantificationOutcome(operation, context, "quantifying peptides", nullptr);
      });
  if (!started) return unexpected(started.error());
  return std::shared_ptr<Operation>(std::move(*started));
}

}  // namespace

Expected<std::shared_ptr<Operation>> DatabaseSearchResult::linkToChromatogram(Chromatogram* chromatogram,
                                                                              bool deletingCurrentQuantities,
                                                                              bool keepRetentionTimesStatic) {
  // No chromatogram is a success with an empty pointer, and nothing is changed; callers have to
  // test the pointer before using the operation.
  if (chromatogram == nullptr) return std::shared_ptr<Operation>();
  ManagedObjectContext& context = *managedObjectContext();
  LinkActionLaunch launch(ProcessServices::of(&context), std::string(resultLinkingReason),
                          std::string(resultCorrelationFinishedReason));
  // A new chromatogram always correlates, and the user is asked only when the same one is linked
  // again. This must be decided before setChromatogram below, after which the two would be equal
  // in each case.
  const bool correlates = this->chromatogram() != chromatogram || userWantsRecorrelation(context);
  bool unlinked = false;
  // Before a correlation, deleting means dropping the links to the chromatograms as a whole.
  // Before a mere quantification only the quantities go, as the existing correlations are still
  // needed.
  if (deletingCurrentQuantities && correlates) {
    if (Expected<void> done = unlinkFromAllChromatograms(); !done) return unexpected(done.error());
    unlinked = true;
  } else if (deletingCurrentQuantities) {
    removeQuantifications();
  }
  // A change of chromatogram drops the old links even when no deletion was asked for. Going from A
  // to B without deletion skips both branches above and unlinks here; with deletion the flag keeps
  // the unlinking from running twice.
  if (this->chromatogram() != nullptr && this->chromatogram() != chromatogram && !unlinked)
    if (Expected<void> done = unlinkFromAllChromatograms(); !done) return unexpected(done.error());
  // The new chromatogram is set only after the unlinking, which would otherwise run with the new
  // link already in place.
  setChromatogram(chromatogram);
  // The link is stored before any operation starts. If this fails, the error is returned and
  // nothing is launched, though the changes above remain in the context.
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), resultChromatogramLinkNotSaved,
                                "Could not save the store while preparing the correlation of fragment spectra with "
                                "identified peptides."));
  // The decision made at the start is used here, since comparing the chromatograms again would now
  // find them equal.
  if (correlates) return startResultCorrelation(launch, *this, *chromatogram, keepRetentionTimesStatic);
  return startResultQuantification(launch, *this, *chromatogram, keepRetentionTimesStatic);
}

Expected<std::shared_ptr<PeptideQuantification>> DatabaseSearchResult::linkToChromatogramGroup(
    ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic) {
  const LinkActionLaunch launch(ProcessServices::of(managedObjectContext()), "Quantifying peptides",
                                std::string(resultQuantificationFinishedReason));
  // The three tests run before anything is changed, so a refused request leaves the result's links
  // and quantities as they were.
  if (group == nullptr)
    return unexpected(linkError(resultGroupLinkWithoutGroup,
                                "The Database Search Result could not be linked to a "
                                "chromatogram group. The chromatogram group is not defined."));
  // This has to be tested before the membership below, so that a result without a chromatogram
  // gets the message that tells the user to link one first.
  if (chromatogram() == nullptr)
    return unexpected(linkError(resultGroupLinkWithoutChromatogram,
                                "The Database Search Result could not be linked to the chromatogram group. It must "
                                "first be linked to its chromatogram to determine or give meaning to the retention "
                                "times."));
  if (const std::vector<Chromatogram*> members = group->chromatograms();
      std::ranges::find(members, chromatogram()) == members.end())
    return unexpected(linkError(resultGroupLinkChromatogramNotMember,
                                "The Database Search Result could not be linked to the chromatogram group. Its "
                                "chromatogram must be part of the group."));
  // An already linked group is left alone, which keeps its quantities unless their deletion is
  // asked for. For another group the old one is unlinked first, because
  // unlinkFromChromatogramGroup works on the group that is set at that moment.
  if (chromatogramGroup() != group) {
    ignoreResult(unlinkFromChromatogramGroup(), "the new group is linked and saved below");
    setChromatogramGroup(group);
  }
  // This applies to a kept group as well as to a new one, and comes before the save so that the
  // removal is stored with the link.
  if (deletingCurrentQuantities) removeQuantifications();
  // The result and the group must share this context, as the one save has to store the changes
  // made to the result.
  ManagedObjectContext& context = *group->managedObjectContext();
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), resultGroupLinkNotSaved,
                                "Could not save the store while preparing the quantification of peptides."));
  // Only the context is captured, by reference, so it must outlive the operation; the result and
  // the group are handed over as IDs.
  return launchPeptideQuantification(launch, context,
                                     {.proteinContainerID = objectID(),
                                      .chromatogramGroupID = group->objectID(),
                                      .fixedRetentionTime = keepRetentionTimesStatic},
                                     resultGroupLinkNotSaved, [&context](const PeptideQuantification& operation) {
                                       return groupQuantificationOutcome(operation, context);
                                     });
}

}  // namespace tessivane
