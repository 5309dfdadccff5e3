// MaxQuantPeptideReader - peptide identifications from "modificationSpecificPeptides.txt".
#include "idforge/MaxQuantPeptideReader.h"

#include "foundations/AttributesCopyDelete.h"
#include "foundations/BatchDeletion.h"
#include "idforge/MaxQuantErrors.h"
#include "idforge/MaxQuantTable.h"
#include "idforge/MaxQuantValueConversion.h"
#include "idforge/ModifiedResidueCodes.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

using Match = MaxQuantTable::Match;

// Marks the column that is not stored as a value. The row loop compares the mapped attribute with
// this constant and passes such a field to the linker instead of the conversion.
constexpr std::string_view proteinGroupsAttribute = "proteinID.idNumber";
constexpr std::string_view rawFileHeader = "Raw file";

// Columns copied into each new peptide. The scan number stored here as query number is what
// MaxQuantMSMSReader later uses to find the peptide for a row of its table, so a change to it
// breaks that matching.
const std::vector<MaxQuantTable::Column>& modificationSpecificPeptideColumns() {
  using Keys = PeptideID::Keys;
  static const std::vector<MaxQuantTable::Column> columns{
      {"MS/MS Scan Number", false, Match::name, Keys::queryNumber},
      {"Sequence", false, Match::name, Keys::sequence},
      {"Modifications", false, Match::name, Keys::variableModification},
      {"Mass", false, Match::exact, Keys::calculatedMass},
      {"PEP", false, Match::exact, Keys::identityThreshold},
      {"Score", false, Match::name, Keys::score},
      {"Delta score", false, Match::name, Keys::deltaScore},
      {"Protein Groups", true, Match::name, proteinGroupsAttribute},
  };
  return columns;
}

// The protein identifications of one protein group: the one read from the tables until a raw file
// takes it, then one per raw file.
struct MaxQuantGroupProteins {
  // Null once a raw file has taken the protein. What is still set after the last row is deleted by
  // deleteUnassigned.
  ProteinID* unassigned = nullptr;
  // Stays set after the protein is taken, as the source of the attributes for the copies.
  ProteinID* model = nullptr;
  // The protein already given to each raw file, so that all its peptides of this group share one
  // object.
  std::unordered_map<std::string, ProteinID*> byRawFile;
};

// Gives each raw file its own protein object per group, since a protein is assigned to a single
// search result. Its state builds up over the rows, so one linker has to serve the whole table.
class MaxQuantPeptideLinker {
public:
  explicit MaxQuantPeptideLinker(const MaxQuantProteinReader::ProteinsByIdNumber& proteins) {
    for (const auto& [idNumber, protein] : proteins) groups_[idNumber] = {protein, protein, {}};
  }

  // Links the peptide of result (of rawFile) to the proteins of the groups in the ";"-separated list.
  Expected<void> link(PeptideID& peptide, DatabaseSearchResult& result, const std::string& rawFile,
                      std::string_view groupList) {
    // Each part is looked up by its number: "12;57" links the peptide to the proteins of groups 12
    // and 57. A number without a known group is passed over, which can leave a peptide with no
    // protein until the clean-up removes it. A store error ends the list at once.
    while (true) {
      std::size_t separator = groupList.find(';');
      if (auto group = groups_.find(leadingInteger(groupList.substr(0, separator))); group != groups_.end()) {
        Expected<ProteinID*> protein = proteinOf(group->second, result, rawFile);
        if (!protein) return unexpected(protein.error());
        if (Expected<void> added = peptide.mutableProteinID().insert(*protein); !added) return added;
      }
      if (separator == std::string_view::npos) return {};
      groupList.remove_prefix(separator + 1);
    }
  }

  // The proteins no raw file took: deleted, as nothing links them to a result.
  void deleteUnassigned(ManagedObjectContext& context) {
    // Call this only after the last row: a group may be named for the first time there. The linker
    // must not link afterwards, as its groups still point to the deleted proteins.
    for (auto& [idNumber, group] : groups_)
      if (group.unassigned != nullptr) mustSucceed(context.deleteObject(group.unassigned));
  }

private:
  // For a group named by raw files A, B and A again, A takes the protein from the tables, B gets a
  // copy, and the third call finds A's protein in byRawFile.
  Expected<ProteinID*> proteinOf(MaxQuantGroupProteins& group, DatabaseSearchResult& result,
                                 const std::string& rawFile) {
    if (auto found = group.byRawFile.find(rawFile); found != group.byRawFile.end()) return found->second;
    ProteinID* protein = group.unassigned;
    if (protein != nullptr) {
      group.unassigned = nullptr;
    } else {
      Expected<ManagedObject*> copy = attributesCopy(*group.model);
      if (!copy) return unexpected(copy.error());
      protein = static_cast<ProteinID*>(*copy);
    }
    // Done for the taken protein and for the copy alike, so that each belongs to the result of its
    // own raw file. The folder predicate finds proteins through this link.
    protein->setDatabaseSearchResult(&result);
    group.byRawFile.emplace(rawFile, protein);
    return protein;
  }

  std::unordered_map<std::int64_t, MaxQuantGroupProteins> groups_;
};

