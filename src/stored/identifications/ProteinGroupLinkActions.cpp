// ProteinGroup - the link actions that start the quantification of its peptides in a chromatogram
// or chromatogram group, with their completions.
#include <algorithm>
#include <string>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UserInteraction.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ErrorCodes.h"
#include "stored/LogCategory.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/IdentificationLinkLaunches.h"
#include "stored/identifications/PeptideQuantification.h"
#include "stored/quantification/LinkActionLaunch.h"

namespace tessivane {
namespace {

// Starts a quantification in steps whose order matters: check the target, link the group to it,
// save, then launch the operation with object IDs. Both link actions follow this path and return
// the launched operation or an error carrying one of these codes. Each hands over a function that
// turns the finished operation into its outcome. For a single chromatogram that function also
// carries the question about reference peptides.
constexpr std::int64_t proteinGroupChromatogramLinkNotSaved = StoredErrorCodes::code("proteinGroupLinkNotSaved");
constexpr std::int64_t proteinGroupLinkWithoutGroup =
    StoredErrorCodes::code("proteinGroupLinkWithoutChromatogramGroup");
constexpr std::int64_t proteinGroupLinkWithoutChromatogram =
    StoredErrorCodes::code("proteinGroupLinkWithoutChromatogram");
constexpr std::int64_t proteinGroupLinkChromatogramNotMember =
    StoredErrorCodes::code("proteinGroupLinkChromatogramNotMember");
constexpr std::int64_t proteinGroupGroupLinkNotSaved = StoredErrorCodes::code("proteinGroupGroupLinkNotSaved");

constexpr std::string_view proteinGroupQuantificationFinishedReason = "Peptide quantification finished";
constexpr std::string_view proteinGroupActivityMessage = "while quantifying peptides";

// Positions in the button list of the question below; its order and these numbers must change
// together.
constexpr std::size_t referencePeptidesYesButton = 0;
constexpr std::size_t referencePeptidesNoButton = 1;

// Asks whether the peptides just quantified are the chromatogram's reference peptides; when they
// are, the chromatogram names the group as its reference protein group (saved with the context's
// next save). Both are found again by their IDs: they may have gone while the operation ran.
void askForReferencePeptides(ManagedObjectContext& context, const ManagedObjectID& groupID,
                             const ManagedObjectID& chromatogramID) {
  // A context without services has nobody to ask, so the chromatogram keeps the reference group it
  // has.
  const std::optional<ProcessServices> services = ProcessServices::of(&context);
  if (!services) return;
  const std::size_t answer = services->userInteraction().ask(Question{
      .style = ReportStyle::warning,
      .messageText = "Should the quantified peptides be treated as reference peptides for the chromatogram ?",
      .informativeText = "Reference peptides act as internal standards for the quantification of identified peptides.",
      .buttons = {"Yes", "No"},
      .unattendedAnswer = referencePeptidesNoButton});
  // No is also the unattended answer, so a run without a user never changes the reference group.
  if (answer != referencePeptidesYesButton) return;
  // Looked up after the answer, not before, so a deletion while the question was open is noticed
  // as well. A failed lookup becomes null and the cast keeps it null, so one test below covers a
  // missing object and one of the wrong type.
  auto* group = dynamic_cast<ProteinGroup*>(context.existingObjectWithID(groupID).value_or(nullptr));
  auto* chromatogram = dynamic_cast<Chromatogram*>(context.existingObjectWithID(chromatogramID).value_or(nullptr));
  if (group == nullptr || chromatogram == nullptr) {
    logWarning(storedLogCategory,
               "The protein group or the chromatogram was deleted during the quantification: no "
               "reference peptides were set");
    return;
  }
  chromatogram->setReferenceProteinGroup(group);
}

}  // namespace

// The protein group must belong to a context unless chromatogram is null. Passing the chromatogram
// it already has keeps the link and quantifies again, first dropping the old quantities if asked
// to.
Expected<std::shared_ptr<PeptideQuantification>> ProteinGroup::linkToChromatogram(Chromatogram* chromatogram,
                                                                                  bool deletingCurrentQuantities,
                                                                                  bool keepRetentionTimesStatic) {
  // No chromatogram is not an error here: the caller gets a null operation and nothing has
  // changed. Callers must therefore test the pointer as well as the Expected.
  // linkToChromatogramGroup answers a null group with an error instead.
  if (chromatogram == nullptr) return std::shared_ptr<PeptideQuantification>();
  ManagedObjectContext& context = *managedObjectContext();
  const LinkActionLaunch launch(ProcessServices::of(&context), "Linking a database search with mass spectra",
                                std::string(proteinGroupQuantificationFinishedReason));
  if (deletingCurrentQuantities) removeQuantifications();
  // The parameter hides the method of the same name, hence this->. The old links are taken away
  // before the new one is set; the other way round the new link would be removed again.
  if (this->chromatogram() != chromatogram) {
    ignoreResult(unlinkFromAllChromatograms(), "the new chromatogram is linked and saved below");
    setChromatogram(chromatogram);
  }
  // A failed save ends the action before the launch, so no quantification starts on a link that
  // was not stored. The changes made above are not taken back here.
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), proteinGroupChromatogramLinkNotSaved,
                                "Could not save the store in prepration for protein quantifications."));
  return launchPeptideQuantification(
      launch, context,
      {.proteinContainerID = objectID(),
       .chromatogramID = chromatogram->objectID(),
       .fixedRetentionTime = keepRetentionTimesStatic},
      proteinGroupChromatogramLinkNotSaved,
      [&context, groupID = objectID(),
       chromatogramID = chromatogram->objectID()](const PeptideQuantification& operation) {
        return peptideQuantificationOutcome(operation, context, proteinGroupActivityMessage,
                                            [&] { askForReferencePeptides(context, groupID, chromatogramID); });
      });
}

