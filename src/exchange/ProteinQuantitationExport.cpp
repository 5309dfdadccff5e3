// ProteinQuantitationExport - the text, XML and MaxQuant-layout files of protein quantities.
#include "exchange/ProteinQuantitationExport.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "exchange/RuvXMLOutput.h"
#include "exchange/TabSeparatedTable.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/AtomicFileWriter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"
#include "stored/StoredObjectXML.h"
#include "stored/identifications/ProteinQuantitationDocument.h"

namespace tessivane {
namespace {

// Turns the protein quantities of three kinds of container into a file in one of three layouts.
// For text, the rowsOf overloads bring each container into the same plain rows, which are then
// laid out as tables. For XML, the container's head and its proteins' elements are streamed into
// an atomic writer that is committed last. For the MaxQuant layout, the proteins are sorted and
// the column names settled first, then each protein is asked for a row matching those names.
template <typename AnyPeptide>
std::vector<QuantificationRow> peptideRows(const std::vector<AnyPeptide*>& peptides) {
  std::vector<QuantificationRow> rows;
  rows.reserve(peptides.size());
  for (AnyPeptide* peptide : peptides) rows.push_back(peptide->quantificationDescription());
  return rows;
}

// The three overloads differ only in the accessors for proteins and peptides; after them the text
// layout no longer depends on the container's class. Proteins keep the container's order.
std::vector<QuantifiedProteinRows> rowsOf(const ProteinGroup& group) {
  std::vector<QuantifiedProteinRows> rows;
  for (const Protein* protein : group.proteins())
    rows.push_back({protein->quantificationDescription(), peptideRows(protein->peptides())});
  return rows;
}

std::vector<QuantifiedProteinRows> rowsOf(const DatabaseSearchResult& result) {
  std::vector<QuantifiedProteinRows> rows;
  for (const ProteinID* protein : result.proteinID())
    rows.push_back({protein->quantificationDescription(), peptideRows(protein->peptideID())});
  return rows;
}

std::vector<QuantifiedProteinRows> rowsOf(const DatabaseSearchJoin& join) {
  std::vector<QuantifiedProteinRows> rows;
  for (const ProteinIDJoined* protein : join.proteinIDsJoined())
    rows.push_back({protein->quantificationDescription(), peptideRows(protein->peptideIDsJoined())});
  return rows;
}

// ---- the MaxQuant layout

std::vector<std::string> maxQuantFixedColumns(bool withSequenceCoverage) {
  // These names are more than captions: maxQuantText also hands them to
  // proteinDescriptionForHeaders, so a changed spelling changes what each protein is asked for.
  std::vector<std::string> columns{"Protein IDs",
                                   "Majority protein IDs",
                                   "Peptide counts (all)",
                                   "Peptide counts (razor+unique)",
                                   "Peptide counts (unique)",
                                   "Protein names",
                                   "Fasta headers",
                                   "Proteins",
                                   "Peptides",
                                   "Razor + unique peptides"};
  // The coverage columns sit between the ten above and the four below, giving 16 columns instead
  // of 14.
  if (withSequenceCoverage) {
    columns.emplace_back("Sequence coverage [%]");
    columns.emplace_back("Unique sequence coverage [%]");
  }
  for (const char* name : {"Mol. weight [kDa]", "Sequence length", "Sequence lengths", "Intensity"})
    columns.emplace_back(name);
  return columns;
}

// Makes an empty text count as absent, so that column naming moves on to its next choice.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  return text && !text->empty() ? text : std::nullopt;
}

// The own chromatogram first (when there is one), then the group's others in the group's order.
std::vector<const Chromatogram*> columnChromatograms(const Chromatogram* own, const ChromatogramGroup* group) {
  // With own B and a group of A, B, C the result is B, A, C: the pointer comparison keeps B from
  // getting a second column. Either argument may be null, and two nulls give no columns.
  std::vector<const Chromatogram*> chromatograms;
  if (own != nullptr) chromatograms.push_back(own);
  if (group != nullptr)
    for (const Chromatogram* chromatogram : group->chromatograms())
      if (chromatogram != own) chromatograms.push_back(chromatogram);
  return chromatograms;
}

// Each cell followed by a tab, the line's last tab replaced by "\n".
void appendMaxQuantLine(std::string& text, const std::vector<QuantificationCell>& cells) {
  for (const QuantificationCell& cell : cells) {
    // A cell without text still gets its tab, which keeps the later cells under their headers.
    if (cell.text) text += *cell.text;
    text += '\t';
  }
  // Cells "a" and "b" have become "a\tb\t" and end as "a\tb\n". Without cells nothing was
  // appended, and the replacement would hit the previous line's end or an empty string.
  if (!cells.empty()) text.back() = '\n';
}

// Builds the whole table as one string. The header list is completed before the first protein is
// described, because it decides the columns of every row.
template <typename AnyProtein>
std::string maxQuantText(const std::vector<AnyProtein*>& proteins, bool withSequenceCoverage,
                         const std::vector<const Chromatogram*>& chromatograms) {
  std::vector<std::string> headers = maxQuantFixedColumns(withSequenceCoverage);
  std::map<std::string, std::string, std::less<>> chromatogramURIs;
  // The call has finished reading headers before the loop begins to append to it.
  for (MaxQuantChromatogramColumn& column : maxQuantChromatogramColumns(chromatograms, headers)) {
    // Keyed by the column name, which must be unique or two chromatograms would share one entry.
    // The name is copied here before the next line moves it away.
    chromatogramURIs[column.name] = column.chromatogram->objectID().uriRepresentation();
    headers.push_back(std::move(column.name));
  }
  headers.emplace_back("id");
  std::string text;
  std::vector<QuantificationCell> headerCells;
  for (const std::string& header : headers) headerCells.push_back({header, header});
  appendMaxQuantLine(text, headerCells);
  // A protein that answers no row is left out, without an empty line in its place.
  for (const AnyProtein* protein : proteins)
    if (std::optional<QuantificationRow> row = protein->proteinDescriptionForHeaders(headers, chromatogramURIs))
      appendMaxQuantLine(text, row->cells());
  return text;
}

// Sorts its own copy of the pointers, so the container's order is untouched. The sort is stable:
// objects with equal keys stay in the order in which the container gave them.
template <typename T, typename Key>
std::vector<T*> sortedBy(std::vector<T*> objects, Key key) {
  std::ranges::stable_sort(objects, [&key](const T* a, const T* b) { return key(*a) < key(*b); });
  return objects;
}

template <typename AnyProtein>
std::vector<AnyProtein*> byIdNumber(std::vector<AnyProtein*> proteins) {
  return sortedBy(std::move(proteins), [](const AnyProtein& protein) { return protein.idNumber(); });
}

// ---- the XML document

// The document of a container, written to file while it is made: the container's own element
// without its proteins, then one protein's element after the other, each made, written and let go
// before the next, so that the whole tree is never held (a search group of thousands of proteins
// would need hundreds of megabytes). The bytes are those of the document made from the whole tree.
template <typename AnyProtein>
Expected<void> streamProteinQuantitationDocument(const std::filesystem::path& file, const XMLElement& head,
                                                 const std::vector<AnyProtein*>& proteins,
                                                 std::span<const std::string> declarations,
                                                 std::string_view namespaceURI) {
  Expected<AtomicFileWriter> destination = AtomicFileWriter::open(file);
  if (!destination) return unexpected(destination.error());
  // The output writes through a reference to destination, which therefore has to be declared first
  // and outlive it.
  RuvXMLOutput output([&destination](std::string_view piece) { return destination->write(piece); });
  writeProteinQuantitationDocument(output.writer(), declarations, namespaceURI, [&](XMLWriter& writer) {
    // The head's element stays open while the loop runs, so the proteins' elements become its last
    // children.
    writer.openElement(memberElement(head));
    for (const AnyProtein* protein : proteins) {
      writer.writeElement(memberElement(protein->xmlDescription()));
      output.objectWritten();
    }
    writer.endElement();
  });
  // A failure that finish reports returns before the commit, so an incomplete document does not
  // take the place of an earlier file.
  if (Expected<void> written = output.finish(); !written) return written;
  return destination->commit();
}

}  // namespace

