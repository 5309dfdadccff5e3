// ProteinTableRules - the protein tables of the search group and protein group panes, without Qt:
// the protein quantity column made in step with a peptide quantity column, what a protein
// quantity cell shows, and what the table panes share about adding rows and choosing an export
// format.
//
// A protein column carries the identifier of the peptide column it is made from; the same string
// keys the protein's stored quantities, so the column sorts by the stored value ("quantity." and
// the identifier), never by what a cell shows. The search group table sorts largest first on the
// first click and shows "-" for a protein without a quantity; the protein group table sorts
// smallest first and shows the formatted 0. A negative quantity shows as 0 in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/NumberFormatter.h"
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"

namespace tessivane {

enum class GroupTableKind { searchGroup, proteinGroup };

struct ProteinQuantityColumn {
  std::string identifier;
  // Empty for a column that does not sort (a molecular reference group column).
  std::string sortKey{};
  bool sortsDescendingFirst = false;

  friend bool operator==(const ProteinQuantityColumn&, const ProteinQuantityColumn&) = default;
};

inline constexpr std::string_view proteinQuantitySortKeyPrefix = "quantity.";

// The protein column made from the peptide column peptideIdentifier of the given reference kind;
// none when the identifier names no quantity column or the table has no such column (protein
// reference group columns exist in the search group table only).
std::optional<ProteinQuantityColumn> proteinColumnForPeptideColumn(std::string_view peptideIdentifier,
                                                                   QuantityReferenceKind reference,
                                                                   GroupTableKind table);

// The stored quantity a sort key names, "quantity.<identifier>"; none for any other key.
std::optional<std::string> quantityIdentifierOfSortKey(std::string_view sortKey);

// What a protein cell shows of the protein's (normalised) quantity: none stays none; below 0 is 0.
std::optional<double> proteinCellValue(std::optional<double> normalizedQuantity);

// The text of a protein cell: "-" without a value in the search group table, the formatted 0 in
// the protein group table.
std::string proteinCellText(GroupTableKind table, const NumberFormatter& formatter, std::optional<double> value);

// The name of the protein made for a peptide added to a group without proteins.
std::string firstProteinName(const std::optional<std::string>& groupName);

// The file type of the quantitation export for a format cell's tag (1 text, 2 XML, 3 a protein
// groups table); none for any other tag.
std::optional<std::string> quantitationFileType(int tag);

// Why a script cannot show a peptide's quantity, or none when it can.
struct PeptideQuantityScriptFacts {
  bool hasIon = false;
  bool ionIsPeptide = false;
  bool hasChromatogram = false;
  bool chromatogramLinked = false;
  std::string chromatogramName{};
};
inline constexpr int peptideQuantityScriptErrorNumber = -10000;
std::optional<std::string> peptideQuantityScriptError(const PeptideQuantityScriptFacts& facts);

}  // namespace tessivane
