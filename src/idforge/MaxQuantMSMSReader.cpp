// MaxQuantMSMSReader - MS/MS data and fragment ions from "msms.txt".
#include "idforge/MaxQuantMSMSReader.h"

#include <unordered_map>
#include <unordered_set>

#include "foundations/BatchDeletion.h"
#include "idforge/MaxQuantErrors.h"
#include "idforge/MaxQuantTable.h"
#include "idforge/MaxQuantValueConversion.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "stored/identifications/PeptideSequenceEditing.h"

namespace tessivane {
namespace {

using Match = MaxQuantTable::Match;

// The columns whose values are copied into a peptide. Scan number, sequence, masses and
// intensities are not listed because they serve to find the peptide or build its ions, and
// MaxQuantMSMSRows looks them up itself. The table is built on the first call and shared by later
// ones.
const std::vector<MaxQuantTable::Column>& msmsColumns() {
  using Keys = PeptideID::Keys;
  static const std::vector<MaxQuantTable::Column> columns{
      {"Charge", false, Match::name, Keys::charge},
      {"m/z", false, Match::name, Keys::mzValue},
      {"Retention time", false, Match::name, Keys::elutionTime},
      {"Number of Matches", false, Match::name, Keys::numberOfMatches},
  };
  return columns;
}

// The peptides of the folder by query number, each list in the order they were fetched.
using MaxQuantPeptidesByQuery = std::unordered_map<std::int64_t, std::vector<PeptideID*>>;

// True for an empty part as well as for spaces and tabs, since the search then finds no other
// character. A list ending in ";" thus has a blank last part, which forms no ion.
bool isBlankMaxQuantPart(std::string_view part) {
  return part.find_first_not_of(" \t") == std::string_view::npos;
}

// Walks the table once and hands each row to the peptide it belongs to. Column positions are
// resolved in the constructor, so the table must be open by then. The table and the library
// pointer are held by reference and must outlive this object.
class MaxQuantMSMSRows {
public:
  MaxQuantMSMSRows(MaxQuantTable& table, const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes)
      : table_(table),
        modificationCodes_(modificationCodes),
        map_(table.columnMap(msmsColumns())),
        scanNumber_(table.column("Scan number", Match::exact)),
        sequence_(table.column("Sequence", Match::exact)),
        masses_(table.column("Masses", Match::exact)),
        intensities_(table.column("Intensities", Match::exact)) {}

  // Reads the rows into the peptides; the peptides reached are entered in matched. Answers the
  // number of rows read.
  std::size_t read(const MaxQuantPeptidesByQuery& peptides, std::unordered_set<PeptideID*>& matched) {
    // Counts each row before the checks below, including those that match no peptide. The caller
    // can so tell a table without rows from one whose rows reached nothing.
    std::size_t rows = 0;
    while (table_.nextRow()) {
      ++rows;
      const std::string* scanNumber = table_.field(scanNumber_);
      const std::string* sequence = table_.field(sequence_);
      if (scanNumber == nullptr || scanNumber->empty() || sequence == nullptr) continue;
      // The scan number of a row is compared with the query number that the peptide reader stored
      // from "MS/MS Scan Number".
      auto candidates = peptides.find(leadingInteger(*scanNumber));
      if (candidates == peptides.end()) continue;
      // A row fills at most one peptide: the first of its scan number, in fetch order, whose
      // sequence matches. Several rows may reach the same peptide, and fill then runs on it again.
      for (PeptideID* peptide : candidates->second) {
        if (!matches(*peptide, *sequence)) continue;
        fill(*peptide);
        matched.insert(peptide);
        break;
      }
    }
    return rows;
  }

private:
  // The stored sequence is compared as it stands first. The peptide reader may have written
  // modification codes into it, while the row is compared by its plain residues, so with a library
  // the codes are taken out for a second comparison. A peptide without a sequence never matches.
  bool matches(const PeptideID& peptide, const std::string& sequence) const {
    std::optional<std::string> stored = peptide.sequence();
    if (!stored) return false;
    if (*stored == sequence) return true;
    return modificationCodes_ && sequenceWithoutModifiedResidues(*stored, *modificationCodes_) == sequence;
  }

