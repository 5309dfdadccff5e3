// MaxQuantProteinReader - protein identifications from "peptides.txt" and "proteinGroups.txt".
#include "idforge/MaxQuantProteinReader.h"

#include <unordered_set>
#include <vector>

#include "idforge/MaxQuantErrors.h"
#include "idforge/MaxQuantTable.h"
#include "idforge/MaxQuantValueConversion.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

using Match = MaxQuantTable::Match;

// Looked up as a prefix, so the header in the table may go on after these words.
constexpr std::string_view leadingRazorProteinHeader = "Leading razor protein";
constexpr std::string_view proteinIDsHeader = "Protein IDs";

// The flag marks columns that hold a ";"-separated list, of which only the first part is stored: a
// length field "350;348" gives 350. The "id" column becomes the number by which peptides find
// their group.
const std::vector<MaxQuantTable::Column>& proteinGroupColumns() {
  using Keys = ProteinID::Keys;
  static const std::vector<MaxQuantTable::Column> columns{
      {"Protein names", true, Match::name, Keys::proteinDescription},
      {"Fasta headers", true, Match::name, Keys::proteinAccession},
      {"Sequence coverage [%]", false, Match::name, Keys::sequenceCoverage},
      {"Mol. weight [kDa]", false, Match::name, Keys::mass},
      {"Sequence lengths", true, Match::name, Keys::sequenceLength},
      {"id", false, Match::name, Keys::idNumber},
  };
  return columns;
}

// Without a ";" the search gives npos, and substr then returns the whole field.
std::string_view firstListPart(std::string_view field) {
  return field.substr(0, field.find(';'));
}

// The first protein the ";"-separated names of a group name; null for none.
ProteinID* firstNamedProtein(std::string_view names, const MaxQuantProteinReader::ProteinsByName& proteins) {
  // For "A;B;C" with only B and C known, the answer is B. Parts are compared whole, with no spaces
  // trimmed.
  while (true) {
    std::size_t separator = names.find(';');
    auto found = proteins.find(std::string(names.substr(0, separator)));
    if (found != proteins.end()) return found->second;
    if (separator == std::string_view::npos) return nullptr;
    names.remove_prefix(separator + 1);
  }
}

}  // namespace

Expected<MaxQuantProteinReader::ProteinsByName> MaxQuantProteinReader::importPeptidesFile(
    ManagedObjectContext& context, const std::optional<std::filesystem::path>& file) {
  if (!file) return unexpected(MaxQuantErrors::noPeptidesFile());
  Expected<MaxQuantTable> table = MaxQuantTable::open(file);
  if (!table) return unexpected(table.error());
  ProteinsByName proteins;
  std::optional<std::size_t> column = table->column(leadingRazorProteinHeader, Match::prefix);
  // A missing column is no error here: the empty map makes importProteinGroupsFile fail with
  // noProteinIDs.
  if (!column) return proteins;
  // Many peptide rows name the same protein; the set leaves each name once, so one object is made
  // per name.
  std::unordered_set<std::string> names;
  while (table->nextRow())
    if (const std::string* name = table->field(column)) names.insert(*name);
  // Objects are inserted only after the whole table was read, so a table that fails midway leaves
  // no proteins in the context.
  if (std::optional<Error> failure = table->failure()) return unexpected(*failure);
  for (const std::string& name : names) {
    Expected<ProteinID*> protein = context.insertNewObject<ProteinID>(ProteinID::entityName);
    if (!protein) return unexpected(protein.error());
    (*protein)->setProteinIDName(name);
    proteins.emplace(name, *protein);
  }
  return proteins;
}

// Fills the proteins made by importPeptidesFile and indexes them by group id. Those that can't be
// indexed are deleted, although the proteins map passed in still points to them, so callers must
// go on with the returned map.
Expected<MaxQuantProteinReader::ProteinsByIdNumber> MaxQuantProteinReader::importProteinGroupsFile(
    ManagedObjectContext& context, const std::optional<std::filesystem::path>& file, const ProteinsByName& proteins) {
  if (!file) return unexpected(MaxQuantErrors::noProteinGroupsFile());
  if (proteins.empty()) return unexpected(MaxQuantErrors::noProteinIDs());
  Expected<MaxQuantTable> table = MaxQuantTable::open(file);
  if (!table) return unexpected(table.error());
  std::vector<MaxQuantTable::MappedColumn> map = table->columnMap(proteinGroupColumns());
  std::optional<std::size_t> keyColumn = table->column(proteinIDsHeader, Match::name);
  std::unordered_set<ProteinID*> used;
  while (table->nextRow()) {
    const std::string* names = table->field(keyColumn);
    ProteinID* protein = names != nullptr ? firstNamedProtein(*names, proteins) : nullptr;
    if (protein == nullptr) continue;
    // Remembers that a group named this protein, whatever its fields hold. If two groups lead to
    // the same protein, the later row is applied over the earlier one.
    used.insert(protein);
    for (const MaxQuantTable::MappedColumn& mapped : map) {
      const std::string* field = table->field(mapped.index);
      if (field == nullptr) continue;
      MaxQuantValueConversion::setAttributeFromField(*protein, ProteinID::entityName, mapped.attribute,
                                                     mapped.list ? firstListPart(*field) : std::string_view(*field));
    }
  }
  if (std::optional<Error> failure = table->failure()) return unexpected(*failure);
  ProteinsByIdNumber byIdNumber;
  for (const auto& [name, protein] : proteins) {
    std::optional<std::int64_t> idNumber = used.contains(protein) ? protein->idNumber() : std::nullopt;
    // emplace refuses an id that is already in the map. If two proteins carry id 12, the first one
    // visited stays and the other falls through to the deletion.
    if (idNumber && byIdNumber.emplace(*idNumber, protein).second) continue;
    // Named by no group, by a group without id number, or by one whose id another protein took:
    // nothing can link a peptide to it.
    mustSucceed(context.deleteObject(protein));
  }
  // May be empty, which importModificationSpecificPeptidesFile reports as noProteinIDs.
  return byIdNumber;
}

}  // namespace tessivane
