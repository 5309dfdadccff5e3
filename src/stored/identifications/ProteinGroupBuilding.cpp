// ProteinGroupBuilding - protein groups made from search results and joins, related to a search by
// sequence, and compared with each other.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/core/ReportSink.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UserInteraction.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/Utf8Text.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/LogCategory.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {
namespace {

// Copies identifications into new protein and peptide objects at once, whereas the two sequence
// comparisons check their arguments, put their work on the main queue and return. Queued work
// holds its objects as LaterObject and looks them up again before touching them. Both comparisons
// sort the two sides by sequence and walk one of them through a SequenceWindow over the other,
// which relies on that shared order. Groups from createProteinGroup stay unsaved; the comparisons
// save what they change and send their counts and any save failure to the report sink.
constexpr std::string_view defaultProteinGroupName = "ProteinGroup";
constexpr std::string_view comparisonsCompletedText = "Sequence comparisons completed";
constexpr std::string_view relateQuestionText = "Delete Sequences not found in the\nDatabase Search from the Protein Group ?";
// These are positions in the button list Yes, No, Cancel of the relate question. No is position 1
// and has no constant: it goes on like Yes but deletes nothing.
constexpr std::size_t yesButton = 0;
constexpr std::size_t cancelButton = 2;

// ---- new groups from identifications

Expected<Peptide*> insertPeptideOf(ManagedObjectContext& context, const PeptideID& identification,
                                   bool measuredTimeWhenNoTime) {
  Expected<Peptide*> peptide = context.insertNewObject<Peptide>(Peptide::entityName);
  if (!peptide) return peptide;
  std::optional<double> elutionTime = identification.elutionTime();
  const std::optional<double> measured = identification.elutionTimeMeasured();
  // A missing elution time and one of 0.0 count alike as no time. With the flag set, a time of
  // none and a measured time of 31.5 give the peptide 31.5 for both; without it the elution time
  // is copied as it is.
  if (measuredTimeWhenNoTime && elutionTime.value_or(0.0) == 0.0 && measured.value_or(0.0) != 0.0) elutionTime = measured;
  (*peptide)->setSequence(identification.sequence());
  (*peptide)->setElutionTime(elutionTime);
  (*peptide)->setElutionTimeMeasured(measured);
  (*peptide)->setChargeState(identification.charge());
  return peptide;
}

Expected<Protein*> insertProteinOf(ManagedObjectContext& context, const ProteinID& identification, ProteinGroup& group) {
  Expected<Protein*> protein = context.insertNewObject<Protein>("Protein");
  if (!protein) return protein;
  (*protein)->setName(identification.proteinAccession());
  (*protein)->setInfo(identification.proteinDescription());
  (*protein)->setIdNumber(identification.idNumber());
  (*protein)->setProteinGroup(&group);
  return protein;
}

// A group named name ("ProteinGroup" when none or empty) with a protein for each identification
// and under it a peptide for each of its peptide identifications (peptidesOf); unsaved. When an
// insertion fails, what was made goes again.
template <typename ProteinIdentification, typename PeptidesOf>
Expected<ProteinGroup*> proteinGroupOf(ManagedObjectContext* context, const std::optional<std::string>& name,
                                       const std::vector<ProteinIdentification*>& identifications,
                                       const PeptidesOf& peptidesOf, bool measuredTimeWhenNoTime) {
  // The context is checked first because every insertion below goes through it; a search object
  // that has none gets an error instead of a group.
  if (context == nullptr) return unexpected(Error::invalidArgument("a protein group is made from identifications of a store"));
  Expected<ProteinGroup*> group = context->insertNewObject<ProteinGroup>(ProteinGroup::entityName);
  if (!group) return group;
  (*group)->setName(name && !name->empty() ? *name : std::string(defaultProteinGroupName));
  // Counts the peptides made, not distinct identifications: one listed under two proteins gives a
  // peptide under each and adds 2.
  std::int64_t peptideCount = 0;
  for (const ProteinIdentification* identification : identifications) {
    Expected<Protein*> protein = insertProteinOf(*context, *identification, **group);
    if (!protein) {
      // The error ends the whole creation, so a caller never receives a group with part of its
      // proteins. The counts are set after the loop and therefore describe complete groups.
      discardUnsavedCopy(**group);
      return unexpected(protein.error());
    }
    for (const PeptideID* peptideIdentification : peptidesOf(*identification)) {
      Expected<Peptide*> peptide = insertPeptideOf(*context, *peptideIdentification, measuredTimeWhenNoTime);
      if (!peptide) {
        discardUnsavedCopy(**group);
        return unexpected(peptide.error());
      }
      (*peptide)->setProtein(*protein);
      ++peptideCount;
    }
  }
  (*group)->setNumberOfProteins(static_cast<std::int64_t>(identifications.size()));
  (*group)->setNumberOfPeptides(peptideCount);
  return group;
}

// ---- matching by sequence

// Sequences compare literally; a peptide without a sequence (or with an empty one) matches nothing.
std::string_view sequenceOf(const std::optional<std::string>& sequence) {
  return sequence ? std::string_view(*sequence) : std::string_view();
}

// Pairs each object with its own copy of its sequence, so the order and the lookups no longer
// depend on the object, even when it is changed or deleted during the walk. The sort is stable:
// objects with equal sequences keep the order they came in, which decides which of them
// SequenceWindow finds.
template <typename T>
std::vector<std::pair<std::string, T*>> sortedBySequence(const std::vector<T*>& objects) {
  std::vector<std::pair<std::string, T*>> sorted;
  sorted.reserve(objects.size());
  for (T* object : objects) sorted.emplace_back(std::string(sequenceOf(object->sequence())), object);
  std::ranges::stable_sort(sorted, {}, &std::pair<std::string, T*>::first);
  return sorted;
}

// Walks sequences in order over candidates sorted by sequence, with a window that starts where the
// last match was found; answers the index of the first candidate with an equal sequence.
template <typename T>
class SequenceWindow {
public:
  // The window keeps a reference to the candidates, so the vector must outlive it and must not
  // change meanwhile. They must be sorted by the same string comparison that find uses.
  explicit SequenceWindow(const std::vector<std::pair<std::string, T*>>& candidates) : candidates_(candidates) {}

