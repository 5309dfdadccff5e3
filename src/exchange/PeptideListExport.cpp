// PeptideListExport - peptide lists and the protein group text.
#include "exchange/PeptideListExport.h"

#include "exchange/TabSeparatedTable.h"
#include "platform/io/AtomicFile.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"

namespace tessivane {
namespace {

// No value only when there are no texts at all. An unset text keeps its place as an empty piece,
// so {"A", unset, "B"} becomes "A ;  ; B".
std::optional<std::string> joinedTexts(const std::vector<std::optional<std::string>>& texts) {
  if (texts.empty()) return std::nullopt;
  std::string joined;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) joined += " ; ";
    joined += texts[index].value_or(std::string());
  }
  return joined;
}

// Lists all proteins of the peptide. Each adds one entry to both vectors, even an unset one, so
// the nth accession and the nth description belong to the same protein.
ListedPeptide listedResultPeptide(const PeptideID& peptide) {
  std::vector<std::optional<std::string>> accessions;
  std::vector<std::optional<std::string>> descriptions;
  for (const ProteinID* protein : peptide.proteinID()) {
    accessions.push_back(protein->proteinAccession());
    descriptions.push_back(protein->proteinDescription());
  }
  return {peptide.quantificationDescription(), joinedTexts(accessions), joinedTexts(descriptions)};
}

// Takes the first protein only, unlike the list of a search result; without a protein both cells
// are unset.
ListedPeptide listedJoinedPeptide(const PeptideIDJoined& peptide) {
  const std::vector<ProteinID*> proteins = peptide.proteinID();
  const ProteinID* protein = proteins.empty() ? nullptr : proteins.front();
  return {peptide.quantificationDescription(), protein != nullptr ? protein->proteinAccession() : std::nullopt,
          protein != nullptr ? protein->proteinDescription() : std::nullopt};
}

// A peptide without a protein is still listed, with its two protein cells unset.
ListedPeptide listedGroupPeptide(Peptide& peptide) {
  const Protein* protein = peptide.protein();
  return {peptide.quantificationDescription(), protein != nullptr ? protein->name() : std::nullopt,
          protein != nullptr ? protein->info() : std::nullopt};
}

// The cells of a line of a row, joined by tabs (no tab after the last).
void appendJoinedCells(std::string& text, const QuantificationRow& row) {
  const std::vector<QuantificationCell>& cells = row.cells();
  for (std::size_t index = 0; index < cells.size(); ++index) {
    if (index > 0) text += '\t';
    // An unset cell still takes up its field, otherwise the cells after it would move one column
    // to the left.
    text += cells[index].text.value_or(std::string());
  }
}

}  // namespace

// Builds one table from the rows of all peptides, then writes each line as the table's cells for
// that peptide followed by its two protein cells. Without peptides the text is empty, with no
// header either.
std::string identifiedPeptideListText(const std::vector<ListedPeptide>& peptides, std::string_view firstProteinColumn,
                                      std::string_view secondProteinColumn) {
  std::string text;
  if (peptides.empty()) return text;
  std::vector<QuantificationRow> rows;
  rows.reserve(peptides.size());
  for (const ListedPeptide& peptide : peptides) rows.push_back(peptide.row);
  const TabSeparatedTable table(rows);
  table.appendHeaderCells(text);
  QuantificationRow proteinHeaders;  // the protein names and cells become single fields as the row's do
  proteinHeaders.append(std::string(firstProteinColumn), std::nullopt);
  proteinHeaders.append(std::string(secondProteinColumn), std::nullopt);
  // Each protein header is followed by a tab, the last one too, while the peptide lines end
  // without a tab after their last protein cell.
  for (const std::string& header : proteinHeaders.headers()) (text += header) += '\t';
  text += '\n';
  for (const ListedPeptide& peptide : peptides) {
    table.appendCells(text, peptide.row);
    QuantificationRow proteinCells;
    proteinCells.append(std::string(firstProteinColumn), peptide.firstProteinCell);
    proteinCells.append(std::string(secondProteinColumn), peptide.secondProteinCell);
    appendJoinedCells(text, proteinCells);
    text += '\n';
  }
  // Leaves two empty lines after the last peptide.
  text += "\n\n";
  return text;
}