// The protein group must belong to a context. The three checks come before any change, so a
// refused call leaves its links and quantities as they were.
Expected<std::shared_ptr<PeptideQuantification>> ProteinGroup::linkToChromatogramGroup(ChromatogramGroup* group,
                                                                                       bool deletingCurrentQuantities,
                                                                                       bool keepRetentionTimesStatic) {
  ManagedObjectContext& context = *managedObjectContext();
  const LinkActionLaunch launch(ProcessServices::of(&context), "Quantifying peptides",
                                std::string(proteinGroupQuantificationFinishedReason));
  if (group == nullptr)
    return unexpected(linkError(proteinGroupLinkWithoutGroup,
                                "The Protein Group could not be linked to a chromatogram "
                                "group. The chromatogram group is not defined."));
  if (chromatogram() == nullptr)
    return unexpected(linkError(proteinGroupLinkWithoutChromatogram,
                                "The Protein Group could not be linked to the chromatogram group. It must first be "
                                "linked to its chromatogram to determine or give meaning to the retention times."));
  // The list is held in a variable so that the search and the end it is compared with belong to
  // the same vector. A group of chromatograms A and B accepts a protein group linked to B and
  // refuses one linked to C.
  if (const std::vector<Chromatogram*> members = group->chromatograms();
      std::ranges::find(members, chromatogram()) == members.end())
    return unexpected(linkError(proteinGroupLinkChromatogramNotMember,
                                "The Protein Group could not be linked to the "
                                "chromatogram group. Its chromatogram must be part of "
                                "the group."));
  // Linking again to the same group skips this and just repeats the quantification.
  if (chromatogramGroup() != group) {
    ignoreResult(unlinkFromChromatogramGroup(), "the new group is linked and saved below");
    setChromatogramGroup(group);
  }
  // Stands after the checks, so old quantities are not lost to a link that is refused, and before
  // the save, so that their removal is stored with the new link.
  if (deletingCurrentQuantities) removeQuantifications();
  if (Expected<void> saved = context.save(); !saved)
    return unexpected(linkError(saved.error(), proteinGroupGroupLinkNotSaved,
                                "Could not save the store while preparing the quantification of peptides."));
  return launchPeptideQuantification(launch, context,
                                     {.proteinContainerID = objectID(),
                                      .chromatogramGroupID = group->objectID(),
                                      .fixedRetentionTime = keepRetentionTimesStatic,
                                      .progressShownAtOnce = false},
                                     proteinGroupGroupLinkNotSaved, [&context](const PeptideQuantification& operation) {
                                       // The null in place of a follow-up means that no question
                                       // about reference peptides is asked, and the chromatograms
                                       // of the group keep their reference protein groups.
                                       return peptideQuantificationOutcome(operation, context,
                                                                           proteinGroupActivityMessage, nullptr);
                                     });
}

}  // namespace tessivane