  // Sequences must be asked for in ascending order, since candidates before the window's start are
  // not looked at again. With candidates AK, CR, CR, EK, asking for CR answers 1 and moves the
  // start there; a second CR answers 1 again, and DK answers nothing and leaves the start at 1.
  std::optional<std::size_t> find(std::string_view sequence) {
    // Objects without a sequence sort to the front as empty strings, so without this test two of
    // them would count as identical.
    if (sequence.empty()) return std::nullopt;
    auto first = candidates_.begin() + static_cast<std::ptrdiff_t>(start_);
    auto found = std::lower_bound(first, candidates_.end(), sequence,
                                  [](const auto& candidate, std::string_view value) { return candidate.first < value; });
    // lower_bound gives the first candidate not less than the sequence, which may be a greater
    // one; equality has to be tested separately.
    if (found == candidates_.end() || found->first != sequence) return std::nullopt;
    start_ = static_cast<std::size_t>(found - candidates_.begin());
    return start_;
  }

private:
  const std::vector<std::pair<std::string, T*>>& candidates_;
  std::size_t start_ = 0;
};

// Joined identifications are gathered as the PeptideID they derive from, so that the caller treats
// results and joins alike. Any other stored object gives an empty list, which relateSequences
// takes as nothing to do.
std::vector<PeptideID*> peptideIdentificationsOf(StoredObject& search) {
  if (auto* result = dynamic_cast<DatabaseSearchResult*>(&search)) return result->peptideID();
  std::vector<PeptideID*> identifications;
  if (auto* join = dynamic_cast<DatabaseSearchJoin*>(&search))
    for (PeptideIDJoined* peptide : join->peptideIDsJoined()) identifications.push_back(peptide);
  return identifications;
}

// The order of the numbers matters: 120, 45 and 300 read "From 120 sequences 45 identical found
// searching in 300 sequences". The first belongs to the group being compared, the last to what it
// is compared with.
std::string summaryText(std::size_t sequences, std::size_t identical, std::size_t searched) {
  return fmt::format("From {} sequences {} identical found searching in {} sequences", sequences, identical, searched);
}

void reportSaveFailure(ReportSink& sink, std::string messageText, const Error& error) {
  std::string informative = "The result could not be saved.";
  if (!error.description().empty()) informative += " Reason: " + error.description();
  sink.report(Report{.style = ReportStyle::informational, .messageText = std::move(messageText), .informativeText = std::move(informative), .error = error});
}

void reportComparisons(ReportSink& sink, std::size_t sequences, std::size_t identical, std::size_t searched) {
  sink.report(Report{.style = ReportStyle::informational,
                     .messageText = std::string(comparisonsCompletedText),
                     .informativeText = summaryText(sequences, identical, searched),
                     .error = std::nullopt});
}

// An object of the context by its ID, as work scheduled for it finds it later: none once the
// context or the object is gone.
struct LaterObject {
  // The plain pointer may dangle once the context is gone, so it is used only after
  // contextLifetime has been tested. It must stay declared before contextLifetime, whose
  // initialiser reads it.
  ManagedObjectContext* context;
  std::weak_ptr<const void> contextLifetime;
  ManagedObjectID id;