  void fill(PeptideID& peptide) {
    for (const MaxQuantTable::MappedColumn& mapped : map_) {
      const std::string* field = table_.field(mapped.index);
      if (field == nullptr) continue;
      // The retention time is the one value compared with what earlier rows left. Charge, m/z and
      // number of matches go to the conversion again for each row.
      if (mapped.attribute != PeptideID::Keys::elutionTime) {
        MaxQuantValueConversion::setAttributeFromField(peptide, PeptideID::entityName, mapped.attribute, *field);
        continue;
      }
      // A peptide keeps the smallest retention time of its rows (0 counts as none).
      std::optional<PropertyValue> time =
          MaxQuantValueConversion::convertValueString(*field, PeptideID::entityName, mapped.attribute);
      if (!time) continue;
      // The conversion has to yield a float for this attribute, as std::get throws on any other
      // held type. Rows with 35.2, 34.8 and 36.0 store 35.2, then 34.8, and the third changes
      // nothing.
      double value = static_cast<double>(std::get<float>(*time));
      std::optional<double> current = peptide.elutionTime();
      if (!current || *current == 0.0 || *current > value) peptide.setElutionTime(value);
    }
    const std::string* masses = table_.field(masses_);
    const std::string* intensities = table_.field(intensities_);
    if (masses == nullptr || intensities == nullptr) return;
    // Ion data is set only when the lists gave at least one ion, so a later row with blank lists
    // leaves the ions of an earlier row in place.
    if (std::optional<Data> ions = MaxQuantMSMSReader::extractIonsFromMaxQuantSearchResult(*masses, *intensities))
      peptide.setIonData(std::move(*ions));
  }