bool readModificationSpecificPeptides(ManagedObjectContext& context, MaxQuantTable& table,
                                      MaxQuantPeptideLinker& linker, const MaxQuantSearchResults& results,
                                      const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes,
                                      std::vector<Error>& errors) {
  std::vector<MaxQuantTable::MappedColumn> map = table.columnMap(modificationSpecificPeptideColumns());
  std::optional<std::size_t> rawFileColumn = table.column(rawFileHeader, Match::exact);
  while (table.nextRow()) {
    const std::string* rawFile = table.field(rawFileColumn);
    // Rows without a raw file name, or of a raw file without a search result, are left out before
    // anything is inserted, so they leave no peptide behind.
    auto result = rawFile != nullptr && !rawFile->empty() ? results.find(*rawFile) : results.end();
    if (result == results.end()) continue;
    Expected<PeptideID*> peptide = context.insertNewObject<PeptideID>(PeptideID::entityName);
    if (!peptide) {
      errors.push_back(MaxQuantErrors::storeNotSavedDuringImport(peptide.error()));
      return false;
    }
    (*peptide)->setDatabaseSearchResult(result->second);
    for (const MaxQuantTable::MappedColumn& mapped : map) {
      const std::string* field = table.field(mapped.index);
      if (field == nullptr) continue;
      if (mapped.attribute != proteinGroupsAttribute) {
        MaxQuantValueConversion::setAttributeFromField(**peptide, PeptideID::entityName, mapped.attribute, *field);
      } else if (Expected<void> linked = linker.link(**peptide, *result->second, *rawFile, *field); !linked) {
        errors.push_back(MaxQuantErrors::storeNotSavedDuringImport(linked.error()));
        return false;
      }
    }
    // Codes are written in only after all columns of the row are stored, because both the sequence
    // and the modifications are needed and either column may come first. Without a library or
    // modifications the sequence stays as read.
    std::optional<std::string> modifications = (*peptide)->variableModification();
    std::optional<std::string> sequence = (*peptide)->sequence();
    if (modificationCodes && modifications && !modifications->empty() && sequence)
      (*peptide)->setSequence(
          ModifiedResidueCodes::sequenceWithModifiedAACodes(*sequence, *modifications, *modificationCodes));
  }
  // The row loop ends both at the end of the table and when reading fails; this check tells the
  // two apart.
  if (std::optional<Error> failure = table.failure()) {
    errors.push_back(*failure);
    return false;
  }
  return true;
}

// Saves, then deletes the folder's proteins without peptide and peptides without protein.
void cleanUpPeptideFolder(ManagedObjectContext& context, const MaxQuantSearchResults& results,
                          std::vector<Error>& errors) {
  // New peptides, proteins and their links are saved before the deletions below choose objects by
  // their number of links. Each step that fails adds its error, and the next one still runs.
  if (Expected<void> saved = context.save(); !saved)
    errors.push_back(MaxQuantErrors::proteinCleanUpNotSaved(saved.error()));
  FetchRequest proteins{.entityName = std::string(ProteinID::entityName)};
  proteins.predicate = Predicate::andPredicate(
      {MaxQuantPeptideReader::folderPredicate(results), *Predicate::withFormat("peptideID.@count == 0")});
  if (BatchDeletionResult deleted = batchDeleteWithFetch(context, proteins); !deleted.succeeded())
    errors.push_back(MaxQuantErrors::proteinsNotDeleted(*deleted.error));
  // The two deletions don't feed each other: a protein without peptides leaves no peptide without
  // protein, nor the other way round. Neither has to be repeated.
  FetchRequest peptides{.entityName = std::string(PeptideID::entityName)};
  peptides.predicate = Predicate::andPredicate(
      {MaxQuantPeptideReader::folderPredicate(results), *Predicate::withFormat("proteinID.@count == 0")});
  if (BatchDeletionResult deleted = batchDeleteWithFetch(context, peptides); !deleted.succeeded())
    errors.push_back(MaxQuantErrors::peptidesWithoutProteinNotDeleted(*deleted.error));
}

}  // namespace

// Used for fetches of peptides and of proteins, here and in MaxQuantMSMSReader. The key is taken
// from PeptideID, so the relationship must have the same name in both entities.
Predicate MaxQuantPeptideReader::folderPredicate(const MaxQuantSearchResults& results) {
  PredicateValue::List members;
  members.reserve(results.size());
  for (const auto& [rawFile, result] : results) members.emplace_back(result);
  return Predicate::keyPath(PeptideID::Keys::databaseSearchResult, PredicateOperator::in, std::move(members));
}

bool MaxQuantPeptideReader::importModificationSpecificPeptidesFile(
    ManagedObjectContext& context, const std::optional<std::filesystem::path>& file,
    const MaxQuantProteinReader::ProteinsByIdNumber& proteins, const MaxQuantSearchResults& results,
    const std::shared_ptr<const ResidueLibrarySnapshot>& modificationCodes, std::vector<Error>& errors) {
  // Adds one error at most, for the first thing missing in this order. The next line then returns
  // for any of the three.
  if (!file)
    errors.push_back(MaxQuantErrors::noPeptidesFile());
  else if (proteins.empty())
    errors.push_back(MaxQuantErrors::noProteinIDs());
  else if (results.empty())
    errors.push_back(MaxQuantErrors::noSearchResults());
  if (!file || proteins.empty() || results.empty()) return false;
  Expected<MaxQuantTable> table = MaxQuantTable::open(file);
  if (!table) {
    errors.push_back(table.error());
    return false;
  }
  MaxQuantPeptideLinker linker(proteins);
  // On failure nothing more is deleted or saved here, and the objects inserted so far are left in
  // the context for the caller to deal with.
  if (!readModificationSpecificPeptides(context, *table, linker, results, modificationCodes, errors)) return false;
  linker.deleteUnassigned(context);
  cleanUpPeptideFolder(context, results, errors);
  // Only this save decides the answer once the rows are read; errors of the clean-up are reported
  // but don't turn it to false.
  if (Expected<void> saved = context.save(); !saved) {
    errors.push_back(MaxQuantErrors::storeNotSavedDuringImport(saved.error()));
    return false;
  }
  return true;
}

}  // namespace tessivane