  // The object must belong to a context, because its lifetime is taken here.
  explicit LaterObject(ManagedObject& object)
      : context(object.managedObjectContext()), contextLifetime(context->lifetime()), id(object.objectID()) {}

  template <typename T>
  T* find() const {
    // An expired context ends the search silently and before the pointer is followed; an object
    // deleted from a living context is logged instead. An object of another type than T also comes
    // back as null.
    if (contextLifetime.expired()) return nullptr;
    Expected<ManagedObject*> object = context->existingObjectWithID(id);
    if (!object || (*object)->isDeleted()) {
      logWarning(storedLogCategory, fmt::format("{} no longer exists: the sequence comparison was passed over.",
                                                id.uriRepresentation()));
      return nullptr;
    }
    return dynamic_cast<T*>(*object);
  }
};

// The completion is a second operation that depends on the first, so it runs after the work even
// when the work found its objects gone and did nothing. The dependency must be set before either
// is added, as the work could otherwise have finished already.
void addWorkThenCompletion(std::function<void()> work, std::function<void()> completion) {
  auto workOperation = std::make_shared<BlockOperation>(std::move(work));
  std::shared_ptr<BlockOperation> completionOperation;
  if (completion) {
    completionOperation = std::make_shared<BlockOperation>(std::move(completion));
    ignoreResult(completionOperation->addDependency(workOperation),
                 "an operation not yet added cannot have finished, so the dependency holds");
  }
  ignoreResult(MainQueue::shared().addOperation(workOperation), "the main queue refuses operations only while the process ends");
  if (completionOperation)
    ignoreResult(MainQueue::shared().addOperation(completionOperation),
                 "the main queue refuses operations only while the process ends");
}

// Walks the group's peptides, not the identifications, so several peptides with one sequence are
// all related to the same identification, the first with that sequence. The group must have a
// context.
void relateSequences(ProteinGroup& group, StoredObject& search, bool deleteUnmatched, ReportSink& sink) {
  const std::vector<PeptideID*> identifications = peptideIdentificationsOf(search);
  // Leaves before anything is deleted: with no identifications every peptide would count as
  // unmatched, and a Yes would empty the group. Nothing is reported either.
  if (identifications.empty()) return;
  const auto sortedIdentifications = sortedBySequence(identifications);
  const auto sortedPeptides = sortedBySequence(group.peptides());
  ManagedObjectContext& context = *group.managedObjectContext();
  SequenceWindow<PeptideID> window(sortedIdentifications);
  std::size_t identical = 0;
  for (const auto& [sequence, peptide] : sortedPeptides) {
    if (std::optional<std::size_t> found = window.find(sequence)) {
      PeptideID& identification = *sortedIdentifications[*found].second;
      peptide->setElutionTime(identification.elutionTime());
      peptide->setElutionTimeMeasured(identification.elutionTimeMeasured());
      peptide->setChargeState(identification.charge());
      // The identification is added to the peptide's set without clearing earlier ones;
      // resetChargeStateAndRetentionTime is what takes them out.
      if (Expected<void> related = peptide->mutablePeptideIDs().insert(&identification); !related)
        logError(storedLogCategory, "A peptide could not be related to its identification: " + related.error().description());
      ++identical;
    } else if (deleteUnmatched) {
      // Deleting during the walk does not disturb it, since sortedPeptides is a list of its own.
      // Peptides without a sequence match nothing and are deleted here too.
      if (Expected<void> deleted = context.deleteObject(peptide); !deleted)
        logError(storedLogCategory, "A peptide without identification could not be deleted: " + deleted.error().description());
    }
  }
  if (Expected<void> saved = context.save(); !saved)
    reportSaveFailure(sink, "Error when trying to relate a protein group to a database search result.", saved.error());
  // The counts are reported after a failed save as well, so the sink may get two reports from one
  // run.
  reportComparisons(sink, sortedPeptides.size(), identical, identifications.size());
}

// ---- new group of identical sequences

// name, or its first and last 7 characters around ".." when it has 16 characters or more.
std::string shortenedGroupName(const std::optional<std::string>& name) {
  if (!name) return {};
  // Collects the byte offset at which each character starts, so that the cuts below never split a
  // multi-byte character.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < name->size();) {
    starts.push_back(at);
    // Advances at least one byte even if the length comes back as 0 for malformed text, which
    // would otherwise keep the loop from ending.
    at += std::max<std::size_t>(1, wellFormedUtf8SequenceLength(*name, at));
  }
  constexpr std::size_t kept = 7;
  if (starts.size() < 16) return *name;
  // The offset of the eighth character ends the first part. "ABCDEFGHIJKLMNOP" has 16 characters
  // and becomes "ABCDEFG..JKLMNOP"; a name of 15 stays whole.
  return fmt::format("{}..{}", name->substr(0, starts[kept]), name->substr(starts[starts.size() - kept]));
}