  MaxQuantTable& table_;
  const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes_;
  std::vector<MaxQuantTable::MappedColumn> map_;
  std::optional<std::size_t> scanNumber_;
  std::optional<std::size_t> sequence_;
  std::optional<std::size_t> masses_;
  std::optional<std::size_t> intensities_;
};

// Deletes the peptides no row reached, saves, and deletes the proteins left without peptides.
void cleanUpUnmatched(ManagedObjectContext& context, const MaxQuantPeptidesByQuery& peptides,
                      const std::unordered_set<PeptideID*>& matched, const std::vector<PeptideID*>& withoutQuery,
                      const MaxQuantSearchResults& results, std::vector<Error>& errors) {
  // Works on pointers: matched holds the very objects that the fetch returned, so both have to
  // come from the same context.
  auto remove = [&](PeptideID* peptide) {
    if (!matched.contains(peptide))
      ignoreResult(context.deleteObject(peptide), "a peptide listed under several queries is deleted at its first");
  };
  for (const auto& [query, list] : peptides)
    for (PeptideID* peptide : list) remove(peptide);
  // A peptide without a query number is in no list that a row can look up, so it can't have been
  // matched and goes as well.
  for (PeptideID* peptide : withoutQuery) remove(peptide);
  // The peptide deletions are saved before proteins are chosen by their peptide count. If the save
  // fails, the error is noted and the protein deletion is still tried.
  if (Expected<void> saved = context.save(); !saved)
    errors.push_back(MaxQuantErrors::peptideCleanUpNotSaved(saved.error()));
  // The folder predicate keeps the deletion to this folder. Without it, proteins without peptides
  // under other search results would go too.
  FetchRequest proteins{.entityName = std::string(ProteinID::entityName)};
  proteins.predicate = Predicate::andPredicate(
      {MaxQuantPeptideReader::folderPredicate(results), *Predicate::withFormat("peptideID.@count == 0")});
  if (BatchDeletionResult deleted = batchDeleteWithFetch(context, proteins); !deleted.succeeded())
    errors.push_back(MaxQuantErrors::proteinsNotDeleted(*deleted.error));
}

// Stores the peptide count of each protein as its number of matches. It has to run after the
// clean-up, so that deleted peptides aren't counted, and before the caller's last save, which
// writes the counts. If the fetch fails, the counts stay as they were and no error is added.
void countPeptidesOfProteins(ManagedObjectContext& context, const MaxQuantSearchResults& results) {
  FetchRequest proteins{.entityName = std::string(ProteinID::entityName)};
  proteins.predicate = MaxQuantPeptideReader::folderPredicate(results);
  Expected<ObjectList> found = context.executeFetchRequest(proteins);
  if (!found) return;
  for (ManagedObject* object : *found) {
    auto* protein = static_cast<ProteinID*>(object);
    protein->setNumberOfMatches(static_cast<std::int32_t>(protein->numberOfPeptides()));
  }
}

}  // namespace

bool MaxQuantMSMSReader::importMSMSFile(ManagedObjectContext& context, const std::optional<std::filesystem::path>& file,
                                        const MaxQuantSearchResults& results,
                                        const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes,
                                        std::vector<Error>& errors) {
  // Only one error is added even when both are missing; missing results come before a missing
  // file.
  if (results.empty())
    errors.push_back(MaxQuantErrors::noSearchResultsAssigned());
  else if (!file)
    errors.push_back(MaxQuantErrors::noPeptidesFile());
  if (results.empty() || !file) return false;
  Expected<MaxQuantTable> table = MaxQuantTable::open(file);
  if (!table) {
    errors.push_back(table.error());
    return false;
  }
  FetchRequest request{.entityName = std::string(PeptideID::entityName)};
  request.predicate = MaxQuantPeptideReader::folderPredicate(results);
  // The query number of each fetched peptide is read right below, and sequences during matching,
  // so the objects are asked for with their values loaded.
  request.returnsObjectsAsFaults = false;
  Expected<ObjectList> found = context.executeFetchRequest(request);
  MaxQuantPeptidesByQuery peptides;
  std::vector<PeptideID*> withoutQuery;
  if (found) {
    for (ManagedObject* object : *found) {
      auto* peptide = static_cast<PeptideID*>(object);
      if (std::optional<std::int32_t> query = peptide->queryNumber())
        peptides[*query].push_back(peptide);
      else
        withoutQuery.push_back(peptide);
    }
  }
  std::unordered_set<PeptideID*> matched;
  const std::size_t rows = MaxQuantMSMSRows(*table, modificationCodes).read(peptides, matched);
  // Must come before the clean-up: if reading broke off halfway, the peptides of the unread rows
  // would look unmatched and be deleted.
  if (std::optional<Error> failure = table->failure()) {
    errors.push_back(*failure);
    return false;
  }
  // Without rows every peptide would go as unmatched, leaving search results without identifications.
  if (rows == 0) {
    const Error reason = Error::malformedInput("it holds its header line but no rows");
    errors.push_back(MaxQuantErrors::tableNotRead(file->string(), &reason));
    return false;
  }
  cleanUpUnmatched(context, peptides, matched, withoutQuery, results, errors);
  countPeptidesOfProteins(context, results);
  // Writes the values read from the rows and the new counts. Clean-up errors alone don't make the
  // answer false; a failure here does.
  if (Expected<void> saved = context.save(); !saved) {
    errors.push_back(MaxQuantErrors::storeNotSavedDuringImport(saved.error()));
    return false;
  }
  return true;
}

// Walks both lists in step, cutting one part off each per pass. "100.1;200.2;300.3" with "10;20"
// gives the ions (100.1, 10) and (200.2, 20); the third m/z has no partner and is dropped.
std::optional<Data> MaxQuantMSMSReader::extractIonsFromMaxQuantSearchResult(std::string_view mzValues,
                                                                            std::string_view intensityValues) {
  std::vector<FragmentIonPeak> ions;
  while (true) {
    std::size_t mzEnd = mzValues.find(';');
    std::size_t intensityEnd = intensityValues.find(';');
    std::string_view mz = mzValues.substr(0, mzEnd);
    std::string_view intensity = intensityValues.substr(0, intensityEnd);
    // A blank part drops its pair but not its position: "100.1;;300.3" with "10;20;30" pairs 300.3
    // with 30, not with 20.
    if (!isBlankMaxQuantPart(mz) && !isBlankMaxQuantPart(intensity))
      ions.push_back({leadingDouble(mz), leadingDouble(intensity)});
    // Has to stand before the prefixes are removed: npos + 1 wraps to 0, so nothing would be cut
    // off and the last part would be read forever.
    if (mzEnd == std::string_view::npos || intensityEnd == std::string_view::npos) break;
    mzValues.remove_prefix(mzEnd + 1);
    intensityValues.remove_prefix(intensityEnd + 1);
  }
  if (ions.empty()) return std::nullopt;
  return ionDataFromFragmentIons(std::move(ions));
}

}  // namespace tessivane