std::string proteinQuantitationText(const std::vector<QuantifiedProteinRows>& proteins) {
  std::string text;
  // No proteins give an empty text, without the two empty lines; the save functions still write
  // it, as an empty file.
  if (proteins.empty()) return text;
  std::vector<QuantificationRow> proteinRows;
  proteinRows.reserve(proteins.size());
  for (const QuantifiedProteinRows& protein : proteins) proteinRows.push_back(protein.protein);
  appendTable(text, proteinRows);
  text += "\n\n";
  for (const QuantifiedProteinRows& protein : proteins) {
    // Such a protein appears in the first table only.
    if (protein.peptides.empty()) continue;
    // Separate calls, because the protein and its peptides each need a header line of their own.
    appendTable(text, {protein.protein});
    appendTable(text, protein.peptides);
    text += "\n\n";
  }
  return text;
}

std::vector<MaxQuantChromatogramColumn> maxQuantChromatogramColumns(const std::vector<const Chromatogram*>& chromatograms,
                                                                    const std::vector<std::string>& fixedColumns) {
  std::set<std::string, std::less<>> taken(fixedColumns.begin(), fixedColumns.end());
  // The "id" column is appended after the chromatograms, so fixedColumns does not contain it yet.
  taken.emplace("id");
  std::vector<MaxQuantChromatogramColumn> columns;
  std::size_t numbered = 0;
  for (const Chromatogram* chromatogram : chromatograms) {
    std::optional<std::string> name = nonEmpty(chromatogram->rawFileName());
    if (!name) name = nonEmpty(chromatogram->chromatogramName());
    // The counter moves only for nameless chromatograms, and also when the name turns out to be
    // taken: if a file is already called "chromatogram_0", the first nameless one becomes
    // "chromatogram_0_1" and the next "chromatogram_1".
    if (!name) name = fmt::format("chromatogram_{}", numbered++);
    std::string unique = *name;
    // Suffixes are tried on the original name until one is free: "run", "run_1", "run" become
    // "run", "run_1", "run_2", since "run_1" is taken when the third one comes.
    for (std::size_t suffix = 1; taken.contains(unique); ++suffix) unique = fmt::format("{}_{}", *name, suffix);
    taken.insert(unique);
    columns.push_back({std::move(unique), chromatogram});
  }
  return columns;
}

