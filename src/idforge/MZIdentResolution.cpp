// MZIdentResolution - references of an mzIdentML file resolved.
#include "idforge/MZIdentResolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"

namespace tessivane {
namespace {

// Joins what was noted while reading, in two passes that must run in order. The first pass links
// peptides to proteins through the evidences and deletes the unlinked peptides; the second copies
// spectrum items onto the peptides left, deletes those without fragment data, then clears out
// proteins and computes their counts. Both sort copies of the noted lists by id, so the shared
// state keeps the order in which objects were made. After each deletion the state drops its
// entries for deleted objects, because later steps follow those pointers.
constexpr std::string_view decoyMark = "Decoy sequence";
constexpr double protonMass = 1.007276466812;

// Deletes objects and runs the delete rules, so that they leave their relationships.
template <typename Object>
Expected<void> deleteAndProcess(ManagedObjectContext& context, const std::vector<Object*>& objects) {
  // An object that is already deleted is passed over. The first failure ends the loop before the
  // pending changes are processed.
  for (Object* object : objects)
    if (!object->isDeleted())
      if (Expected<void> deleted = context.deleteObject(object); !deleted) return deleted;
  return context.processPendingChanges();
}

// Drops the entries of deleted objects (deleting a protein takes along the peptides that belong to
// it alone).
void forgetDeleted(MZIdentReadState& state) {
  std::erase_if(state.peptides, [](const MZIdentKeyedPeptide& entry) { return entry.peptide->isDeleted(); });
  std::erase_if(state.proteins, [](const MZIdentKeyedProtein& entry) { return entry.protein->isDeleted(); });
}

bool isDecoy(const ProteinID& protein) {
  // Either text may be absent, which counts as holding no mark; the search is case-sensitive and
  // finds the mark anywhere in the text.
  auto holdsMark = [](const std::optional<std::string>& text) {
    return text && text->find(decoyMark) != std::string::npos;
  };
  return holdsMark(protein.proteinDescription()) || holdsMark(protein.proteinAccession());
}

void applyItem(const SpectrumIdentificationsItem& item, PeptideID& peptide) {
  std::size_t count = item.fragmentPeaks.size();
  std::optional<Data> ionData = peptide.ionData();
  std::size_t stored = ionData ? ionData->size() / fragmentIonRecordSize : 0;
  // Peaks replace stored ion data only when there are more of them: against 10 stored records, 12
  // peaks are written and 8 are not. With no data and no peaks nothing is set, so the peptide is
  // later deleted for want of fragments.
  if ((!ionData && count > 0) || stored < count) peptide.setIonData(ionDataFromFragmentIons(item.fragmentPeaks));
  if (item.mascotScore) peptide.setScore(*item.mascotScore);
  if (item.mascotExpectationValue) peptide.setExpectationValue(*item.mascotExpectationValue);
  // An item without a charge is taken as singly charged for the mass, but no charge is stored on
  // the peptide.
  double charge = 1.0;
  if (item.charge) {
    peptide.setCharge(*item.charge);
    charge = *item.charge;
  }
  // The neutral mass is the charge times the m/z less one proton: charge 2 at m/z 501.007276466812
  // gives 2 * 500 = 1000.
  if (item.calculatedMZ) peptide.setCalculatedMass(charge * (*item.calculatedMZ - protonMass));
  if (item.measuredMZ) peptide.setMzMeasured(*item.measuredMZ);
}

Error unresolvedItemReference(const SpectrumIdentificationsItem& item) {
  return Error::malformedInput(fmt::format(
      "the spectrum identification items name peptides that the file does not hold, the first \"{}\"",
      item.peptideReference));
}

// Ids name one element each: a second element of the same id would never be reached.
Expected<void> checkUniqueKeys(const std::vector<MZIdentKeyedPeptide>& peptides,
                               const std::vector<MZIdentKeyedProtein>& proteins) {
  auto repeated = [](const auto& sorted) {
    // Comparing neighbours is enough because the lists come sorted by key, which puts equal ids
    // side by side. Empty keys are exempt, as they stand for elements without an id.
    auto same = std::adjacent_find(sorted.begin(), sorted.end(),
                                   [](const auto& a, const auto& b) { return !a.key.empty() && a.key == b.key; });
    return same == sorted.end() ? std::optional<std::string>() : same->key;
  };
  if (std::optional<std::string> key = repeated(peptides))
    return unexpected(Error::malformedInput(fmt::format("the id \"{}\" is given to more than one Peptide", *key)));
  if (std::optional<std::string> key = repeated(proteins))
    return unexpected(Error::malformedInput(fmt::format("the id \"{}\" is given to more than one DBSequence", *key)));
  return {};
}

// The first accepted evidence, in the file's order, that names a peptide or a sequence the file
// does not hold, said as an error; none when every evidence resolves.
std::optional<Error> firstUnresolvedEvidence(const std::vector<MZIdentRelationship>& relationships,
                                             const std::vector<MZIdentKeyedPeptide>& peptides,
                                             const std::vector<MZIdentKeyedProtein>& proteins) {
  for (const MZIdentRelationship& relationship : relationships) {
    if (relationship.sourceEntityID.empty() || relationship.targetEntityID.empty()) continue;
    // The search compares keys alone, so a probe with just its key set will do; the list must
    // already be ordered by peptideSorter.
    const bool peptideHeld = std::binary_search(
        peptides.begin(), peptides.end(), MZIdentKeyedPeptide{.key = relationship.sourceEntityID},
        MZIdentResolution::peptideSorter);
    if (!peptideHeld)
      return Error::malformedInput(fmt::format(
          "a peptide evidence names the peptide \"{}\", which the file does not hold", relationship.sourceEntityID));
    if (MZIdentResolution::proteinFinder(relationship.targetEntityID, proteins) == nullptr)
      return Error::malformedInput(fmt::format(
          "a peptide evidence names the sequence \"{}\", which the file does not hold", relationship.targetEntityID));
  }
  return std::nullopt;
}

void setProteinCounts(ProteinID& protein) {
  std::vector<PeptideID*> peptides = protein.peptideID();
  protein.setNumberOfMatches(static_cast<std::int32_t>(peptides.size()));
  std::optional<std::int32_t> length = protein.sequenceLength();
  // Without a positive length the coverage is left as it is, which also avoids dividing by zero;
  // the number of matches has been set by then.
  if (!length || *length <= 0) return;
  std::size_t residues = 0;
  for (const PeptideID* peptide : peptides) residues += peptide->sequence().value_or("").size();
  // Peptides whose sequences have 10 and 15 characters on a protein of length 100 give 25 / 100 =
  // 0.25.
  protein.setSequenceCoverage(static_cast<double>(residues) / *length);
}

}  // namespace

bool MZIdentResolution::relationshipSourceSorter(const MZIdentRelationship& a, const MZIdentRelationship& b) {
  return a.sourceEntityID < b.sourceEntityID;
}

bool MZIdentResolution::spectrumIdentificationItemSorter(const std::unique_ptr<SpectrumIdentificationsItem>& a,
                                                         const std::unique_ptr<SpectrumIdentificationsItem>& b) {
  return a->peptideReference < b->peptideReference;
}

bool MZIdentResolution::peptideSorter(const MZIdentKeyedPeptide& a, const MZIdentKeyedPeptide& b) {
  return a.key < b.key;
}

bool MZIdentResolution::proteinSorter(const MZIdentKeyedProtein& a, const MZIdentKeyedProtein& b) {
  return a.key < b.key;
}

ProteinID* MZIdentResolution::proteinFinder(std::string_view key, const std::vector<MZIdentKeyedProtein>& proteins) {
  // The check for an empty list must come first, since size() - 1 would wrap around.
  if (proteins.empty() || key.empty()) return nullptr;
  std::size_t low = 0;
  std::size_t high = proteins.size() - 1;
  // Narrows the range until two neighbours at most remain, then tests both. Among a, b, c, d the
  // search for c starts at 0 and 3, moves low to 1 (b), then high to 2 (c), and finds c at high.
  while (high - low > 1) {
    std::size_t middle = low + (high - low) / 2;
    if (proteins[middle].key < key) low = middle;
    else high = middle;
  }
  if (proteins[low].key == key) return proteins[low].protein;
  if (high != low && proteins[high].key == key) return proteins[high].protein;
  return nullptr;
}

Expected<void> MZIdentResolution::linkPeptidesToProteins(MZIdentReadState& state) {
  if (state.relationships.empty()) return {};
  std::vector<MZIdentRelationship> relationships = std::move(state.relationships);
  // A moved-from vector has no guaranteed content, so it is cleared to make sure the relationships
  // are not used a second time.
  state.relationships.clear();
  std::vector<MZIdentKeyedPeptide> peptides = state.peptides;
  std::stable_sort(peptides.begin(), peptides.end(), peptideSorter);
  std::vector<MZIdentKeyedProtein> proteins = state.proteins;
  std::stable_sort(proteins.begin(), proteins.end(), proteinSorter);
  if (Expected<void> unique = checkUniqueKeys(peptides, proteins); !unique) return unique;
  // This has to run before the relationships are sorted, as it reports the first failure in the
  // file's order. The error is held back until it is known whether any peptide got linked.
  const std::optional<Error> unresolved = firstUnresolvedEvidence(relationships, peptides, proteins);
  std::stable_sort(relationships.begin(), relationships.end(), relationshipSourceSorter);

  // Both lists ascend by peptide id, so one forward pass is enough. The position stays on a
  // peptide while its evidences last: for sources A, A, C and peptides A, B, C it serves A twice,
  // then skips B and stops at C.
  auto current = peptides.begin();
  for (const MZIdentRelationship& relationship : relationships) {
    if (relationship.sourceEntityID.empty() || relationship.targetEntityID.empty()) continue;
    while (current != peptides.end() && (current->key.empty() || current->key < relationship.sourceEntityID)) ++current;
    if (current == peptides.end()) break;
    if (current->key != relationship.sourceEntityID) continue;
    if (ProteinID* protein = proteinFinder(relationship.targetEntityID, proteins))
      if (Expected<void> added = current->peptide->mutableProteinID().insert(protein); !added) return added;
  }

  std::vector<PeptideID*> unlinked;
  // Goes over all peptides, including those without an id, which no evidence can reach and which
  // are therefore deleted too unless already linked.
  for (const MZIdentKeyedPeptide& entry : peptides)
    if (entry.peptide->mutableProteinID().size() == 0) unlinked.push_back(entry.peptide);
  // An evidence that leads nowhere is passed over, unless no peptide is left linked: then the
  // references are broken and the result would be empty.
  if (unresolved && unlinked.size() == peptides.size()) return unexpected(*unresolved);
  if (unlinked.empty()) return {};
  Expected<void> deleted = deleteAndProcess(*unlinked.front()->managedObjectContext(), unlinked);
  // The entries are dropped even when the deletion failed part way, so that the state does not
  // keep objects that did get deleted.
  forgetDeleted(state);
  return deleted;
}

Expected<void> MZIdentResolution::applySpectrumIdentifications(DatabaseSearchResult& result, MZIdentReadState& state) {
  ManagedObjectContext* context = result.managedObjectContext();
  if (context == nullptr || state.spectrumIdentifications.empty()) return {};
  std::vector<std::unique_ptr<SpectrumIdentificationsItem>> items = std::move(state.spectrumIdentifications);
  state.spectrumIdentifications.clear();
  // The stable sort keeps items for the same peptide in the order read, which is what makes the
  // first of them the one applied.
  std::stable_sort(items.begin(), items.end(), spectrumIdentificationItemSorter);
  std::vector<MZIdentKeyedPeptide> peptides = state.peptides;
  std::stable_sort(peptides.begin(), peptides.end(), peptideSorter);

  std::vector<PeptideID*> withoutFragments;
  // The position never reaches the end, because the walk stops at the last item; with the list
  // known to be non-empty, it can be dereferenced for every peptide. Of two items for P1 and one
  // for P2, P1 takes its first, and the second is stepped over on the way to P2.
  auto item = items.begin();
  bool anyApplied = false;
  for (const MZIdentKeyedPeptide& entry : peptides) {
    if (!entry.key.empty()) {
      while (std::next(item) != items.end() && (*item)->peptideReference < entry.key) ++item;
      if ((*item)->peptideReference == entry.key) {
        applyItem(**item, *entry.peptide);
        anyApplied = true;
      }
    }
    // Checked for every peptide, with or without an id or a matching item, so ion data that was
    // there before also keeps a peptide.
    std::optional<Data> ionData = entry.peptide->ionData();
    if (!ionData || ionData->empty()) withoutFragments.push_back(entry.peptide);
  }
  // An item may name a peptide that went for want of an accepted evidence (a decoy); when no item
  // names any peptide there is, the references are broken and the result would be empty.
  if (!anyApplied) return unexpected(unresolvedItemReference(*items.front()));
  items.clear();
  // These peptides must go before the proteins are examined, since losing them can leave a protein
  // empty.
  if (!withoutFragments.empty()) {
    Expected<void> deleted = deleteAndProcess(*context, withoutFragments);
    forgetDeleted(state);
    if (!deleted) return deleted;
  }

  std::vector<ProteinID*> empty;
  std::vector<ProteinID*> decoys;
  for (const MZIdentKeyedProtein& entry : state.proteins) {
    // The decoy test comes first, so a decoy without peptides lands in one list and not in both.
    if (isDecoy(*entry.protein)) decoys.push_back(entry.protein);
    else if (entry.protein->mutablePeptideID().size() == 0) empty.push_back(entry.protein);
  }
  if (!empty.empty() || !decoys.empty()) {
    std::vector<ProteinID*> deletions = std::move(empty);
    deletions.insert(deletions.end(), decoys.begin(), decoys.end());
    Expected<void> deleted = deleteAndProcess(*context, deletions);
    forgetDeleted(state);
    if (!deleted) return deleted;
  }
  // Counts come last because the deletions above change which peptides a protein has.
  for (const MZIdentKeyedProtein& entry : state.proteins) setProteinCounts(*entry.protein);
  return {};
}

}  // namespace tessivane
