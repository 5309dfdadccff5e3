// IsotopeDistributionOperation - ion volumes and isotope ratios of markers and peptides in chromatograms.
#include "operations/peptides/IsotopeDistributionOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "foundations/FetchSupport.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchedDictionary.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/groups/IonVolume.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "stored/runs/ReusedRunTraces.h"
#include "operations/OperationContext.h"
#include "operations/WorkSlicing.h"

namespace tessivane {
namespace {

using IonDescription = IsotopeDistributionOperation::IonDescription;
using ChromatogramDistribution = IsotopeDistributionOperation::ChromatogramDistribution;

constexpr std::string_view isotopeDistributionMarkerEntity = "MolecularMarker";
constexpr std::string_view isotopeDistributionJoinedEntity = "PeptideIDJoined";

// An empty name becomes none, so that readers of a description have a single form of "no name" to
// test for.
std::optional<std::string> nonEmptyIsotopeDistributionName(std::optional<std::string> name) {
  if (name && name->empty()) return std::nullopt;
  return name;
}

std::optional<std::int64_t> isotopeDistributionCharge(std::optional<std::int32_t> charge) {
  if (!charge) return std::nullopt;
  return *charge;
}

// A peptide of any of the three kinds in one chromatogram; a time of 0 is none.
template <class PeptideKind>
ChromatogramDistribution peptideDistributionIn(PeptideKind& peptide, Chromatogram& chromatogram) {
  ChromatogramDistribution distribution;
  const double time = peptide.retentionTimeInChromatogram(&chromatogram, false);
  if (time == 0.0) return distribution;
  distribution.ionVolume = peptide.ionVolumeFor(&chromatogram, std::nullopt);
  distribution.isotopeRatios = peptide.isotopeRatiosAtTime(time, &chromatogram);
  return distribution;
}

// An entry is made for each chromatogram given, even when the peptide has no time there; the
// distribution is then empty. A chromatogram listed twice overwrites its own entry, as both give
// the same key.
template <class PeptideKind>
void addPeptideDistributions(PeptideKind& peptide, std::span<Chromatogram* const> chromatograms,
                             IonDescription& description) {
  for (Chromatogram* chromatogram : chromatograms)
    if (chromatogram != nullptr)
      description.chromatograms.insert_or_assign(proteinQuantityKey(*chromatogram, nullptr),
                                                 peptideDistributionIn(peptide, *chromatogram));
}

// Identifications and joined identifications read "mz" and "charge"; a joined one answers as an
// identification does.
std::optional<IonDescription> describeIdentification(ManagedObject& ion, std::span<Chromatogram* const> chromatograms) {
  // The cast accepts whatever class derives from PeptideID, which is how joined identifications
  // come through here too. An object of another class gives no description, and the callers leave
  // it out.
  auto* identification = dynamic_cast<PeptideID*>(&ion);
  if (identification == nullptr) return std::nullopt;
  IonDescription description{identification->objectID(), nonEmptyIsotopeDistributionName(identification->sequence()),
                             identification->mz(), isotopeDistributionCharge(identification->charge()), {}};
  addPeptideDistributions(*identification, chromatograms, description);
  return description;
}

std::optional<IonDescription> describeGroupPeptide(ManagedObject& ion, std::span<Chromatogram* const> chromatograms) {
  auto* peptide = dynamic_cast<Peptide*>(&ion);
  if (peptide == nullptr) return std::nullopt;
  IonDescription description{peptide->objectID(), nonEmptyIsotopeDistributionName(peptide->sequence()),
                             peptide->mzValue(), isotopeDistributionCharge(peptide->chargeState()), {}};
  addPeptideDistributions(*peptide, chromatograms, description);
  return description;
}

// A marker's time in a chromatogram is the one its fragment correlation found there.
std::optional<IonDescription> describeMarker(ManagedObject& ion, std::span<Chromatogram* const> chromatograms) {
  auto* marker = dynamic_cast<MolecularMarker*>(&ion);
  if (marker == nullptr) return std::nullopt;
  IonDescription description{marker->objectID(), nonEmptyIsotopeDistributionName(marker->name()), marker->mzValue(),
                             isotopeDistributionCharge(marker->charge()), {}};
  // A chromatogram gives one entry under its plain key and, if it has a reference group, a second
  // under the key made with that group. Both use the time looked up once here.
  for (Chromatogram* chromatogram : chromatograms) {
    if (chromatogram == nullptr) continue;
    const std::optional<double> time = marker->correlationBasedTimeInChromatogram(chromatogram);
    ChromatogramDistribution plain;
    // Without a correlation time nothing is measured, but the empty distribution is still entered
    // below, so the chromatogram shows up in the description without values.
    if (time) {
      plain.ionVolume = marker->ionVolumeFor(chromatogram);
      plain.isotopeRatios = marker->isotopeRatiosAtTimeInChromatogram(time, chromatogram);
    }
    description.chromatograms.insert_or_assign(proteinQuantityKey(*chromatogram, nullptr), std::move(plain));
    const MolecularReferenceGroup* references = chromatogram->molecularReferenceGroup();
    if (references == nullptr) continue;
    ChromatogramDistribution referenced;
    if (time) {
      referenced.ionVolume = marker->ionVolumeFor(chromatogram, references->objectID());
      referenced.isotopeRatios = marker->isotopeRatiosAtTimeInChromatogram(time, chromatogram, references);
    }
    description.chromatograms.insert_or_assign(proteinQuantityKey(*chromatogram, references), std::move(referenced));
  }
  return description;
}

}  // namespace

IsotopeDistributionOperation::IsotopeDistributionOperation(ProcessServices services, IsotopeDistributionRequest request)
    : ionObjectIDs_(std::move(request.ionObjectIDs)),
      chromatogramIDs_(std::move(request.chromatogramIDs)),
      progressManager_(std::move(request.progressManager)),
      services_(std::move(services)) {
  subOperations_.setQueue(&services_.defaultQueue());
}

IsotopeDistributionOperation::Characterizer IsotopeDistributionOperation::molecularMarkerCharacterizer() {
  // The characterizers are plain functions without state of their own, so the slices can call them
  // at the same time.
  return describeMarker;
}

IsotopeDistributionOperation::Characterizer IsotopeDistributionOperation::peptideIDCharacterizer() {
  return describeIdentification;
}

IsotopeDistributionOperation::Characterizer IsotopeDistributionOperation::peptideIDJoinedCharacterizer() {
  return describeIdentification;
}

IsotopeDistributionOperation::Characterizer IsotopeDistributionOperation::peptideCharacterizer() {
  return describeGroupPeptide;
}

// An entity outside the four gives an empty characterizer, which callers must test before calling
// it. The entity name of the first ion picks the one function for a whole list.
IsotopeDistributionOperation::Characterizer IsotopeDistributionOperation::characterizerForEntityName(
    std::string_view entityName) {
  if (entityName == isotopeDistributionMarkerEntity) return molecularMarkerCharacterizer();
  if (entityName == PeptideID::entityName) return peptideIDCharacterizer();
  if (entityName == isotopeDistributionJoinedEntity) return peptideIDJoinedCharacterizer();
  if (entityName == Peptide::entityName) return peptideCharacterizer();
  return {};
}

std::size_t IsotopeDistributionOperation::ionsPerBatch(std::size_t chromatograms) {
  if (chromatograms == 0) return ionChromatogramPairsPerBatch;
  // The division rounds up: if the limit were 100 pairs, 30 chromatograms would give (100 + 29) /
  // 30 = 4 ions, not 3. A batch is never 0 ions, as the loop that steps through a slice by this
  // size would then not advance.
  return std::max<std::size_t>((ionChromatogramPairsPerBatch + chromatograms - 1) / chromatograms, 1);
}

std::vector<IsotopeDistributionOperation::IonDescription>
IsotopeDistributionOperation::characterizeIsotopicDistributionForIons(std::span<ManagedObject* const> ions,
                                                                      std::span<Chromatogram* const> chromatograms) {
  std::vector<IonDescription> descriptions;
  if (ions.empty() || chromatograms.empty() || ions.front() == nullptr) return descriptions;
  // The first ion decides for all of them. Null ions and ions the chosen characterizer does not
  // accept are left out, so the result can be shorter than the input and has to be matched by
  // object ID, not by position.
  const Characterizer characterize = characterizerForEntityName(ions.front()->entity().name());
  if (!characterize) return descriptions;
  descriptions.reserve(ions.size());
  // Every pair reads most spectra of its run, the same files again and again, and without a width
  // table its width estimate reads one of a few traces of its run.
  const CheckedKeptFiles checkedOncePerCall;
  const ReusedRunTraces tracesReadOncePerCall;
  for (ManagedObject* ion : ions)
    if (ion != nullptr)
      if (std::optional<IonDescription> description = characterize(*ion, chromatograms))
        descriptions.push_back(std::move(*description));
  return descriptions;
}

// The slices are cancelled along with the operation itself, whose own flag is what the loops in
// runSlices and the slices look at. An ion being characterized is still finished.
void IsotopeDistributionOperation::cancel() {
  closeProgressWindowAndCancelSubOperations(progressManager_.get(), subOperations_);
  Operation::cancel();
}

// Sorts the requested ions by elution time, has slices characterize them in parallel, and joins
// their descriptions in slice order, so that the result is in elution order as well. The context
// made here is the parent of the slices' contexts and must outlive them, which holds because
// runSlices returns only after the started slices have ended.
void IsotopeDistributionOperation::main() {
  if (isCancelled() || ionObjectIDs_.empty() || chromatogramIDs_.empty()) return;
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(services_.mainContext());
  if (context == nullptr) return;
  if (ProgressManager* progress = progressManager_.get()) {
    progress->setMessageText(std::string(progressMessage));
    // The maximum counts the requested ions, but only ions still found in the store move the
    // indicator, so it can end below the maximum.
    progress->setMaximumIndicatorValue(static_cast<double>(ionObjectIDs_.size()));
    // The handler holds the operation weakly: the operation owns a share of the progress manager,
    // and a strong pointer back would keep the two alive through each other.
    progress->setCancellationHandler([weak = weak_from_this()] {
      if (std::shared_ptr<Operation> operation = weak.lock()) operation->cancel();
    });
    progress->showWindow();
  }
  // Ions of an entity other than the four have no characterizer: nothing to describe.
  const bool describable = static_cast<bool>(characterizerForEntityName(ionObjectIDs_.front().entity().name()));
  const std::vector<ManagedObjectID> ions = describable ? ionsByElutionTime(*context) : std::vector<ManagedObjectID>{};
  std::vector<std::vector<IonDescription>> found = runSlices(*context, ions);
  subOperations_.removeFinished();
  std::vector<IonDescription> descriptions;
  for (std::vector<IonDescription>& slice : found)
    descriptions.insert(descriptions.end(), std::make_move_iterator(slice.begin()), std::make_move_iterator(slice.end()));
  // A cancelled run gets here too, and then leaves the descriptions its slices had made up to that
  // point.
  ionIsotopeDistributions_ = std::move(descriptions);
  closeProgressWindow();
}

// Answers the IDs of those requested ions that the store still has, earliest first. A failure is
// added to the operation's errors and gives an empty list, so that nothing is characterized.
std::vector<ManagedObjectID> IsotopeDistributionOperation::ionsByElutionTime(ManagedObjectContext& context) {
  std::vector<ManagedObjectID> ions;
  // The fetch is on the first ion's entity alone: IDs of other entities cannot match.
  const std::string_view entityName = ionObjectIDs_.front().entity().name();
  std::vector<ManagedObjectID> ofEntity;
  std::ranges::copy_if(ionObjectIDs_, std::back_inserter(ofEntity),
                       [&](const ManagedObjectID& id) { return id.entity().name() == entityName; });
  // The key is named by the marker class but is used for whichever entity the ions have, so each
  // of the four entities needs an attribute of this name.
  const std::string elutionTimeKey(MolecularMarker::Keys::elutionTime);
  Expected<FetchRequest> request = dictionaryIDFetchRequestOnEntityName(
      context.persistentStoreCoordinator()->managedObjectModel(), entityName, std::span(&elutionTimeKey, 1));
  if (!request) {
    addError(request.error());
    return ions;
  }
  Expected<Predicate> predicate = Predicate::withFormat("SELF IN %@", {PredicateValue(ofEntity)});
  if (!predicate) {
    addError(predicate.error());
    return ions;
  }
  request->predicate = std::move(*predicate);
  request->sortDescriptors = {SortDescriptor{elutionTimeKey}};
  // The fetch has to run on the context's own queue; waiting for it makes it sound for the block
  // to refer to the local request and list.
  mustSucceed(context.performAndWait([&] {
    Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(*request);
    if (!rows) return addError(rows.error());
    ions.reserve(rows->size());
    for (const FetchedDictionary& row : *rows)
      if (const ManagedObjectID* id = row.objectID("objectID")) ions.push_back(*id);
  }));
  return ions;
}

std::vector<std::vector<IsotopeDistributionOperation::IonDescription>> IsotopeDistributionOperation::runSlices(
    ManagedObjectContext& context, const std::vector<ManagedObjectID>& ions) {
  const auto threads = static_cast<std::size_t>(services_.threadCount());
  const std::vector<WorkSlice> cuts = workSlices(ions.size(), minimumIonsPerSlice, threads);
  // Sized in full before the first slice starts and not resized afterwards: each slice writes
  // through a pointer to its element, which a reallocation would leave dangling.
  std::vector<std::vector<IonDescription>> found(cuts.size());  // each slice writes only its own
  std::vector<std::shared_ptr<Operation>> started;
  // After a cancel no further slice is started, and the elements of those left out stay empty.
  for (std::size_t i = 0; i < cuts.size() && !isCancelled(); ++i) {
    const auto first = ions.begin() + static_cast<std::ptrdiff_t>(cuts[i].first);
    // The slice gets its own copy of its IDs, but only a pointer to the context, which belongs to
    // main().
    Work work{&context, chromatogramIDs_, std::vector<ManagedObjectID>(first, first + static_cast<std::ptrdiff_t>(cuts[i].count))};
    auto slice = std::make_shared<BlockOperation>(
        [this, work = std::move(work), result = &found[i]] { *result = characterizeIsotopesInChromatograms(work); });
    if (Expected<void> added = subOperations_.add(slice); !added) {
      addError(added.error());
      // A slice that could not be queued is reported and skipped. It must not get into the list
      // waited for below, and its ions are missing from the result while the other slices go on.
      continue;
    }
    started.push_back(std::move(slice));
  }
  // This wait has to come before the return, since the running blocks still use this operation,
  // its context and the elements of the result.
  ignoreResult(subOperations_.waitFor(started), "no deadline: every slice ends");
  return found;
}

std::vector<IsotopeDistributionOperation::IonDescription> IsotopeDistributionOperation::characterizeIsotopesInChromatograms(
    const Work& work) {
  std::vector<IonDescription> found;
  if (work.ionIDs.empty() || work.chromatogramIDs.empty() || work.mainObjectContext == nullptr) return found;
  const Characterizer characterize = characterizerForEntityName(work.ionIDs.front().entity().name());
  if (!characterize) return found;
  // Each slice works in a child context of its own, so no managed object is shared between slices
  // running at the same time.
  const std::unique_ptr<ManagedObjectContext> context = newOperationContext(*work.mainObjectContext);
  const std::span<const ManagedObjectID> ions(work.ionIDs);
  const std::size_t batchSize = ionsPerBatch(work.chromatogramIDs.size());
  std::size_t characterized = 0;
  // The last batch takes what is left: 45 ions in batches of 20 are worked off as 20, 20 and 5. A
  // cancel is looked at here and also after each ion within a batch.
  for (std::size_t first = 0; first < ions.size() && !isCancelled(); first += batchSize) {
    const std::span<const ManagedObjectID> batch = ions.subspan(first, std::min(batchSize, ions.size() - first));
    if (!characterizeBatch(*context, batch, work, characterize, found, characterized)) break;
  }
  return found;
}

// Fetches the ions and chromatograms of one batch, appends the descriptions to those of the slice,
// and empties the context again. The answer false, after a failed fetch or a cancel, ends the
// slice; what was found before stays in the result.
bool IsotopeDistributionOperation::characterizeBatch(ManagedObjectContext& context,
                                                     std::span<const ManagedObjectID> batch, const Work& work,
                                                     const Characterizer& characterize,
                                                     std::vector<IonDescription>& found,
                                                     std::size_t& characterizedInSlice) {
  Expected<Predicate> ionsPredicate =
      Predicate::withFormat("SELF IN %@", {std::vector<ManagedObjectID>(batch.begin(), batch.end())});
  Expected<Predicate> chromatogramsPredicate = Predicate::withFormat("SELF IN %@", {work.chromatogramIDs});
  if (!ionsPredicate || !chromatogramsPredicate) {
    addError(!ionsPredicate ? ionsPredicate.error() : chromatogramsPredicate.error());
    return false;
  }
  ProgressManager* progress = progressManager_.get();
  // The block runs inside performAndWait and cannot return from this method itself, so it passes
  // its outcome out through this flag.
  bool goOn = true;
  mustSucceed(context.performAndWait([&] {
    Expected<ObjectList> ions = context.executeFetchRequest(
        FetchRequest{.entityName = std::string(batch.front().entity().name()), .predicate = std::move(*ionsPredicate)});
    Expected<ObjectList> chromatogramObjects =
        context.executeFetchRequest(FetchRequest{.entityName = "Chromatogram", .predicate = std::move(*chromatogramsPredicate)});
    if (!ions || !chromatogramObjects) {
      addError(!ions ? ions.error() : chromatogramObjects.error());
      goOn = false;
      return;
    }
    // The chromatograms are fetched again for each batch because the reset at the end of the
    // previous one let go of the earlier objects.
    std::vector<Chromatogram*> chromatograms;
    for (ManagedObject* object : *chromatogramObjects)
      if (auto* chromatogram = dynamic_cast<Chromatogram*>(object)) chromatograms.push_back(chromatogram);
    std::unordered_map<ManagedObjectID, ManagedObject*> byID;
    // A fetch without sort descriptors promises no order, so the objects are looked up by ID and
    // taken in the order of the batch, which keeps the elution order.
    for (ManagedObject* ion : *ions) byID.emplace(ion->objectID(), ion);
    std::size_t unreported = 0;
    const CheckedKeptFiles checkedOncePerBatch;
    const ReusedRunTraces tracesReadOncePerBatch;
    for (const ManagedObjectID& id : batch) {  // in the slice's order
      const auto ion = byID.find(id);
      if (ion == byID.end()) continue;  // no longer stored
      if (std::optional<IonDescription> description = characterize(*ion->second, chromatograms))
        found.push_back(std::move(*description));
      // An ion counts as worked off even when it gave no description; one no longer stored was
      // skipped above and does not count.
      ++characterizedInSlice;
      // The indicator moves in steps, not for each ion. With a step of 5, a batch of 12 ions would
      // report 5 and 5 here and the remaining 2 after the loop.
      if (progress != nullptr && ++unreported == progressStep) {
        progress->incrementProgressbarBy(static_cast<double>(unreported));
        unreported = 0;
      }
      // This count runs on across the batches of the slice, so the text also appears when a batch
      // is smaller than the interval. The number shown is the indicator's, to which all slices
      // add.
      if (progress != nullptr && characterizedInSlice % infoTextInterval == 0)
        progress->setInfoText(fmt::format("{} ions characterized", progress->indicatorValue()));
      // Leaves only the loop, so that the progress not yet reported is still added and the context
      // is still reset.
      if (isCancelled()) {
        goOn = false;
        break;
      }
    }
    if (progress != nullptr && unreported > 0) progress->incrementProgressbarBy(static_cast<double>(unreported));
    // Lets go of the batch's objects, so that a long slice does not gather them all in memory. The
    // pointers collected above must not be used after this, and the reset belongs inside the block
    // because it has to run on the context's queue.
    context.reset();
  }));
  return goOn;
}

// The handler is taken off first, so that the window no longer leads to a cancel of an operation
// that has done its work.
void IsotopeDistributionOperation::closeProgressWindow() {
  if (progressManager_ == nullptr) return;
  progressManager_->setCancellationHandler(nullptr);
  progressManager_->closeWindow();
}

}  // namespace tessivane