Expected<void> saveProteinQuantitationsAsText(const ProteinGroup& group, const std::filesystem::path& file) {
  // An empty path counts as success, so the result alone does not tell a caller that a file was
  // written.
  if (file.empty()) return {};
  return writeFileAtomically(file, proteinQuantitationText(rowsOf(group)));
}

Expected<void> saveProteinQuantitationsAsText(const DatabaseSearchResult& result, const std::filesystem::path& file) {
  if (file.empty()) return {};
  return writeFileAtomically(file, proteinQuantitationText(rowsOf(result)));
}

Expected<void> saveProteinQuantitationsAsText(const DatabaseSearchJoin& join, const std::filesystem::path& file) {
  if (file.empty()) return {};
  return writeFileAtomically(file, proteinQuantitationText(rowsOf(join)));
}

Expected<void> saveProteinQuantitationsAsXML(const ProteinGroup& group, const std::filesystem::path& file,
                                             std::string_view namespaceURI) {
  if (file.empty()) return {};
  // The head is described without its proteins because the stream adds them itself; a full
  // description would list them twice.
  return streamProteinQuantitationDocument(file, group.xmlDescriptionWithoutProteins(), group.proteins(),
                                           ProteinGroup::dtdDescription(), namespaceURI);
}

Expected<void> saveProteinQuantitationsAsXML(const DatabaseSearchResult& result, const std::filesystem::path& file,
                                             std::string_view namespaceURI) {
  if (file.empty()) return {};
  return streamProteinQuantitationDocument(file, result.xmlDescriptionWithoutProteins(), result.proteinID(),
                                           DatabaseSearchResult::dtdDescription(), namespaceURI);
}

Expected<void> saveProteinQuantitationsAsXML(const DatabaseSearchJoin& join, const std::filesystem::path& file,
                                             std::string_view namespaceURI) {
  if (file.empty()) return {};
  return streamProteinQuantitationDocument(file, join.xmlDescriptionWithoutProteins(), join.proteinIDsJoined(),
                                           DatabaseSearchJoin::dtdDescription(), namespaceURI);
}

Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const ProteinGroup& group,
                                                               const std::filesystem::path& file) {
  if (file.empty()) return {};
  const std::vector<Protein*> proteins =
      sortedBy(group.proteins(), [](const Protein& protein) { return protein.name(); });
  return writeFileAtomically(file, maxQuantText(proteins, false, columnChromatograms(group.chromatogram(), group.chromatogramGroup())));
}

Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const DatabaseSearchResult& result,
                                                               const std::filesystem::path& file) {
  if (file.empty()) return {};
  // Identifications pass true for the coverage columns, where a protein group passes false.
  return writeFileAtomically(file, maxQuantText(byIdNumber(result.proteinID()), true,
                                      columnChromatograms(result.chromatogram(), result.chromatogramGroup())));
}

Expected<void> saveProteinQuantitationsAsMaxQuantProteinGroups(const DatabaseSearchJoin& join,
                                                               const std::filesystem::path& file) {
  if (file.empty()) return {};
  return writeFileAtomically(file, maxQuantText(byIdNumber(join.proteinIDsJoined()), true,
                                      columnChromatograms(join.chromatogram(), join.chromatogramGroup())));
}

}  // namespace tessivane
