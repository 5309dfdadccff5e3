// ProteinTableRules - the protein tables of the group panes.
#include "tessivane/displays/groups/rules/ProteinTableRules.h"

#include <algorithm>

#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"

namespace tessivane {

std::optional<ProteinQuantityColumn> proteinColumnForPeptideColumn(std::string_view peptideIdentifier,
                                                                   QuantityReferenceKind reference,
                                                                   GroupTableKind table) {
  const std::optional<QuantityColumnIdentifier> parsed = parseQuantityColumnIdentifier(peptideIdentifier);
  if (!parsed || parsed->kind != ChromatogramColumnKind::quantity) return std::nullopt;
  // The reference kind and the parsed identifier must agree: kind none demands an identifier
  // without a reference URI, the other kinds demand one with it. A mismatch gives no column.
  if ((reference == QuantityReferenceKind::none) != !parsed->referenceURI) return std::nullopt;
  const bool search = table == GroupTableKind::searchGroup;
  ProteinQuantityColumn column{.identifier = std::string(peptideIdentifier)};
  switch (reference) {
    case QuantityReferenceKind::none:
      column.sortKey = std::string(proteinQuantitySortKeyPrefix) + column.identifier;
      column.sortsDescendingFirst = search;
      break;
    // The sort key stays empty here, which is what marks the column as not sortable.
    case QuantityReferenceKind::molecularReferenceGroup:
      break;
    case QuantityReferenceKind::proteinGroup:
      // Only the search group table has these columns, so the descending first sort below can be
      // set without asking for the table again.
      if (!search) return std::nullopt;
      column.sortKey = std::string(proteinQuantitySortKeyPrefix) + column.identifier;
      column.sortsDescendingFirst = true;
      break;
  }
  return column;
}

std::optional<std::string> quantityIdentifierOfSortKey(std::string_view sortKey) {
  if (!sortKey.starts_with(proteinQuantitySortKeyPrefix)) return std::nullopt;
  std::string_view identifier = sortKey.substr(proteinQuantitySortKeyPrefix.size());
  // What follows the prefix must parse as a column identifier, so "quantity." alone or with other
  // text after it names no quantity unless the parser accepts it. The column kind is not checked
  // here.
  if (!parseQuantityColumnIdentifier(identifier)) return std::nullopt;
  return std::string(identifier);
}

std::optional<double> proteinCellValue(std::optional<double> normalizedQuantity) {
  if (!normalizedQuantity) return std::nullopt;
  // A quantity of -0.5 shows as 0, while none stays none so that proteinCellText can still tell
  // the two apart.
  return *normalizedQuantity < 0.0 ? 0.0 : *normalizedQuantity;
}

std::string proteinCellText(GroupTableKind table, const NumberFormatter& formatter, std::optional<double> value) {
  if (!value) return table == GroupTableKind::searchGroup ? "-" : formatter.stringFromNumber(0.0);
  return formatter.stringFromNumber(*value);
}

std::string firstProteinName(const std::optional<std::string>& groupName) {
  // An empty group name is treated like a missing one; both give "ProteinGroup - protein".
  const std::string name = groupName && !groupName->empty() ? *groupName : std::string("ProteinGroup");
  return name + " - protein";
}

std::optional<std::string> quantitationFileType(int tag) {
  switch (tag) {
    case 1:
    case 3:
      return "txt";
    case 2:
      return "xml";
    default:
      return std::nullopt;
  }
}

// The checks run from the ion to the link and the first one that fails gives the text, so the
// order decides which reason a script sees when several apply.
std::optional<std::string> peptideQuantityScriptError(const PeptideQuantityScriptFacts& facts) {
  constexpr std::string_view lead = "No peptide quantification spectrum could be displayed since ";
  if (!facts.hasIon) return std::string(lead) + "no peptide has been indicated.";
  if (!facts.ionIsPeptide) return std::string(lead) + "the object whose quantity should be shown is not a peptide.";
  if (!facts.hasChromatogram) return std::string(lead) + "no chromatogram has been indicated.";
  if (!facts.chromatogramLinked)
    return std::string(lead) + "the protein group  is not linked to the chromatogram \"" + facts.chromatogramName +
           "\". Link the protein group first to the chromatogram you want to display a quantity from.";
  return std::nullopt;
}

}  // namespace tessivane