// Copies of the peptides under copies of their proteins in group; the peptides of one protein
// follow each other. A peptide without protein is copied without one.
Expected<void> copyPeptidesInto(ProteinGroup& group, const std::vector<Peptide*>& peptides) {
  std::vector<Peptide*> byProtein = peptides;
  std::unordered_map<const Protein*, std::size_t> proteinOrder;
  // Numbers the proteins by first appearance, with null as a key like any other. Peptides of B, A,
  // B number B as 0 and A as 1, so the stable sort gives B, B, A. The size is read before the
  // insertion, hence the start at 0.
  for (const Peptide* peptide : byProtein) proteinOrder.try_emplace(peptide->protein(), proteinOrder.size());
  std::ranges::stable_sort(byProtein, {}, [&](const Peptide* peptide) { return proteinOrder.at(peptide->protein()); });
  const Protein* currentProtein = nullptr;
  Protein* proteinCopy = nullptr;
  std::int64_t proteinCopies = 0;
  for (Peptide* peptide : byProtein) {
    Protein* protein = peptide->protein();
    // A new copy is begun when the protein changes. This gives one copy per protein only because
    // the sort has put its peptides next to each other.
    if (protein != currentProtein || (protein != nullptr && proteinCopy == nullptr)) {
      currentProtein = protein;
      proteinCopy = nullptr;
      if (protein != nullptr) {
        Expected<Protein*> copy = attributesCopyOf(*protein);
        if (!copy) return unexpected(copy.error());
        proteinCopy = *copy;
        proteinCopy->setProteinGroup(&group);
        ++proteinCopies;
      }
    }
    Expected<Peptide*> copy = attributesCopyOf(*peptide);
    if (!copy) return unexpected(copy.error());
    (*copy)->setProtein(proteinCopy);
  }
  group.setNumberOfProteins(proteinCopies);
  group.setNumberOfPeptides(static_cast<std::int64_t>(byProtein.size()));
  return {};
}

// The new group of the noted peptides of first, saved; null when none was noted.
ProteinGroup* groupOfIdenticalSequences(ProteinGroup& first, ProteinGroup& second, const std::vector<Peptide*>& noted,
                                        ReportSink& sink) {
  // Runs before the insertion, so a comparison without matches leaves no empty group in the
  // context.
  if (noted.empty()) return nullptr;
  ManagedObjectContext& context = *first.managedObjectContext();
  Expected<ProteinGroup*> group = context.insertNewObject<ProteinGroup>(ProteinGroup::entityName);
  if (!group) {
    logError(storedLogCategory, "A protein group of identical sequences could not be made: " + group.error().description());
    return nullptr;
  }
  (*group)->setName(fmt::format("{}_{}", shortenedGroupName(first.name()), shortenedGroupName(second.name())));
  (*group)->setObjectStoreMember(false);
  (*group)->setO18LabellingDegree(first.o18LabellingDegree());
  Expected<void> saved = copyPeptidesInto(**group, noted);
  // Saves only after every copy succeeded. A copy error takes the same path as a save error: it is
  // reported, and the group is still returned.
  if (saved) saved = context.save();
  if (!saved) reportSaveFailure(sink, "Error when trying to compare two protein groups.", saved.error());
  return *group;
}

// The first group supplies the peptides that are copied, the second only the sequences to look
// for. An empty first group ends without a report, while an empty second one is reported with 0
// identical.
ProteinGroup* compareGroups(ProteinGroup& first, ProteinGroup& second, ReportSink& sink) {
  const auto sortedFirst = sortedBySequence(first.peptides());
  const auto sortedSecond = sortedBySequence(second.peptides());
  if (sortedFirst.empty()) return nullptr;
  SequenceWindow<Peptide> window(sortedFirst);
  // Flags instead of a list, so a sequence that occurs repeatedly in the second group notes its
  // peptide once. First AK, AK, CR against second AK, AK, EK notes just the first AK: 1 identical.
  std::vector<bool> isNoted(sortedFirst.size(), false);
  for (const auto& [sequence, peptide] : sortedSecond)
    if (std::optional<std::size_t> found = window.find(sequence)) isNoted[*found] = true;
  std::vector<Peptide*> noted;
  for (std::size_t index = 0; index < sortedFirst.size(); ++index)
    if (isNoted[index]) noted.push_back(sortedFirst[index].second);
  ProteinGroup* group = nullptr;
  ignoreResult(first.managedObjectContext()->performAndWait([&] { group = groupOfIdenticalSequences(first, second, noted, sink); }),
               "the block runs at once on the context's own queue");
  reportComparisons(sink, sortedFirst.size(), noted.size(), sortedSecond.size());
  return group;
}

