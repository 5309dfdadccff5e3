// IonGroup - the link actions that start the quantification of its ions.
#include <algorithm>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ErrorCodes.h"
#include "stored/IonGroup.h"
#include "stored/ions/IonQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"
#include "stored/runs/RunOperationRegistry.h"

namespace tessivane {
namespace {

// The two link codes mark failures up to the start of the operation; the third covers errors of
// the operation itself and of saving its result.
constexpr std::int64_t chromatogramLinkSaveErrorCode = StoredErrorCodes::code("ionLinkNotSaved");
constexpr std::int64_t groupLinkSaveErrorCode = StoredErrorCodes::code("ionGroupLinkNotSaved");
constexpr std::int64_t resultSaveErrorCode = StoredErrorCodes::code("ionQuantificationResultNotSaved");

Error ionLinkError(const Error& underlying, std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code, std::move(message));
}

// What the user is told once the quantification has finished.
std::optional<Report> ionQuantificationOutcome(const IonQuantification& operation, ManagedObjectContext& context,
                                               const std::string& activityMessage, bool errorsAsOne) {
  // Cancellation is tested first, so a cancelled run neither lists its errors nor reaches the save
  // below.
  if (operation.isCancelled())
    return Report{ReportStyle::informational, "The ion quantification was cancelled.", std::string(), std::nullopt};
  // With errors the function returns before saving the context. Either the errors become the
  // returned report, or they are presented here as one error and nothing is returned, so that the
  // user is not told twice.
  if (std::vector<Error> errors = operation.errors(); !errors.empty()) {
    if (!errorsAsOne) return alertForWithActivityMessage(errors, activityMessage);
    const std::optional<Error> error =
        errors.size() == 1
            ? std::optional<Error>(ionLinkError(errors.front(), resultSaveErrorCode, "Error when quantifying ions"))
            : customErrorFromErrorsCodeErrorMessage(errors, resultSaveErrorCode, "Several errors occurred when quantifying ions");
    if (error) presentErrorWithMessage(*error, std::nullopt, reportSinkOf(&context));
    return std::nullopt;
  }
  if (Expected<void> saved = context.save(); !saved) {
    presentErrorWithMessage(
        ionLinkError(saved.error(), resultSaveErrorCode, "Error when quantifying ions. The result could not be saved."),
        std::nullopt, reportSinkOf(&context));
  }
  return Report{ReportStyle::informational, "Ion Quantification Completed",
                fmt::format("{} ions quantified.", operation.numberOfQuantifiedIons()), std::nullopt};
}

// A new quantification of group's ions in the chromatogram and the chromatogram group, with its
// progress display; an error when none can be made.
Expected<std::shared_ptr<IonQuantification>> newIonQuantification(const IonGroup& group,
                                                                  std::optional<ManagedObjectID> chromatogramID,
                                                                  std::optional<ManagedObjectID> chromatogramGroupID,
                                                                  const LinkActionLaunch& launch, std::int64_t errorCode) {
  // The request carries object IDs instead of objects because the operation works in its own child
  // context, and managed objects belong to the context they came from.
  Expected<std::shared_ptr<IonQuantification>> made =
      RunOperationRegistry::of(group.managedObjectContext())
          .ionQuantification({.ionGroupID = group.objectID(),
                              .chromatogramID = std::move(chromatogramID),
                              .chromatogramGroupID = std::move(chromatogramGroupID),
                              .progressManager = launch.progressDisplay("Quantifying Ions")});
  if (!made)
    return unexpected(customErrorWithDomainCodeErrorMessage(made.error(), std::string(tessivaneErrorDomain), errorCode,
                                                            "The ions cannot be quantified in this program."));
  return std::move(*made);
}

// The finishing callback holds the operation by shared pointer, so its count and errors can still
// be read when it runs. The context is held by reference, with its lifetime token beside it to
// tell whether that reference is still valid.
Expected<std::shared_ptr<IonQuantification>> launchIonQuantification(const LinkActionLaunch& launch,
                                                                      std::shared_ptr<IonQuantification> operation,
                                                                      ManagedObjectContext& context,
                                                                      std::string activityMessage,
                                                                      std::int64_t errorCode, bool errorsAsOne) {
  // The program may end, and its context go, before the operation does: then nobody is told.
  const bool launched = launch.launch(operation, [operation, &context, contextAlive = context.lifetime(), activityMessage,
                                                  errorsAsOne]() -> std::optional<Report> {
    // This test has to come before any use of context, which would otherwise be a dangling
    // reference once the context is gone.
    if (contextAlive.expired()) return std::nullopt;
    return ionQuantificationOutcome(*operation, context, activityMessage, errorsAsOne);
  });
  // A refused launch is returned as an error, but the link has been saved by then and stays in the
  // store.
  if (!launched)
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), errorCode,
                                                            "The ion quantification could not be started."));
  return operation;
}

LinkActionLaunch ionLinkLaunch(const IonGroup& group) {
  return LinkActionLaunch(ProcessServices::of(group.managedObjectContext()), "Quantifying ions",
                          "Ion quantification finished");
}

}  // namespace