Expected<void> saveIdentifiedPeptides(const DatabaseSearchResult& result, const std::filesystem::path& file) {
  // An empty path counts as success and writes nothing. A result without peptides does not stop
  // here: its empty text goes on to be written.
  if (file.empty()) return {};
  std::vector<ListedPeptide> peptides;
  for (const PeptideID* peptide : result.peptideID()) peptides.push_back(listedResultPeptide(*peptide));
  return writeFileAtomically(file, identifiedPeptideListText(peptides, "Protein Accession", "Protein Description"));
}

Expected<void> saveIdentifiedPeptides(const DatabaseSearchJoin& join, const std::filesystem::path& file) {
  if (file.empty()) return {};
  std::vector<ListedPeptide> peptides;
  for (const PeptideIDJoined* peptide : join.peptideIDsJoined()) peptides.push_back(listedJoinedPeptide(*peptide));
  return writeFileAtomically(file, identifiedPeptideListText(peptides, "Protein Accession", "Protein Description"));
}

// Same list as for a search, but the two protein columns carry other headers and are filled from
// the protein's name and info.
Expected<void> savePeptides(const ProteinGroup& group, const std::filesystem::path& file) {
  if (file.empty()) return {};
  std::vector<ListedPeptide> peptides;
  for (Peptide* peptide : group.peptides()) peptides.push_back(listedGroupPeptide(*peptide));
  return writeFileAtomically(file, identifiedPeptideListText(peptides, "Protein", "Protein Info"));
}

std::string proteinGroupText(const ProteinGroup& group) {
  const std::vector<Protein*> proteins = group.proteins();
  std::string text;
  if (proteins.empty()) return text;
  // The first protein alone supplies the column headers and the indent of the peptide lines, so
  // this relies on the proteins sharing one set of columns.
  const QuantificationRow proteinColumns = proteins.front()->txtDescription();
  const std::size_t proteinColumnCount = proteinColumns.cells().size();
  std::size_t peptideColumnCount = 0;
  text += proteinColumns.headerLine();
  // Looks for the first protein that has peptides and takes the peptide headers from its first
  // peptide. If no protein has any, the count stays 0 and the lines hold protein columns only.
  for (const Protein* protein : proteins) {
    const std::vector<Peptide*> peptides = protein->peptides();
    if (peptides.empty()) continue;
    for (const std::string& header : peptides.front()->txtDescription().headers()) (text += '\t') += header;
    peptideColumnCount = peptides.front()->txtDescription().cells().size();
    break;
  }
  text += '\n';
  for (const Protein* protein : proteins) {
    appendJoinedCells(text, protein->txtDescription());
    text.append(peptideColumnCount, '\t');
    for (const Peptide* peptide : protein->peptides()) {
      // The line break comes before each peptide, and the one after the loop ends the last line,
      // so a protein without peptides also takes exactly one line.
      text += '\n';
      // One tab fewer than there are protein columns, since each peptide cell brings a tab in
      // front of it: for 3 columns 2 tabs here and 1 with the first cell. The test for 0 keeps the
      // unsigned subtraction from wrapping around.
      text.append(proteinColumnCount > 0 ? proteinColumnCount - 1 : 0, '\t');
      const QuantificationRow row = peptide->txtDescription();
      for (const QuantificationCell& cell : row.cells()) (text += '\t') += cell.text.value_or(std::string());
    }
    text += '\n';
  }
  return text;
}

Expected<void> saveProteinGroupAsText(const ProteinGroup& group, const std::filesystem::path& file) {
  // A group without proteins writes no file and leaves an existing one as it is, whereas the
  // peptide lists above write an empty text.
  if (file.empty() || group.proteins().empty()) return {};
  return writeFileAtomically(file, proteinGroupText(group));
}

}  // namespace tessivane