std::optional<ProcessServices> servicesOf(const ManagedObject& object) {
  return ProcessServices::of(object.managedObjectContext());
}

}  // namespace

// Search results fill a missing elution time from the measured one; the join below passes false
// and keeps its times as they are.
Expected<ProteinGroup*> DatabaseSearchResult::createProteinGroup() {
  return proteinGroupOf(managedObjectContext(), std::optional<std::string>(databaseSearchResultName()), proteinID(),
                        [](const ProteinID& protein) { return protein.peptideID(); }, true);
}

Expected<ProteinGroup*> DatabaseSearchJoin::createProteinGroup() {
  return proteinGroupOf(managedObjectContext(), name(), proteinIDsJoined(),
                        [](const ProteinIDJoined& protein) { return protein.peptideIDsJoined(); }, false);
}

void ProteinGroup::relateSequencesToDatabaseSearchWithCompletionHandler(StoredObject* search,
                                                                        std::function<void()> completion,
                                                                        std::function<void()> answered) {
  if (search == nullptr || managedObjectContext() == nullptr) return;
  const std::optional<ProcessServices> services = servicesOf(*this);
  if (!services) return;
  const std::size_t answer = services->userInteraction().ask(Question{.style = ReportStyle::informational,
                                                                      .messageText = std::string(relateQuestionText),
                                                                      .informativeText = {},
                                                                      .buttons = {"Yes", "No", "Cancel"},
                                                                      .unattendedAnswer = cancelButton});
  // Cancel is also the unattended answer, so without a user the group stays unchanged. After it
  // neither answered nor completion is called.
  if (answer >= cancelButton) return;
  // Called directly, before the work is queued, so the caller hears of the answer ahead of any
  // change to the group.
  if (answered) answered();
  addWorkThenCompletion(
      [group = LaterObject(*this), search = LaterObject(*search), deleteUnmatched = answer == yesButton,
       sink = &services->reportSink()] {
        auto* found = group.find<ProteinGroup>();
        auto* searched = search.find<StoredObject>();
        if (found != nullptr && searched != nullptr) relateSequences(*found, *searched, deleteUnmatched, *sink);
      },
      std::move(completion));
}

// Undoes what relateSequences sets: times go to 0.0, not to none, the charge to 1, and the peptide
// leaves all its identifications. Without a context the values are cleared but not saved.
void ProteinGroup::resetChargeStateAndRetentionTime() {
  for (Peptide* peptide : peptides()) {
    peptide->setElutionTime(0.0);
    peptide->setElutionTimeMeasured(0.0);
    peptide->setChargeState(1);
    RelationshipSet identifications = peptide->mutablePeptideIDs();
    for (PeptideID* identification : peptide->peptideIDs())
      if (Expected<void> removed = identifications.erase(identification); !removed)
        logError(storedLogCategory, "A peptide could not leave its identification: " + removed.error().description());
  }
  if (managedObjectContext() != nullptr)
    ignoreResult(managedObjectContext()->save(), "the cleared values are saved with the next save of the context");
}

void ProteinGroup::newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(
    ProteinGroup* other, std::function<void(ProteinGroup*)> completion) {
  if (other == nullptr || managedObjectContext() == nullptr) return;
  const std::optional<ProcessServices> services = servicesOf(*this);
  if (!services) return;
  // The work and the completion share this slot, as the result exists only once the work has run.
  // It stays null, and the completion receives null, when a group is gone, the first has no
  // peptides or nothing matches. The early returns above never call the completion.
  auto made = std::make_shared<ProteinGroup*>(nullptr);
  std::function<void()> handler;
  if (completion) handler = [made, completion = std::move(completion)] { completion(*made); };
  addWorkThenCompletion(
      [made, first = LaterObject(*this), second = LaterObject(*other), sink = &services->reportSink()] {
        auto* firstGroup = first.find<ProteinGroup>();
        auto* secondGroup = second.find<ProteinGroup>();
        if (firstGroup != nullptr && secondGroup != nullptr) *made = compareGroups(*firstGroup, *secondGroup, *sink);
      },
      std::move(handler));
}

}  // namespace tessivane