// The steps are: save what is pending, change the link and delete outdated quantities, save again,
// then make and launch the operation. The operation is started last because it works from IDs and
// should find the new link in the store.
Expected<std::shared_ptr<IonQuantification>> IonGroup::linkToChromatogram(Chromatogram* chromatogram,
                                                                           bool deletingCurrentQuantities) {
  const LinkActionLaunch launch = ionLinkLaunch(*this);
  // Without a chromatogram the result is a success holding a null pointer, so callers must test
  // the pointer as well as the error.
  if (chromatogram == nullptr) return std::shared_ptr<IonQuantification>();
  // What else is pending is saved first: a failure then leaves the link as it was, and a rollback
  // after a failed save of the link takes back only the link's own changes.
  if (Expected<void> saved = managedObjectContext()->save(); !saved)
    return unexpected(ionLinkError(saved.error(), chromatogramLinkSaveErrorCode,
                                   "The store could not be saved when preparing the quantification of ions."));
  // The old link is read before it is replaced; afterwards the comparison below would find no
  // difference.
  Chromatogram* previous = this->chromatogram();
  setChromatogram(chromatogram);
  // The flag matters for the new chromatogram while the link stays the same; a changed link
  // deletes more, whatever the flag says. Moving from A to B with a linked group of A, B and C and
  // the flag off deletes the quantities of A, then those of A, B and C. The second pass over A
  // finds nothing, since deleted volume groups are skipped.
  if (deletingCurrentQuantities) removeIonQuantitiesForChromatogram(chromatogram);
  if (previous != chromatogram) {
    // Quantities measured against another primary chromatogram no longer hold.
    if (previous != nullptr) removeIonQuantitiesForChromatogram(previous);
    if (ChromatogramGroup* group = chromatogramGroup())
      for (Chromatogram* member : group->chromatograms()) removeIonQuantitiesForChromatogram(member);
  }
  if (Expected<void> saved = managedObjectContext()->save(); !saved) {
    // The rollback takes back the new link together with the deletions, so the old link does not
    // end up without its quantities.
    managedObjectContext()->rollback();
    return unexpected(ionLinkError(saved.error(), chromatogramLinkSaveErrorCode,
                                   "The store could not be saved when preparing the quantification of ions."));
  }
  // The link is already saved here, so a failure to make the operation returns an error but keeps
  // the link and the deletions.
  Expected<std::shared_ptr<IonQuantification>> operation =
      newIonQuantification(*this, chromatogram->objectID(), std::nullopt, launch, chromatogramLinkSaveErrorCode);
  if (!operation) return operation;
  return launchIonQuantification(launch, *operation, *managedObjectContext(), "quantifying chromatographic ions",
                                 chromatogramLinkSaveErrorCode, presentsQuantificationErrorsAsOne());
}

// The same two saves surround the change as in linkToChromatogram(), but the group must first
// contain the chromatogram the ions are linked to, whose times are the basis for the other
// members.
Expected<std::shared_ptr<IonQuantification>> IonGroup::linkToChromatogramGroup(ChromatogramGroup* group,
                                                                                bool deletingCurrentQuantities) {
  const LinkActionLaunch launch = ionLinkLaunch(*this);
  if (group == nullptr) return std::shared_ptr<IonQuantification>();
  Chromatogram* primary = chromatogram();
  // The members are taken once, and this list serves both the membership test and the deletions.
  const std::vector<Chromatogram*> members = group->chromatograms();
  // A missing primary chromatogram and one outside the group are treated alike: a warning is shown
  // and nothing is changed or saved.
  if (primary == nullptr || std::ranges::find(members, primary) == members.end()) {
    presentAlert("The ions can not be quantified in this group of linked chromatograms.",
                 "The ions must be linked to an individual member of the chromatogram group first. This relates the "
                 "ion retention times to a chromatographic time. Then the corresponding retention times for other "
                 "chromatograms of the group can be calculated.",
                 ReportStyle::warning, reportSinkOf(managedObjectContext()));
    // The user has been told already, so this is a success with a null pointer and not an error
    // that a caller might present again.
    return std::shared_ptr<IonQuantification>();
  }
  if (Expected<void> saved = managedObjectContext()->save(); !saved)
    return unexpected(ionLinkError(saved.error(), groupLinkSaveErrorCode, "Error while quantifying ions. The store could not be saved."));
  // Setting the link only when it differs avoids marking the group as changed when the same group
  // is linked again.
  if (chromatogramGroup() != group) setChromatogramGroup(group);
  // Linking to another group deletes nothing by itself: here the flag alone decides, unlike a
  // changed link in linkToChromatogram().
  if (deletingCurrentQuantities)
    for (Chromatogram* member : members) removeIonQuantitiesForChromatogram(member);
  if (Expected<void> saved = managedObjectContext()->save(); !saved) {
    managedObjectContext()->rollback();
    return unexpected(ionLinkError(saved.error(), groupLinkSaveErrorCode, "Error while quantifying ions. The store could not be saved."));
  }
  // Both IDs are passed, so the request names the primary chromatogram as well as the group;
  // linkToChromatogram() passes the chromatogram alone.
  Expected<std::shared_ptr<IonQuantification>> operation =
      newIonQuantification(*this, primary->objectID(), group->objectID(), launch, groupLinkSaveErrorCode);
  if (!operation) return operation;
  return launchIonQuantification(launch, *operation, *managedObjectContext(), "quantifying ions",
                                 groupLinkSaveErrorCode, presentsQuantificationErrorsAsOne());
}

}  // namespace tessivane
